#pragma once

#include "AppWindows.h"
#include "PeriodicWork.h"

// The moc of Qt 6.4 cannot parse the C++20 library headers that the JSON codec pulls in.
#ifndef Q_MOC_RUN
#include "AppDelegateOptions.h"
#include "AppEngines.h"
#endif

#include <QFuture>
#include <QObject>

#include <chrono>
#include <memory>

class HostWindow;
class PopoverHost;
class TrayIcon;

// The program itself: builds its object graph once (AppEngines), shows its tray icon, popover and windows
// (AppWindows), runs the periodic work (PeriodicWork: dashboard polling, thermal monitoring, the 3-second
// persona cycle) and handles sleep, wake and quitting. Lives on the GUI thread; everything that may block
// runs on a worker.
class AppDelegate : public QObject
{
    Q_OBJECT
public:
    using Options = AppDelegateOptions;
    static constexpr std::chrono::milliseconds kPersonaCycleInterval = PeriodicWork::kPersonaCycleInterval;
    static constexpr std::chrono::milliseconds kReframeDelay = AppWindows::kReframeDelay;

    explicit AppDelegate(Options options = {}, QObject* parent = nullptr);
    ~AppDelegate() override;

    // The one delegate of the process.
    static AppDelegate* shared();

    // Builds the tray icon, the popover and the windows (none when headless) and starts the
    // periodic work. Only the first call does anything.
    void applicationDidFinishLaunching();
    // Shows the settings window, building it on first use; later calls show the same window.
    void openSettingsWindow() { m_windows->openSettingsWindow(); }
    void togglePopover() { m_windows->togglePopover(); }
    // A second start of the program: the popover where there is a tray, else the dashboard window.
    void showForSecondStart() { m_windows->showForSecondStart(); }
    // PeriodicWork's persona cycle, sleep and wake.
    QFuture<void> runPersonaCycle() { return m_periodic->runPersonaCycle(); }
    void handleWillSleep() { m_periodic->handleWillSleep(); }
    void handleDidWake() { m_periodic->handleDidWake(); }
    // Every way out ends here: the tray icon goes and the windows hide at once, a helper setup under way is
    // ended (it waits on no person), the periodic work stops, every process the personas suspended is
    // resumed (bounded by the quit budget), then the event loop ends with 0.
    void requestQuit();

    MemoryEngine& memoryEngine() const { return m_engines->memoryEngine(); }
    OllamaEngine& ollamaEngine() const { return m_engines->ollamaEngine(); }
    ThermalEngine& thermalEngine() const { return m_engines->thermalEngine(); }
    ModelInventoryEngine& inventoryEngine() const { return m_engines->inventoryEngine(); }
    BuildTimeTracker& buildTracker() const { return m_engines->buildTracker(); }
    XPCConnection& xpcConnection() const { return m_engines->xpcConnection(); }
    ProcessWatcher& processWatcher() const { return m_engines->processWatcher(); }
    PersonaEngine& personaEngine() const { return m_engines->personaEngine(); }
    CorrectiveActionEngine& actionEngine() const { return m_engines->actionEngine(); }
    DashboardViewModel& dashboardVM() const { return m_engines->dashboardVM(); }
    PersonaViewModel& personaVM() const { return m_engines->personaVM(); }

    PopoverHost* popover() const { return m_windows->popover(); }
    HostWindow* dashboardWindow() const { return m_windows->dashboardWindow(); }
    HostWindow* settingsWindow() const { return m_windows->settingsWindow(); }
    TrayIcon* trayIcon() const { return m_windows->trayIcon(); }
    bool isQuitting() const { return m_periodic->isQuitting(); }
    // Whether the 3-second persona cycle is running (from the start-up check on, except between the way
    // to sleep and the wake, and once quitting).
    bool isPersonaCycleScheduled() const { return m_periodic->isPersonaCycleScheduled(); }
    // Whether the helper acts for this copy; the persona view model holds it for the views as well.
    bool personasEnabled() const;
    HelperAccess helperAccess() const;

signals:
    // The launch's look at the helper and the recovery of processes left stopped are done.
    void startUpChecked();
    // Before sleep: everything suspended has been resumed and the sleep may go on.
    void readyForSleep();

private:
    // The privacy stores' callbacks, which reach the persona engine and the privacy figures.
    void followPrivacyStores();

    Options m_options;
    // In this order: the periodic work stops, then the windows go, before the engines they use.
    std::unique_ptr<AppEngines> m_engines;
    std::unique_ptr<AppWindows> m_windows;
    std::unique_ptr<PeriodicWork> m_periodic;
    bool m_launched = false;
};
