/*
 * Builds and owns the program's windows over the shared engines: a popover and a dashboard window,
 * each with its own view of the same view models; a settings window built on first use; and a tray
 * icon when the bus offers a tray. Requests to quit from each of them are forwarded as one
 * quitRequested signal. The tray's presence decides what a second start shows and when the
 * dashboard window reappears. Quitting goes in stages: leave() hides everything and marks the
 * object as left, and removeTray() and close() later destroy the tray and then the windows.
 */
#include "AppWindows.h"

#include "AppEngines.h"
#include "HostWindow.h"
#include "PopoverHost.h"
#include "TrayIcon.h"

#include "platform/desktop/DesktopNotifier.h"
#include "popover/PopoverView.h"
#include "records/HelperService.h"
#include "settings/SettingsView.h"
#include "storage/ModelInventoryEngine.h"

#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

const QRect kDashboardFrame {990, 171, 340, 620};
const QRect kDashboardReframe {990, 191, 320, 600};
const QRect kSettingsFrame {216, 231, 680, 520};
const QRect kSettingsReframe {180, 231, 780, 540};

} // namespace

AppWindows::AppWindows(AppEngines& engines, Options options, QObject* parent)
    : QObject(parent)
    , m_engines(engines)
    , m_options(std::move(options))
{
}

AppWindows::~AppWindows()
{
    // The tray goes first and the windows after it, whether or not leave() already handed the tray
    // off.
    removeTray();
    close();
}

void AppWindows::build()
{
    // When headless nothing is built, so every member pointer stays null; the other methods check
    // for that or return early.
    if (m_options.headless)
        return;
    DashboardViewModel& dashboard = m_engines.dashboardVM();
    PersonaViewModel& personas = m_engines.personaVM();
    // popoverEngines() runs once per view, so the setup check is computed separately for the
    // popover and for the dashboard window.
    m_popover = std::make_unique<PopoverHost>(new PopoverView(dashboard, personas, popoverHooks(), popoverEngines()));
    connect(m_popover.get(), &PopoverHost::quitRequested, this, &AppWindows::quitRequested);

    m_dashboardWindow = std::make_unique<HostWindow>(tr("Quorvane Dashboard"),
        new PopoverView(dashboard, personas, popoverHooks(), popoverEngines()), kDashboardFrame.size());
    connect(m_dashboardWindow.get(), &HostWindow::quitRequested, this, &AppWindows::quitRequested);
    m_dashboardWindow->reframe(kDashboardFrame);
    m_dashboardWindow->present();

    buildTrayIcon();
}

void AppWindows::buildTrayIcon()
{
    // Without a tray the dashboard window stays the way in.
    const QDBusConnection bus = m_options.trayBus.value_or(QDBusConnection::sessionBus());
    // With no tray m_trayIcon stays null, and both togglePopover and showForSecondStart rely on
    // that null check.
    if (!TrayIcon::isAvailable(bus))
        return;
    m_trayIcon = std::make_unique<TrayIcon>(m_engines.dashboardVM(), bus);
    connect(m_trayIcon.get(), &TrayIcon::clicked, this, &AppWindows::togglePopover);
    connect(m_trayIcon.get(), &TrayIcon::quitRequested, this, &AppWindows::quitRequested);
    connect(m_trayIcon.get(), &TrayIcon::dashboardRequested, this, [this] {
        if (m_dashboardWindow)
            m_dashboardWindow->present();
    });
    connect(m_trayIcon.get(), &TrayIcon::settingsRequested, this, &AppWindows::openSettingsWindow);
    connect(m_trayIcon.get(), &TrayIcon::presenceChanged, this, &AppWindows::trayPresenceChanged);
    m_trayIcon->show();
}

void AppWindows::showAtLaunch()
{
    if (m_options.headless)
        return;
    // The popover is anchored at the tray icon's geometry. Without a tray it gets an empty
    // rectangle.
    if (m_options.openPopover) {
        m_dashboardWindow->hide();
        m_popover->showAt(m_trayIcon ? m_trayIcon->geometry() : QRect());
        return;
    }
    openSettingsWindow();
    // The settings window exists by this point, so when the timer fires both windows move to their
    // reframe rectangles.
    QTimer::singleShot(kReframeDelay, this, &AppWindows::reframeWindows);
}

void AppWindows::trayPresenceChanged(bool present)
{
    // Only a tray going away matters here, and only before leave().
    if (present || m_left || !m_dashboardWindow)
        return;
    // A window counts as shown only when it is visible and not minimized. For example, with the
    // settings window minimized and the dashboard hidden, the dashboard is presented.
    const auto shown = [](const HostWindow* window) { return window && window->isVisible() && !window->isMinimized(); };
    if (!shown(m_dashboardWindow.get()) && !shown(m_settingsWindow.get()))
        m_dashboardWindow->present();
}

