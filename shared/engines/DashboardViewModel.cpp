/*
 * The Qt-side dashboard model: it owns the sampler, the network half, the figure reader and the
 * history, and publishes their figures as properties. A one-second timer calls tick(), which runs
 * the sampler's blocking read off the GUI thread and hands the sample back to publishSample, where
 * the reader turns it into figures and a Changes batch publishes what changed. Only one tick runs
 * at a time: a request during one gets that tick's future, and sampleAgain() asks for one more
 * tick after it. Whether a tick reads everything or the tray's figures depends on whether any view
 * holds all figures.
 */
#include "DashboardViewModel.h"

#include "MemoryEngine.h"
#include "core/NotificationCenter.h"
#include "core/Notifications.h"
#include "platform/host/Sysctl.h"

#include <set>
#include <utility>

// The sampler is shared with the network half, which lists connections through it.
DashboardViewModel::DashboardViewModel(std::shared_ptr<MemoryEngine> memoryEngine,
    std::shared_ptr<OllamaEngine> ollamaEngine, std::shared_ptr<ThermalEngine> thermalEngine,
    const DashboardSources& sources, QObject* parent)
    : QObject(parent)
    , m_memoryEngine(memoryEngine)
    , m_ollamaEngine(ollamaEngine)
    , m_thermalEngine(thermalEngine)
    , m_sampler(std::make_shared<DashboardSampler>(memoryEngine, ollamaEngine, thermalEngine, sources))
    , m_network(m_sampler, m_pool, sources)
{
    // The pool is also handed to the network half and runs the memory snapshots of
    // getMemorySnapshot().
    m_pool.setMaxThreadCount(3);
    detectCoreCounts(sources);
    connect(
        &m_network, &DashboardNetwork::activeConnectionsChanged, this, &DashboardViewModel::activeConnectionsChanged);
    connect(
        &m_network, &DashboardNetwork::connectionsListedChanged, this, &DashboardViewModel::connectionsListedChanged);
    connect(&m_network, &DashboardNetwork::publicIPChanged, this, &DashboardViewModel::publicIPChanged);
    connect(&m_network, &DashboardNetwork::figuresChanged, this, &DashboardViewModel::figuresChanged);
    // Reclaiming storage changes the disk figures, so a fresh sample is asked for instead of
    // waiting for the timer.
    NotificationCenter::defaultCenter().observe(
        Notifications::didReclaimStorage, this, [this](const QVariantMap&) { sampleAgain(); });
}

DashboardViewModel::~DashboardViewModel()
{
    // The timer goes first so no new tick starts, then the work queued on the pool is waited for
    // before the members it uses are destroyed.
    stopPolling();
    m_pool.waitForDone();
}

void DashboardViewModel::detectCoreCounts(const DashboardSources& sources)
{
    const platform::Sysctl sysctl(sources.procRoot, sources.sysRoot);
    // Keys missing on this machine read as 0; when both counts are 0 the CPU is taken as four
    // efficiency and four performance cores.
    m_eCoreCount = static_cast<int>(sysctl.integer("hw.perflevel1.logicalcpu").value_or(0));
    m_pCoreCount = static_cast<int>(sysctl.integer("hw.perflevel0.logicalcpu").value_or(0));
    if (m_eCoreCount == 0 && m_pCoreCount == 0)
        m_eCoreCount = m_pCoreCount = 4;
    // Eight and four cores give 24 GPU cores; a sum below 1 falls back to 16.
    m_figures.gpuCoreCount = 2 * (m_eCoreCount + m_pCoreCount);
    if (m_figures.gpuCoreCount < 1)
        m_figures.gpuCoreCount = 16;
    const auto efficiency = sysctl.efficiencyCpus();
    m_sampler->setEfficiencyCpus(std::set<int>(efficiency.begin(), efficiency.end()));
    // An empty efficiency list tells the reader the CPU has one core kind, so every core counts
    // toward the performance cluster.
    m_reader.setCoreCounts(m_eCoreCount, m_pCoreCount, !efficiency.empty());
}

void DashboardViewModel::startPolling()
{
    // Stopping first means a second call never leaves two timers running.
    stopPolling();
    // The first tick runs at once rather than a second later.
    tick();
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, [this] { tick(); });
    m_timer->start();
}

void DashboardViewModel::stopPolling()
{
    delete m_timer;
    m_timer = nullptr;
}

