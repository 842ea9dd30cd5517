/*
 * Keeps the view model's published fields in step with the persona engine by running every request
 * as a job on m_engineCalls. The job does its work on the engine and reads the engine's full
 * state, and apply() then copies that state into the fields and emits their signals. Refreshes
 * come from the constructor, each action, the committer's writes and the engine's change handler,
 * which delivers them home and drops them once this object is gone. The periodic cycle instead
 * goes through takeCycleState, which emits only for fields that changed.
 */
#include "PersonaViewModel.h"

#include "core/PoolWork.h"

#include <QPointer>

PersonaViewModel::PersonaViewModel(PersonaEngine& personaEngine, QObject* parent)
    : QObject(parent)
    , m_personaEngine(personaEngine)
    , m_savedYouMetrics(SavedYouMetrics::fresh())
    , m_configuration(PersonaConfiguration::defaultConfiguration())
    , m_committer(
          [this](const PersonaConfiguration& configuration) {
              // The committer writes through the same job queue as every other action, and reads
              // back the configuration currently shown.
              return runThenRefresh(
                  [configuration](PersonaEngine& engine) { engine.updateConfiguration(configuration); });
          },
          [this] { return m_configuration; })
{
    // The engine reports changes from whichever thread made them; the refresh runs on the GUI thread,
    // and not at all once this view model is gone.
    m_personaEngine.setOnChangeHandler(
        [guard = QPointer<QObject>(this), this] { deliverHome(guard, [this] { refresh(); }); });
    refresh();
}

// A worker still calling the engine finishes (m_engineCalls) before whoever owns the engine may release it.
PersonaViewModel::~PersonaViewModel() = default;

QFuture<void> PersonaViewModel::runThenRefresh(std::function<void(PersonaEngine&)> work)
{
    // The worker job captures the engine, not this; the second function receives the state read
    // right after the work, so the copy reflects that work. An empty work only reads the state,
    // which is what refresh() sends.
    PersonaEngine* engine = &m_personaEngine;
    return m_engineCalls.run(
        [engine, work = std::move(work)] {
            if (work)
                work(*engine);
            return engine->state();
        },
        [this](PersonaEngine::State state) { apply(std::move(state)); });
}

void PersonaViewModel::takeCycleState(PersonaEngine::State state)
{
    apply(std::move(state), false);
}

// With announceUnchanged, each field is overwritten and announced; without it, an equal value is
// left in place and stays silent.
void PersonaViewModel::apply(PersonaEngine::State state, bool announceUnchanged)
{
    const auto assign = [announceUnchanged](auto& field, auto&& value) {
        if (!announceUnchanged && field == value)
            return false;
        field = std::move(value);
        return true;
    };
    if (assign(m_activePersonas, std::move(state.activePersonas)))
        emit activePersonasChanged();
    // The frozen map is assigned before the test so that a change in resumeFailures cannot skip it
    // through the ||; both fields share frozenProcessesChanged.
    const bool frozen = assign(m_frozenProcesses, std::move(state.frozenProcesses));
    if (assign(m_resumeFailures, std::move(state.resumeFailures)) || frozen)
        emit frozenProcessesChanged();
    if (assign(m_personaHistory, std::move(state.personaHistory)))
        emit personaHistoryChanged();
    if (assign(m_savedYouMetrics, std::move(state.savedYouMetrics)))
        emit savedYouMetricsChanged();
    if (assign(m_configuration, std::move(state.configuration)))
        emit configurationChanged();
}

void PersonaViewModel::setHelperAccess(HelperAccess access)
{
    if (access == m_helperAccess)
        return;
    m_helperAccess = access;
    emit helperAccessChanged();
}

QFuture<void> PersonaViewModel::refresh()
{
    return runThenRefresh({});
}

QFuture<void> PersonaViewModel::activatePersona(AutoPersona persona, const std::string& trigger)
{
    return runThenRefresh([persona, trigger](PersonaEngine& engine) { engine.activatePersona(persona, trigger); });
}

QFuture<void> PersonaViewModel::deactivatePersona(AutoPersona persona)
{
    return runThenRefresh([persona](PersonaEngine& engine) { engine.deactivatePersona(persona); });
}

QFuture<void> PersonaViewModel::resumeAllFrozenProcesses()
{
    return runThenRefresh([](PersonaEngine& engine) { engine.resumeAllFrozenProcesses(); });
}

QFuture<QString> PersonaViewModel::freezeProcess(
    std::int32_t pid, const std::string& name, std::optional<std::uint64_t> startTicks)
{
    // Shared so that the worker job and the continuation see one string: it stays empty when
    // freezing succeeds and holds the refusal otherwise, and the continuation returns it once the
    // refresh is done.
    auto why = std::make_shared<QString>();
    return runThenRefresh([pid, name, startTicks, why](PersonaEngine& engine) {
        const auto result = engine.freezeProcess(pid, name, startTicks);
        if (result.ok())
            return;
        *why = tr("Not frozen: ") + QString::fromStdString(result.error().message);
    }).then([why] { return *why; });
}

QFuture<std::uint64_t> PersonaViewModel::processStartTicks(std::int32_t pid)
{
    PersonaEngine* engine = &m_personaEngine;
    // No refresh follows, but it still runs on m_engineCalls, so the destructor waits for it.
    return m_engineCalls.run([engine, pid] { return engine->processStartTicks(pid); });
}

QFuture<void> PersonaViewModel::resumeProcess(std::int32_t pid)
{
    // The result is dropped; the refresh that follows brings in any failure through
    // resumeFailures.
    return runThenRefresh([pid](PersonaEngine& engine) { (void)engine.resumeProcess(pid); });
}

QFuture<void> PersonaViewModel::updateConfiguration(const PersonaConfiguration& configuration)
{
    return m_committer.commit(configuration);
}
