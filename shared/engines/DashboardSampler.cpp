/*
 * Gathers one tick's readings from the proc and sys trees, the sensors and the memory,
 * model-server and thermal engines into one DashboardSample. sample() always reads the CPU load,
 * the model server, memory and the thermal state, and adds the detail readers only for the
 * everything scope. The CPU load and the RAPL power are differences between two readings, so the
 * previous reading of each is kept between calls, and a tray tick drops the energy one. A tray
 * tick also looks for a model server that was down only every few ticks.
 */
#include "DashboardSampler.h"

#include "MemoryEngine.h"
#include "OllamaEngine.h"
#include "ThermalEngine.h"

#include <QDir>

#include <numeric>

// Each platform reader is rooted at the sources' proc or sys tree; an empty home path means the
// user's home folder, whose file system the disk figure reports. m_sensors may hold nothing, which
// sampleDetails checks.
DashboardSampler::DashboardSampler(std::shared_ptr<MemoryEngine> memoryEngine,
    std::shared_ptr<OllamaEngine> ollamaEngine, std::shared_ptr<ThermalEngine> thermalEngine,
    const DashboardSources& sources)
    : m_memoryEngine(std::move(memoryEngine))
    , m_ollamaEngine(std::move(ollamaEngine))
    , m_thermalEngine(std::move(thermalEngine))
    , m_ticks(sources.procRoot)
    , m_cpuTracker(platform::ProcessorTicks(sources.procRoot))
    , m_frequency(sources.procRoot, sources.sysRoot)
    , m_throttle(sources.procRoot, sources.sysRoot)
    , m_memoryBreakdown(sources.procRoot, sources.sysRoot)
    , m_rapl(sources.sysRoot)
    , m_processes(sources.procRoot)
    , m_sensors(platform::SensorMonitor::create(sources.sysRoot))
    , m_power(sources.sysRoot)
    , m_interfaces(sources.sysRoot)
    , m_localAddress(sources.procRoot)
    , m_connections(sources.procRoot)
    , m_home(sources.homePath.empty() ? QDir::homePath().toStdString() : sources.homePath)
{
}

// With no per-core reading the load comes from the tracker and the kind is failed; the previous
// ticks stay, so the next good reading is still measured against them.
void DashboardSampler::sampleCpu(DashboardSample& out)
{
    CpuTickSample current = m_ticks.perCore();
    if (current.empty()) {
        out.cpuKind = DashboardSample::CpuKind::failed;
        out.trackerUsage = m_cpuTracker.getCPUUsage();
        return;
    }
    // Set on the first and the measured sample alike; the reader uses it only for the first, to
    // size its idle per-core list.
    out.processorCount = static_cast<int>(current.size());
    if (m_previousTicks) {
        out.cpuKind = DashboardSample::CpuKind::measured;
        out.cpuLoad = CpuLoad::between(*m_previousTicks, current, m_efficiencyCpus);
    } else {
        // A first sample has nothing to take differences from, so the tracker's usage stands in
        // for this tick.
        out.cpuKind = DashboardSample::CpuKind::firstSample;
        out.trackerUsage = m_cpuTracker.getCPUUsage();
    }
    m_previousTicks = std::move(current);
}

void DashboardSampler::sampleModels(DashboardSample& out)
{
    // With no view open, a model server that was not running at the last look is looked for again only
    // every few ticks: a refused connection each second was the dearest part of an idle tick.
    if (out.scope == DashboardSample::Scope::tray && !m_serverRunning && ++m_ticksSinceServerLook < kServerLookTicks)
        return;
    // With m_ticksSinceServerLook starting at 5, the first tick looks; after a miss the counter
    // restarts at 0, so tray ticks 1 to 4 skip and the fifth looks again. A skipped tick leaves
    // ollamaRunning false and no models.
    m_ticksSinceServerLook = 0;
    out.ollamaRunning = m_serverRunning = m_ollamaEngine->isRunning();
    if (!out.ollamaRunning)
        return;
    // A failing "/api/ps" while the server answers shows no model rather than stale ones.
    OllamaModelsResult result = m_ollamaEngine->loadedModels();
    if (result.ok())
        out.models = std::move(result.models);
}

void DashboardSampler::samplePower(DashboardSample& out)
{
    auto reading = m_rapl.read();
    auto* now = std::get_if<platform::RaplReader::Reading>(&reading);
    // A failed read drops the previous energy, so the next good reading only sets a base and gives
    // no power.
    if (!now) {
        m_previousEnergy.reset();
        return;
    }
    if (m_previousEnergy) {
        // between() may give nothing, and the sample then has no power; the counters' milliwatts
        // are turned into watts.
        if (const auto power = platform::RaplReader::between(*m_previousEnergy, *now))
            out.power = DashboardSample::Power {power->cpuMilliwatts / 1000.0, power->gpuMilliwatts / 1000.0};
    }
    m_previousEnergy = std::move(*now);
}

DashboardSample DashboardSampler::sample(bool fetchProcesses, bool listConnections, DashboardSample::Scope scope)
{
    DashboardSample out;
    out.scope = scope;
    sampleCpu(out);
    sampleModels(out);
    // The models are read before the memory snapshot because the memory engine is first told their
    // summed estimated footprint, for example 4.2 GB for a 3.5 GB and a 0.7 GB model.
    const double modelsGB = std::accumulate(out.models.begin(), out.models.end(), 0.0,
        [](double sum, const OllamaModel& m) { return sum + m.estimatedRAMFootprintGB; });
    m_memoryEngine->updateAIModelsMemory(modelsGB);
    out.memory = m_memoryEngine->snapshot();
    out.thermal = m_thermalEngine->currentState();
    if (scope == DashboardSample::Scope::everything) {
        sampleDetails(out, fetchProcesses, listConnections);
    } else {
        // The power is a rate between two readings: the next one after a gap starts afresh.
        m_previousEnergy.reset();
        // Marked as not listed so that the empty connection list is not published as a real
        // listing.
        out.connectionsListed = false;
    }
    return out;
}

// Without a sensor monitor the temperatures, fans and GPU busy figure stay empty, and the reader
// falls back to its estimates for them.
void DashboardSampler::sampleDetails(DashboardSample& out, bool fetchProcesses, bool listConnections)
{
    out.cpuFrequencyGHz = m_frequency.averageGHz();
    out.throttleEvents = m_throttle.eventsSinceBoot();
    out.memoryUse = m_memoryBreakdown.read();
    // While the process lists are paused neither list is read, which the reader takes as keep what
    // is shown.
    if (fetchProcesses) {
        auto listing = m_processes.fetchListing();
        out.processes = std::move(listing.busiest);
        out.memoryProcesses = std::move(listing.largest);
    }
    if (m_sensors) {
        out.chipTemperature = m_sensors->readTemperature(platform::SensorClass::chip);
        out.gpuTemperature = m_sensors->readTemperature(platform::SensorClass::gpu);
        out.ssdTemperature = m_sensors->readTemperature(platform::SensorClass::ssd);
        out.fanRPMs = m_sensors->fanRPMs();
        out.gpuBusyPercent = m_sensors->gpuBusyPercent();
    }
    samplePower(out);
    out.battery = m_power.internalBattery();
    out.network = m_interfaces.totals();
    out.disk = platform::DiskSpace::of(m_home);
    out.localAddress = m_localAddress.defaultRouteAddress();
    out.connectionsListed = listConnections;
    if (listConnections)
        out.connections = m_connections.established();
}

// Reads only the memory engine, so it can run on the pool beside a sample.
SystemMemoryState DashboardSampler::memorySnapshot()
{
    return m_memoryEngine->snapshot();
}
