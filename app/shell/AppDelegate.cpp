#include "AppDelegate.h"

#include "core/PersonaViewModel.h"
#include "core/PoolWork.h"
#include "records/AuditLogger.h"
#include "records/HelperService.h"
#include "records/PrivacyMetricsEngine.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

AppDelegate* g_shared = nullptr;

AppWindows::Options windowOptions(const AppDelegateOptions& options)
{
    return {options.headless, options.trayBus, options.openPopover, options.installedProgram, options.tellUser};
}

PeriodicWork::Options periodicOptions(const AppDelegateOptions& options)
{
    return {
        options.checkHelper, options.installedProgram, options.runningProgram, options.watchSleep, options.quitBudget};
}

} // namespace

AppDelegate::AppDelegate(Options options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_engines(std::make_unique<AppEngines>(m_options))
    , m_windows(std::make_unique<AppWindows>(*m_engines, windowOptions(m_options)))
    , m_periodic(std::make_unique<PeriodicWork>(*m_engines, periodicOptions(m_options),
          [windows = m_windows.get()](const QString& message) { windows->tellUser(message); }))
{
    g_shared = this;
    connect(m_windows.get(), &AppWindows::quitRequested, this, &AppDelegate::requestQuit);
    connect(m_periodic.get(), &PeriodicWork::startUpChecked, this, &AppDelegate::startUpChecked);
    connect(m_periodic.get(), &PeriodicWork::readyForSleep, this, &AppDelegate::readyForSleep);
}

AppDelegate::~AppDelegate()
{
    m_windows->removeTray();
    m_engines->helperService()->stopSetups();
    m_periodic->stop();
    // The windows show views over the models; they go before the models do. Their work on the engines
    // ends as the engine pool goes, before the engines.
    m_windows->close();
    if (g_shared == this)
        g_shared = nullptr;
}

AppDelegate* AppDelegate::shared()
{
    return g_shared;
}

bool AppDelegate::personasEnabled() const
{
    return personaVM().canPause();
}

HelperAccess AppDelegate::helperAccess() const
{
    return personaVM().helperAccess();
}

void AppDelegate::applicationDidFinishLaunching()
{
    if (m_launched)
        return;
    m_launched = true;
    followPrivacyStores();
    m_windows->build();
    m_periodic->startSampling();
    m_windows->showAtLaunch();
    m_periodic->startUpCheck();
}

void AppDelegate::followPrivacyStores()
{
    // Both stores call back on whichever thread logged or erased.
    AuditLogger::shared().setOnNewEvent([delegate = QPointer<QObject>(this)](const AuditEvent& event) {
        deliverHome(delegate, [event] { PrivacyMetricsEngine::shared().recordHelperAction(event); });
    });
    // An erasure reaches every holder of the data: the stores erase their files, and the persona engine
    // drops its own copy of the saved-you counters, so nothing erased is shown or written again.
    PrivacyMetricsEngine::shared().setOnErased([delegate = QPointer<QObject>(this), this](const auto& erased) {
        if (erased.count(PrivacyMetricsEngine::ClearableDataType::savedYouMetrics))
            deliverHome(delegate, [this] { personaEngine().resetSavedYouMetrics(); });
    });
}

void AppDelegate::requestQuit()
{
    if (m_periodic->isQuitting())
        return;
    // Gone from the tray and the screen at once, whatever the rest takes.
    m_windows->leave();
    m_engines->helperService()->stopSetups();
    m_periodic->quit([this] {
        if (m_options.exit)
            m_options.exit(0);
        else
            QCoreApplication::exit(0);
    });
}