PopoverHooks AppWindows::popoverHooks()
{
    // Both hooks capture this. close() and the destructor destroy the views before this object
    // goes.
    return {[this] { openSettingsWindow(); }, [this] { emit quitRequested(); }};
}

PopoverEngines AppWindows::popoverEngines()
{
    // The first-run flow makes its own notification check when it reaches it.
    PopoverEngines engines;
    engines.actionEngine = &m_engines.actionEngine();
    engines.pool = &m_engines.pool();
    engines.inventoryEngine = m_engines.sharedInventoryEngine();
    engines.developerCacheEngine = m_engines.developerCacheEngine();
    engines.helperService = m_engines.helperService();
    engines.helperSetupUnavailable = helperSetupUnavailable();
    return engines;
}

QString AppWindows::helperSetupUnavailable() const
{
    // The answer depends on the installed program path, this process's pid and the default setup
    // program, and is empty when setup is possible.
    return helperSetupUnavailableReason(
        m_options.installedProgram, ::getpid(), SystemdHelperService::defaultSetupProgram());
}

void AppWindows::openSettingsWindow()
{
    if (m_options.headless)
        return;
    // The window and its services are built once; every later call only presents the same window.
    if (!m_settingsWindow) {
        SettingsServices services;
        services.storageInventoryEngine = m_engines.sharedInventoryEngine();
        services.developerCacheEngine = m_engines.developerCacheEngine();
        services.helperService = m_engines.helperService();
        services.pool = &m_engines.pool();
        services.helperSetupUnavailable = helperSetupUnavailable();
        auto* settings = new SettingsView(
            m_engines.dashboardVM(), m_engines.personaVM(), m_engines.inventoryEngine(), std::move(services));
        connect(settings, &SettingsView::quitRequested, this, &AppWindows::quitRequested);
        m_settingsWindow = std::make_unique<HostWindow>(tr("Quorvane Settings"), settings, kSettingsFrame.size());
        connect(m_settingsWindow.get(), &HostWindow::quitRequested, this, &AppWindows::quitRequested);
        m_settingsWindow->reframe(kSettingsFrame);
    }
    m_settingsWindow->present();
}

void AppWindows::reframeWindows()
{
    if (m_settingsWindow)
        m_settingsWindow->reframe(kSettingsReframe);
    if (m_dashboardWindow)
        m_dashboardWindow->reframe(kDashboardReframe);
}

void AppWindows::togglePopover()
{
    if (!m_popover || !m_trayIcon)
        return;
    m_popover->toggle(m_trayIcon->geometry());
}

void AppWindows::showForSecondStart()
{
    if (m_left)
        return;
    // Tray present: the popover at the icon. Otherwise the dashboard window, when one was built.
    if (m_popover && m_trayIcon && m_trayIcon->isPresent())
        m_popover->showAt(m_trayIcon->geometry());
    else if (m_dashboardWindow)
        m_dashboardWindow->present();
}

void AppWindows::tellUser(const QString& message)
{
    // An injected callback replaces everything below, the console line included.
    if (m_options.tellUser) {
        m_options.tellUser(message);
        return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(message));
    if (m_options.headless)
        return;
    // A StatusNotifier item has no balloon of its own: there the message goes to the notifications.
    if (m_trayIcon && !m_trayIcon->statusNotifierItem()) {
        m_trayIcon->showMessage(tr("Quorvane Pro"), message);
        return;
    }
    // A single static notifier serves every call and outlives this object.
    static platform::DesktopNotifier notifier;
    notifier.post("Quorvane Pro", message.toStdString());
}

void AppWindows::leave()
{
    m_left = true;
    // Ownership is released before the deferred delete, so removeTray() and the destructor later
    // find a null pointer and do not delete the icon a second time.
    if (m_trayIcon)
        m_trayIcon.release()->deleteLater();
    // The windows are only hidden here; close() destroys them.
    for (QWidget* window : {static_cast<QWidget*>(m_popover.get()), static_cast<QWidget*>(m_dashboardWindow.get()),
             static_cast<QWidget*>(m_settingsWindow.get())}) {
        if (window)
            window->hide();
    }
}

void AppWindows::removeTray()
{
    m_trayIcon.reset();
}

void AppWindows::close()
{
    m_popover.reset();
    m_dashboardWindow.reset();
    m_settingsWindow.reset();
}
