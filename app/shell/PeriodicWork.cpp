#include "PeriodicWork.h"

#include "AppEngines.h"

#include "core/CorrectiveActionEngine.h"
#include "core/HelperAccess.h"
#include "core/PersonaEngine.h"
#include "core/PersonaViewModel.h"
#include "core/PoolWork.h"
#include "engines/DashboardViewModel.h"
#include "engines/ThermalEngine.h"
#include "platform/desktop/LogindSleepMonitor.h"
#include "platform/ipc/HelperVersionQuery.h"

#include <QPromise>

#include <cstdio>
#include <unistd.h>

PeriodicWork::PeriodicWork(
    AppEngines& engines, Options options, std::function<void(const QString&)> tellUser, QObject* parent)
    : QObject(parent)
    , m_engines(engines)
    , m_options(std::move(options))
    , m_tellUser(std::move(tellUser))
{
    m_personaTimer.setInterval(kPersonaCycleInterval);
    connect(&m_personaTimer, &QTimer::timeout, this, [this] { runPersonaCycle(); });
}

PeriodicWork::~PeriodicWork()
{
    stop();
}

bool PeriodicWork::personasEnabled() const
{
    return m_engines.personaVM().canPause();
}

bool PeriodicWork::hasCycleWork() const
{
    // Without the helper no rule runs and nothing new is paused; with nothing held and no resume to retry
    // the cycle would only read the state the view model already has.
    const PersonaViewModel& personas = m_engines.personaVM();
    return personasEnabled() || !personas.frozenProcesses().empty() || !personas.resumeFailures().empty();
}

void PeriodicWork::startSampling()
{
    m_engines.dashboardVM().startPolling();
    m_engines.thermalEngine().startMonitoring();
    if (m_options.watchSleep) {
        m_sleepMonitor = new platform::LogindSleepMonitor(this);
        connect(m_sleepMonitor, &platform::LogindSleepMonitor::aboutToSleep, this, &PeriodicWork::handleWillSleep);
        connect(m_sleepMonitor, &platform::LogindSleepMonitor::resumed, this, &PeriodicWork::handleDidWake);
    }
}

void PeriodicWork::startUpCheck()
{
    const bool check = m_options.checkHelper;
    auto access = std::make_shared<HelperAccess>(HelperAccess::available);
    PersonaEngine* engine = &m_engines.personaEngine();
    onWorker(
        [engine, check, access] {
            // Processes a killed earlier run left stopped are resumed before anything else.
            engine->recoverSuspendedProcesses();
            if (check)
                *access = checkHelperAccess(platform::helperSocketPath(), installedProgramPath(), ::getpid());
        },
        [this, access] {
            m_engines.personaVM().setHelperAccess(*access);
            m_engines.actionEngine().setHelperAccess(*access);
            if (*access != HelperAccess::available && !m_toldAboutHelper) {
                m_toldAboutHelper = true;
                m_tellUser(helperAccessMessage(*access));
            }
            m_engines.personaVM().refresh();
            // The rules may suspend processes only once the leftovers of an earlier run are resumed.
            m_startUpChecked = true;
            if (!m_quitting && !m_asleep)
                m_personaTimer.start();
            emit startUpChecked();
        });
}

QFuture<void> PeriodicWork::runPersonaCycle()
{
    if (m_cycleRunning || m_quitting || m_asleep || !hasCycleWork())
        return QtFuture::makeReadyFuture();
    m_cycleRunning = true;
    PersonaEngine* engine = &m_engines.personaEngine();
    const bool rules = personasEnabled();
    auto change = std::make_shared<HelperAccess>(HelperAccess::available);
    auto state = std::make_shared<PersonaEngine::State>();
    return onWorker(
        [engine, rules, change, state, installed = m_options.installedProgram, running = m_options.runningProgram] {
            // The list is checked against the processes first, since a helper that restarted has
            // resumed what it held; resumes that failed are tried again whether or not the rules run.
            engine->checkSuspendedProcesses();
            engine->retryFailedResumes();
            // After an upgrade or removal the helper refuses this copy: no rule may start what it cannot finish.
            if (rules)
                *change = installedProgramChange(installed, running);
            if (rules && *change == HelperAccess::available)
                engine->runCycle();
            // Read here rather than on a worker of its own: one hand-off each way per cycle.
            *state = engine->state();
        },
        [this, change, state] {
            m_cycleRunning = false;
            if (*change != HelperAccess::available && personasEnabled()) {
                m_engines.personaVM().setHelperAccess(*change);
                m_engines.actionEngine().setHelperAccess(*change);
                m_tellUser(helperAccessMessage(*change));
            }
            m_engines.personaVM().takeCycleState(std::move(*state));
        },
        &m_cycleWork);
}

void PeriodicWork::handleWillSleep()
{
    m_engines.dashboardVM().stopPolling();
    // No rule may suspend anything between the resume below and the sleep; the cycle starts again on wake.
    m_asleep = true;
    m_personaTimer.stop();
    ThermalEngine* thermal = &m_engines.thermalEngine();
    PersonaEngine* engine = &m_engines.personaEngine();
    QFuture<void> cycle = m_cycleWork;
    onWorker(
        [thermal, engine, cycle]() mutable {
            thermal->stopMonitoring();
            cycle.waitForFinished(); // a run already under way ends before everything is resumed
            engine->resumeAllFrozenProcesses();
        },
        [this] {
            whenFinished(m_engines.personaVM().refresh(), this, [this](const QFuture<void>&) {
                // Only now, with nothing left stopped, may the machine go to sleep.
                if (m_sleepMonitor)
                    m_sleepMonitor->releaseDelay();
                emit readyForSleep();
            });
        });
}

void PeriodicWork::handleDidWake()
{
    if (m_quitting)
        return;
    m_asleep = false;
    if (m_startUpChecked)
        m_personaTimer.start();
    m_engines.dashboardVM().startPolling();
    ThermalEngine* thermal = &m_engines.thermalEngine();
    onWorker([thermal] { thermal->startMonitoring(); }, [this] { m_engines.personaVM().refresh(); });
}

void PeriodicWork::quit(std::function<void()> done)
{
    m_quitting = true;
    m_personaTimer.stop();
    m_engines.dashboardVM().stopPolling();
    ThermalEngine* thermal = &m_engines.thermalEngine();
    PersonaEngine* engine = &m_engines.personaEngine();
    const auto budget = m_options.quitBudget;
    onWorker(
        [thermal, engine, budget] {
            thermal->stopMonitoring();
            if (!engine->resumeAllBeforeExit(budget))
                std::fprintf(stderr, "Some suspended processes could not be resumed; the next start retries\n");
        },
        std::move(done));
}

void PeriodicWork::stop()
{
    m_personaTimer.stop();
    m_engines.dashboardVM().stopPolling();
    m_workers.waitForAll();
    m_engines.thermalEngine().stopMonitoring();
}

QFuture<void> PeriodicWork::onWorker(std::function<void()> work, std::function<void()> done, QFuture<void>* workPart)
{
    std::shared_ptr<QPromise<void>> worked;
    if (workPart) {
        worked = std::make_shared<QPromise<void>>();
        worked->start();
        *workPart = worked->future();
    }
    return m_workers.run(
        [work = std::move(work), worked] {
            work();
            if (worked)
                worked->finish();
        },
        [done = std::move(done)] {
            if (done)
                done();
        });
}