void DashboardViewModel::retainAllFigures()
{
    // Only the first hold asks for a fresh sample, and only while polling, so an opening view need
    // not wait for the next timer tick.
    if (m_allFiguresHolds++ == 0 && isPolling())
        sampleAgain();
}

void DashboardViewModel::releaseAllFigures()
{
    // A release without a hold leaves the count at 0 instead of going negative.
    if (m_allFiguresHolds > 0)
        --m_allFiguresHolds;
}

QFuture<void> DashboardViewModel::tick()
{
    return update(readsAllFigures() ? DashboardSample::Scope::everything : DashboardSample::Scope::tray);
}

QFuture<void> DashboardViewModel::updateAll()
{
    return update(DashboardSample::Scope::everything);
}

QFuture<void> DashboardViewModel::update(DashboardSample::Scope scope)
{
    // A tick in flight is not joined by a second one: the caller gets its future, and the scope
    // asked for here is then ignored.
    if (m_tickInFlight && !m_tickInFlight->isFinished())
        return *m_tickInFlight;
    // Both flags are taken on the GUI thread now, since the work runs on another thread; a pause
    // set meanwhile is checked again by the reader.
    const bool fetchProcesses = !m_isProcessesPaused;
    const bool withConnections = listsConnections();
    m_tickInFlight = m_work.run([sampler = m_sampler, fetchProcesses, withConnections,
                                    scope] { return sampler->sample(fetchProcesses, withConnections, scope); },
        [this](const DashboardSample& sample) {
            publishSample(sample);
            // std::exchange clears the flag so each sampleAgain() gives one more tick at most; the
            // tick is queued so that it starts only after this callback returns.
            if (std::exchange(m_sampleAgain, false))
                QMetaObject::invokeMethod(
                    this, [this] { tick(); }, Qt::QueuedConnection);
        });
    return *m_tickInFlight;
}

void DashboardViewModel::sampleAgain()
{
    // Requests made while a tick runs are folded into one tick after it.
    if (m_tickInFlight && !m_tickInFlight->isFinished())
        m_sampleAgain = true;
    else
        tick();
}

void DashboardViewModel::publishSample(const DashboardSample& sample)
{
    // The reader starts from the figures now published, so a figure a tray sample did not read
    // keeps its value.
    const DashboardFigures next = m_reader.read(m_figures, sample, m_isProcessesPaused);
    Changes changes(*this);
    publishReadings(next, changes);
    changes.add(m_network.publishTick(sample));
    publishEstimates(next, changes);
    // Must follow publishReadings: the history reads m_figures, which by then holds this tick's
    // CPU usage and memory state.
    publishHistories(changes, next.measured.cpuUsage);
    // The measured flags are published last, after every figure they describe.
    changes.publish(m_figures.measured, next.measured, &DashboardViewModel::measuredChanged);
    changes.finish();
}

