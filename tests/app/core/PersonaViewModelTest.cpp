/*
 * Tests a view model that keeps a copy of a PersonaEngine's state and sends intents to that
 * engine. The copy starts at defaults and fills on a refresh that runs through the event loop.
 * `takeCycleState` emits only the signals whose part of the state changed, while `refresh` emits
 * all of them. Actions return futures, and a failed action shows up in the copy rather than as an
 * error.
 */
#include "FakeHelper.h"
#include "PersonaTestSupport.h"

#include "core/PersonaViewModel.h"
#include "helper/HelperTestSupport.h"

#include <QSignalSpy>
#include <QTest>

using namespace personatest;

namespace {

// Runs the event loop until the future finishes, for at most 5 s, and returns false on timeout so
// that an ASSERT fails instead of hanging.
template<class T> bool finish(QFuture<T> future)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, 5000);
}

class PersonaViewModelTest : public PersonaEngineFixture
{
};

TEST_F(PersonaViewModelTest, ShowsDefaultsUntilItsFirstRefreshThenTheEnginesState)
{
    auto engine = makeEngine();
    engine->activatePersona(AutoPersona::batteryMode, "power disconnected");
    PersonaViewModel model(*engine);
    EXPECT_TRUE(model.activePersonas().empty());
    EXPECT_TRUE(model.personaHistory().empty());
    EXPECT_EQ(model.savedYouMetrics().autonomousActionsCount, 0);
    EXPECT_EQ(model.configuration(), PersonaConfiguration::defaultConfiguration());

    QSignalSpy changed(&model, &PersonaViewModel::activePersonasChanged);
    // The first refresh only lands once the event loop runs, so the defaults checked above hold
    // only until this wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.activePersonas().empty(); }, 5000));
    EXPECT_EQ(model.personaHistory().size(), 1u);
    EXPECT_EQ(model.configuration(), config());

    // An engine change made elsewhere reaches the copy through the change handler.
    engine->activatePersona(AutoPersona::aiFirstMode, "model loaded");
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.activePersonas().size() == 2; }, 5000));
    // At least two signals: one from the first refresh and one from the activation made straight
    // on the engine.
    EXPECT_GE(changed.count(), 2);
}

TEST_F(PersonaViewModelTest, TheCyclesStateAnnouncesOnlyWhatChanged)
{
    auto engine = makeEngine();
    PersonaViewModel model(*engine);
    ASSERT_TRUE(finish(model.refresh()));
    QSignalSpy personas(&model, &PersonaViewModel::activePersonasChanged);
    QSignalSpy frozen(&model, &PersonaViewModel::frozenProcessesChanged);
    QSignalSpy history(&model, &PersonaViewModel::personaHistoryChanged);
    QSignalSpy metrics(&model, &PersonaViewModel::savedYouMetricsChanged);
    QSignalSpy configuration(&model, &PersonaViewModel::configurationChanged);
    // Just after a refresh, the engine's own state equals the copy, so none of the five signals
    // may fire.
    model.takeCycleState(engine->state());
    EXPECT_EQ(personas.count() + frozen.count() + history.count() + metrics.count() + configuration.count(), 0);

    PersonaEngine::State state = engine->state();
    state.activePersonas.insert(AutoPersona::compileMode);
    state.resumeFailures[77] = "busy";
    // Adding a persona and a resume failure should fire exactly two signals, because
    // resumeFailures travels with frozenProcessesChanged.
    model.takeCycleState(state);
    EXPECT_EQ(personas.count(), 1);
    EXPECT_EQ(frozen.count(), 1); // the failures come with the frozen processes
    EXPECT_EQ(history.count() + metrics.count() + configuration.count(), 0);
    EXPECT_EQ(model.activePersonas(), state.activePersonas);
    EXPECT_EQ(model.resumeFailures(), state.resumeFailures);

    // An action's refresh announces everything, changed or not: views undo a refused edit on it.
    ASSERT_TRUE(finish(model.refresh()));
    // The configuration did not change, yet refresh still emits its signal once.
    EXPECT_EQ(configuration.count(), 1);
}

TEST_F(PersonaViewModelTest, IntentsReachTheEngineAndFailuresOnlyShowInTheCopy)
{
    auto engine = makeEngine();
    PersonaViewModel model(*engine);
    ASSERT_TRUE(finish(model.freezeProcess(90, "indexer")));
    EXPECT_TRUE(model.frozenProcesses().contains(90));
    ASSERT_TRUE(finish(model.activatePersona(AutoPersona::compileMode, "manual override")));
    EXPECT_EQ(model.personaHistory().back().trigger, "manual override");
    ASSERT_TRUE(finish(model.deactivatePersona(AutoPersona::compileMode)));
    EXPECT_TRUE(model.activePersonas().empty());
    EXPECT_TRUE(model.frozenProcesses().empty());

    // A pid not in the table is still signalled, and the table stays as it was.
    m_xpc.clearMockSignals();
    // The mock connection records each (pid, signal) pair it is asked to send, so the SIGCONT
    // shows up even for an unknown pid.
    ASSERT_TRUE(finish(model.resumeProcess(4242)));
    EXPECT_EQ(m_xpc.mockSignalsSent(), (std::vector<std::pair<std::int32_t, std::int32_t>> {{4242, SIGCONT}}));

    auto c = model.configuration();
    c.customFreezeList = {"blender"};
    ASSERT_TRUE(finish(model.updateConfiguration(c)));
    EXPECT_EQ(model.configuration().customFreezeList, std::vector<std::string> {"blender"});
}

TEST_F(PersonaViewModelTest, AFailedResumeKeepsTheProcessListed)
{
    const std::string socket = m_dir.filePath("helper.sock").toStdString();
    ::setenv(platform::kHelperSocketEnvironment, socket.c_str(), 1);
    // Refuses every SIGCONT with EPERM and accepts everything else, so the freeze's SIGSTOP
    // succeeds and the resume fails.
    FakeHelper helper(socket, [](const platform::HelperRequest& r) {
        return r.signal == SIGCONT ? platform::failureReply(r.id, platform::posixError(EPERM))
                                   : platform::successReply(r.id);
    });
    // Built while the socket variable is set, so its engine talks to the fake helper above.
    XPCConnection xpc;
    auto engine = makeEngine(config(), &xpc);
    PersonaViewModel model(*engine);
    ASSERT_TRUE(finish(model.freezeProcess(91, "indexer")));
    ASSERT_TRUE(finish(model.resumeProcess(91)));
    EXPECT_TRUE(model.frozenProcesses().contains(91));
    ::unsetenv(platform::kHelperSocketEnvironment);
}

TEST_F(PersonaViewModelTest, AReleasedViewModelIsNotRefreshed)
{
    auto engine = makeEngine();
    {
        PersonaViewModel model(*engine);
        // Lets the model's pending startup work run before it is destroyed.
        QTest::qWait(50);
    }
    engine->activatePersona(AutoPersona::batteryMode, "power disconnected");
    QTest::qWait(100); // the queued refresh finds no view model and does nothing
    // The engine still applies the activation even though no view model remains to copy it.
    EXPECT_EQ(engine->activePersonas().size(), 1u);
}

} // namespace
