#pragma once

#include "popover/PopoverActions.h"
#include "popover/PopoverEngines.h"

#include <QDBusConnection>
#include <QObject>
#include <QRect>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class AppEngines;
class HostWindow;
class PopoverHost;
class TrayIcon;

// The program's way in: the tray icon, the popover, the dashboard window and the settings window. Built
// once at launch (not at all when headless); where there is no tray, or the tray goes, the dashboard
// window is the way in. Lives on the GUI thread.
class AppWindows : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        bool headless = false;
        std::optional<QDBusConnection> trayBus; // unset: the session bus
        bool openPopover = false; // at launch, in place of the dashboard and settings windows
        std::string installedProgram;
        std::function<void(const QString&)> tellUser; // empty: the tray's message or a notification
    };

    static constexpr std::chrono::milliseconds kReframeDelay {1500};

    AppWindows(AppEngines& engines, Options options, QObject* parent = nullptr);
    ~AppWindows() override;

    // The popover, the dashboard window (shown) and the tray icon; nothing when headless.
    void build();
    // What launch shows: the popover when asked for, else the settings window beside the dashboard window,
    // both moved to their places once the window manager has framed them.
    void showAtLaunch();
    // Shows the settings window, building it on first use; later calls show the same window.
    void openSettingsWindow();
    void togglePopover();
    // A second start of the program: the popover where there is a tray, else the dashboard window.
    void showForSecondStart();
    // One line on the console and, but when headless, the tray's message where the tray shows one, else a
    // desktop notification.
    void tellUser(const QString& message);
    // Quitting: the tray icon goes at once (later, as the quit may come from its menu) and every window
    // hides; nothing shows again.
    void leave();
    // The tray icon and then the windows go, before the models their views show.
    void removeTray();
    void close();

    PopoverHost* popover() const { return m_popover.get(); }
    HostWindow* dashboardWindow() const { return m_dashboardWindow.get(); }
    HostWindow* settingsWindow() const { return m_settingsWindow.get(); }
    TrayIcon* trayIcon() const { return m_trayIcon.get(); }

signals:
    // From a window's quit control or the tray's menu.
    void quitRequested();

private:
    // Opening the settings window and quitting, for the popover and the dashboard window.
    PopoverHooks popoverHooks();
    // The engines the popover's actions and storage tabs act through.
    PopoverEngines popoverEngines();
    // Why this copy cannot set up the helper, for the setup page and the helper inspector; empty when it can.
    QString helperSetupUnavailable() const;
    void buildTrayIcon();
    // The tray went away: with no window left open, the dashboard window is the way in again.
    void trayPresenceChanged(bool present);
    void reframeWindows();

    AppEngines& m_engines;
    Options m_options;
    std::unique_ptr<PopoverHost> m_popover;
    std::unique_ptr<HostWindow> m_dashboardWindow;
    std::unique_ptr<HostWindow> m_settingsWindow;
    std::unique_ptr<TrayIcon> m_trayIcon;
    bool m_left = false;
};