void DashboardViewModel::publishReadings(const DashboardFigures& next, Changes& changes)
{
    using VM = DashboardViewModel;
    DashboardFigures& f = m_figures;
    changes.publish(f.perCoreUsage, next.perCoreUsage, &VM::perCoreUsageChanged);
    changes.publish(f.userCpuPercent, next.userCpuPercent, &VM::userCpuPercentChanged);
    changes.publish(f.systemCpuPercent, next.systemCpuPercent, &VM::systemCpuPercentChanged);
    changes.publish(f.eClusterUsage, next.eClusterUsage, &VM::eClusterUsageChanged);
    changes.publish(f.pClusterUsage, next.pClusterUsage, &VM::pClusterUsageChanged);
    changes.publish(f.cpuUsage, next.cpuUsage, &VM::cpuUsageChanged);
    changes.publish(f.cpuFrequencyGHz, next.cpuFrequencyGHz, &VM::cpuFrequencyGHzChanged);
    changes.publish(f.displayFPS, next.displayFPS, &VM::displayFPSChanged);

    changes.publish(f.isOllamaRunning, next.isOllamaRunning, &VM::isOllamaRunningChanged);
    changes.publish(f.loadedModels, next.loadedModels, &VM::loadedModelsChanged);
    changes.publish(f.memoryState, next.memoryState, &VM::memoryStateChanged);
    changes.publish(f.memoryUse, next.memoryUse, &VM::memoryUseChanged);
    changes.publish(f.thermalState, next.thermalState, &VM::thermalStateChanged);
    changes.publish(f.topProcesses, next.topProcesses, &VM::topProcessesChanged);
    changes.publish(f.topMemoryProcesses, next.topMemoryProcesses, &VM::topMemoryProcessesChanged);

    changes.publish(f.socTemperature, next.socTemperature, &VM::socTemperatureChanged);
    changes.publish(f.gpuTemperature, next.gpuTemperature, &VM::gpuTemperatureChanged);
    changes.publish(f.ssdTemperature, next.ssdTemperature, &VM::ssdTemperatureChanged);
    changes.publish(f.throttlingStatus, next.throttlingStatus, &VM::throttlingStatusChanged);
    changes.publish(f.throttleEvents, next.throttleEvents, &VM::throttleEventsChanged);
    changes.publish(f.fanRPMs, next.fanRPMs, &VM::fanRPMsChanged);
    changes.publish(f.cpuPowerDraw, next.cpuPowerDraw, &VM::cpuPowerDrawChanged);
    changes.publish(f.gpuPowerDraw, next.gpuPowerDraw, &VM::gpuPowerDrawChanged);
    changes.publish(f.powerDraw, next.powerDraw, &VM::powerDrawChanged);
    changes.publish(f.batteryPercentage, next.batteryPercentage, &VM::batteryPercentageChanged);
    changes.publish(f.batteryIsCharging, next.batteryIsCharging, &VM::batteryIsChargingChanged);
    changes.publish(f.batteryTimeToEmpty, next.batteryTimeToEmpty, &VM::batteryTimeToEmptyChanged);
    changes.publish(f.isUnplugged, next.isUnplugged, &VM::isUnpluggedChanged);
    changes.publish(f.networkDownload, next.networkDownload, &VM::networkDownloadChanged);
    changes.publish(f.networkUpload, next.networkUpload, &VM::networkUploadChanged);
    changes.publish(f.diskTotal, next.diskTotal, &VM::diskTotalChanged);
    changes.publish(f.diskUsed, next.diskUsed, &VM::diskUsedChanged);
    changes.publish(f.localIP, next.localIP, &VM::localIPChanged);
}

void DashboardViewModel::publishEstimates(const DashboardFigures& next, Changes& changes)
{
    changes.publish(m_figures.aneUsage, next.aneUsage, &DashboardViewModel::aneUsageChanged);
    changes.publish(m_figures.anePowerDraw, next.anePowerDraw, &DashboardViewModel::anePowerDrawChanged);
    changes.publish(m_figures.gpuUsage, next.gpuUsage, &DashboardViewModel::gpuUsageChanged);
}

void DashboardViewModel::publishHistories(Changes& changes, bool cpuMeasured)
{
    // The CPU usage goes in with whether it was measured, so an estimated tick can be told apart
    // in the history.
    const DashboardHistory next = m_history.next(m_figures.cpuUsage, cpuMeasured, m_figures.memoryState);
    changes.publish(m_history.cpu, next.cpu, &DashboardViewModel::cpuHistoryChanged);
    // Which entries a reading stands behind: the chart leaves the others out rather than draw them as 0 %.
    changes.publish(m_history.cpuMeasured, next.cpuMeasured, &DashboardViewModel::cpuHistoryChanged);
    changes.publish(m_history.memory, next.memory, &DashboardViewModel::memoryHistoryChanged);
    changes.publish(m_history.aiMemory, next.aiMemory, &DashboardViewModel::aiMemoryHistoryChanged);
}

void DashboardViewModel::setIsLowPowerModeEnabled(bool enabled)
{
    publishFigure(*this, m_isLowPowerModeEnabled, enabled, &DashboardViewModel::isLowPowerModeEnabledChanged);
}

void DashboardViewModel::setForceTurboCooling(bool enabled)
{
    publishFigure(*this, m_forceTurboCooling, enabled, &DashboardViewModel::forceTurboCoolingChanged);
}

void DashboardViewModel::setIsProcessesPaused(bool paused)
{
    // Takes effect from the next tick, which reads this flag when it starts and again when its
    // sample is published.
    publishFigure(*this, m_isProcessesPaused, paused, &DashboardViewModel::isProcessesPausedChanged);
}

QFuture<SystemMemoryState> DashboardViewModel::getMemorySnapshot()
{
    // Runs on the model's own pool, which the destructor waits for.
    return runOnPool(&m_pool, [sampler = m_sampler] { return sampler->memorySnapshot(); });
}
