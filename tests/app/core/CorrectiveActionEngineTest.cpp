/*
 * Tests how the corrective action engine builds cards and carries out their actions.
 * generateActionCards turns memory figures, loaded models and on-disk models into cards ordered by
 * urgency, with fixed thresholds that the tests probe on both sides. executeAction runs each
 * action through the helper socket, the model server, the freezer callback, the storage engines or
 * a persona engine, and records only successful actions in the assistance tracker. The fixture
 * points the helper connection at a socket in a temporary folder through the environment, and
 * hands the engine a freezer lambda that logs each call and can be made to fail. Tests that check
 * when the disk is scanned again inject a clock and move it by the rescan interval; the last tests
 * check the one-key JSON form of actions and cards.
 */
#include "core/CorrectiveActionEngine.h"
#include "core/Units.h"

#include "FakeHelper.h"
#include "PersonaTestSupport.h"
#include "engines/OllamaEngine.h"
#include "records/AssistanceTracker.h"
#include "shared/storage/LockedFolder.h"
#include "shared/storage/StoreFixture.h"
#include "storage/DeveloperCacheEngine.h"
#include "storage/ModelInventoryEngine.h"
#include "support/FakeOllama.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <set>

using platform::HelperOp;
using platform::HelperReply;
using platform::HelperRequest;
using Freeze = ActionType::FreezeProcess;

namespace {

// Builds a model the server reports as loaded, holding `footprintGB` of memory; the unload card's
// title and impact are rounded from this figure to one decimal.
OllamaModel loaded(const std::string& name, double footprintGB)
{
    OllamaModel m;
    m.name = name;
    m.isLoaded = true;
    m.estimatedRAMFootprintGB = footprintGB;
    return m;
}

// Builds an on-disk model whose name and path are both `path`. Only models with `candidate` set
// count toward the unused-models card: a 30 GB model without the flag adds nothing to it.
InventoryModel onDisk(const std::string& path, double sizeGB, bool candidate)
{
    InventoryModel m;
    m.name = path;
    m.path = path;
    m.sizeGB = sizeGB;
    m.isArchiveCandidate = candidate;
    return m;
}

// Builds a 64 GB machine in which only free and inactive memory vary. The cards' headroom is their
// sum, so memory(3.9, 4.0) leaves 7.9 GB and memory(-1.0, 8.5) leaves 7.5 GB.
SystemMemoryState memory(double freeGB, double inactiveGB)
{
    SystemMemoryState s;
    s.totalGB = 64;
    s.freeGB = freeGB;
    s.inactiveGB = inactiveGB;
    return s;
}

// Reduces cards to their titles, in order, so that most assertions compare one list.
std::vector<std::string> titles(const std::vector<ActionCard>& cards)
{
    std::vector<std::string> out;
    for (const auto& card : cards)
        out.push_back(card.title);
    return out;
}

// The engine over a fake helper, a fake model server, stores in a temporary home and its own
// assistance history; the freezer stands in for the persona engine and remembers what it was asked.
class CorrectiveActionEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The socket path lies inside the test's own temporary folder and goes into the
        // environment before any connection is made, so the engine's helper calls and a FakeHelper
        // built on m_socket meet there and nowhere else.
        m_socket = m_dir.filePath("helper.sock").toStdString();
        ::setenv(platform::kHelperSocketEnvironment, m_socket.c_str(), 1);
        xpc = std::make_unique<XPCConnection>();
        xpc->setActionRecorder(nullptr);
        ollama = std::make_unique<OllamaEngine>(server.url());
        tracker = std::make_unique<AssistanceTracker>(m_dir.filePath("records"));
        // The inventory reads the fixture's `now`, so the ages set by store.age are measured
        // against the fixture's clock rather than the wall clock.
        inventory = std::make_unique<ModelInventoryEngine>(store.roots, [this] { return store.now; });
        caches = std::make_unique<DeveloperCacheEngine>(store.roots);
    }
    void TearDown() override { ::unsetenv(platform::kHelperSocketEnvironment); }

    // With `withStores` false the engine gets null inventory and cache engines: it then offers no
    // disk cards of its own and fails the archive and cache actions. The freezer lambda logs each
    // request in `frozen` and returns `freezeError` whenever that is set.
    CorrectiveActionEngine engine(bool withStores = true)
    {
        return CorrectiveActionEngine(
            *xpc, *ollama, withStores ? inventory.get() : nullptr, withStores ? caches.get() : nullptr,
            [this](std::int32_t pid, const std::string& name,
                std::optional<std::uint64_t> startTicks) -> XPCConnection::Result<void> {
                frozen.push_back(Freeze {pid, name, startTicks});
                if (freezeError)
                    return *freezeError;
                return {};
            },
            tracker.get());
    }

    // Titles of up to 100 recorded events, newest first: an unload followed by a cache clear reads
    // back as the clear, then the unload.
    std::vector<std::string> recordedTitles() const
    {
        std::vector<std::string> out;
        for (const auto& e : tracker->fetchEvents(AssistanceCategory::all, 100))
            out.push_back(e.title);
        return out;
    }
    // Detail of the newest event; at(0) throws when nothing has been recorded.
    std::string lastDetail() const { return tracker->fetchEvents(AssistanceCategory::all, 1).at(0).detail; }

    // An LM Studio model file of the given size, last used `daysAgo` days ago.
    std::string lmModel(const std::string& name, double gigabytes, double daysAgo)
    {
        // A model file under the store's model folder, holding gigabytes × kBytesPerGB bytes and
        // aged daysAgo × 86400 seconds: 40 days is 3,456,000 seconds, well past the 30 days the
        // unused-models card speaks of.
        const std::string path = store.path(".lmstudio/models/pub/" + name + ".gguf");
        store.file(path, static_cast<std::size_t>(gigabytes * kBytesPerGB));
        store.age(path, daysAgo * 86400);
        return path;
    }

    QTemporaryDir m_dir;
    std::string m_socket;
    FakeOllama server;
    StoreFixture store;
    std::unique_ptr<XPCConnection> xpc;
    std::unique_ptr<OllamaEngine> ollama;
    std::unique_ptr<AssistanceTracker> tracker;
    std::unique_ptr<ModelInventoryEngine> inventory;
    std::unique_ptr<DeveloperCacheEngine> caches;
    std::vector<Freeze> frozen;
    std::optional<platform::DomainError> freezeError;
    // A list with one model but no archive candidate. Passing it keeps the engine from scanning
    // the disk, while passing an empty list makes it scan.
    const std::vector<InventoryModel> noCandidates {onDisk("/models/recent", 50, false)};
};

} // namespace

TEST_F(CorrectiveActionEngineTest, MemoryCardsAtAndJustBeyondTheirThresholds)
{
    auto e = engine(false);
    const std::vector<OllamaModel> two {loaded("llama3:8b", 4.54), loaded("qwen2:7b", 5.0)};
    // Headroom 3.9 + 4.0 = 7.9 GB, under 8 GB: each loaded model gets a critical unload card,
    // followed by the warning cache card for both models.
    auto cards = e.generateActionCards(memory(3.9, 4.0), two, noCandidates);
    ASSERT_EQ(titles(cards),
        (std::vector<std::string> {"Ollama holding 4.5GB", "Ollama holding 5.0GB", "Clear loaded model KV cache"}));
    EXPECT_EQ(cards[0].description, "Unload llama3:8b to free up memory immediately.");
    EXPECT_EQ(cards[0].estimatedImpact, "~4.5GB freed");
    EXPECT_EQ(cards[0].action, ActionType(ActionType::UnloadOllamaModel {"llama3:8b"}));
    EXPECT_EQ(cards[0].urgency, Urgency::critical);
    EXPECT_EQ(cards[2].description,
        "Resetting context unloads llama3:8b, qwen2:7b, which frees active model memory overhead.");
    // 4.54 + 5.0 = 9.54 GB, shown as 9.5.
    EXPECT_EQ(cards[2].estimatedImpact, "~9.5GB optimized"); // what the two models hold, no invented range
    EXPECT_EQ(cards[2].urgency, Urgency::warning);

    // Headroom exactly 8.0 GB: the unload cards go, but the cache card stays for as long as a
    // model is loaded.
    EXPECT_EQ(titles(e.generateActionCards(memory(4.0, 4.0), two, noCandidates)),
        (std::vector<std::string> {"Clear loaded model KV cache"}));
    // No model loaded: neither unload nor cache card, however little headroom is left.
    EXPECT_TRUE(e.generateActionCards(memory(0.5, 0.5), {}, noCandidates).empty());

    // 8.0 GB inactive gives no flush card; 8.06 GB does, shown rounded as 8.1GB.
    EXPECT_TRUE(e.generateActionCards(memory(20, 8.0), {}, noCandidates).empty());
    cards = e.generateActionCards(memory(20, 8.06), {}, noCandidates);
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].title, "Reclaimable memory is high (8.1GB)");
    EXPECT_EQ(cards[0].description, "Flush inactive memory pages back to the system.");
    EXPECT_EQ(cards[0].estimatedImpact, "~8.1GB freed");
    EXPECT_EQ(cards[0].urgency, Urgency::info);
    // Each generation gives its cards fresh ids, so an id names one shown card, never the rule
    // that made it.
    EXPECT_NE(cards[0].id, e.generateActionCards(memory(20, 8.06), {}, noCandidates)[0].id);
}

// Flushing memory needs the helper's root. Where the helper does not act for this copy the card is still
// offered (the memory is there), and says why its action cannot run before anyone presses it.
TEST_F(CorrectiveActionEngineTest, ACardWhoseActionNeedsTheHelperSaysWhyItCannotRunWithoutIt)
{
    auto e = engine(false);
    // Collects each card's unavailable reason, in card order, from a machine with 31.4 GB of
    // headroom: enough for no unload card, leaving the cache card and the 11.4 GB flush card.
    const auto reasons = [&] {
        std::vector<std::optional<std::string>> out;
        for (const auto& card : e.generateActionCards(memory(20, 11.4), {loaded("llama3", 4)}, noCandidates))
            out.push_back(card.unavailableReason);
        return out;
    };
    // Until the application has looked, the helper counts as there.
    EXPECT_EQ(reasons(), (std::vector<std::optional<std::string>> {std::nullopt, std::nullopt}));

    e.setHelperAccess(HelperAccess::notInstalled);
    const auto cards = e.generateActionCards(memory(20, 11.4), {loaded("llama3", 4)}, noCandidates);
    ASSERT_EQ(titles(cards),
        (std::vector<std::string> {"Clear loaded model KV cache", "Reclaimable memory is high (11.4GB)"}));
    EXPECT_EQ(cards[0].unavailableReason, std::nullopt); // the model server needs no helper
    EXPECT_EQ(cards[1].unavailableReason, "Needs the Quorvane Pro helper, which is not installed on this computer.");

    std::set<std::string> distinct;
    // Each of the other three access states gives its own reason, all with the same opening, so
    // three distinct strings come out.
    for (const auto access :
        {HelperAccess::notInstalledProgram, HelperAccess::programReplaced, HelperAccess::programRemoved}) {
        e.setHelperAccess(access);
        const auto why = reasons().at(1);
        ASSERT_TRUE(why);
        EXPECT_TRUE(why->starts_with("Needs the Quorvane Pro helper, which ")) << *why;
        distinct.insert(*why);
    }
    EXPECT_EQ(distinct.size(), 3u);
    e.setHelperAccess(HelperAccess::available);
    EXPECT_EQ(reasons(), (std::vector<std::optional<std::string>> {std::nullopt, std::nullopt}));

    // Freezing and flushing go through the helper; cleaning caches does not, which is why the
    // cache card's reason stays empty.
    EXPECT_TRUE(CorrectiveActionEngine::needsHelper(Freeze {12, "cc1plus"}));
    EXPECT_TRUE(CorrectiveActionEngine::needsHelper(ActionType::FlushInactiveMemory {}));
    EXPECT_FALSE(CorrectiveActionEngine::needsHelper(ActionType::CleanDeveloperCaches {5}));
}

TEST_F(CorrectiveActionEngineTest, UnusedModelsCardFromTenGigabytesAndOnlyTheShownPaths)
{
    auto e = engine();
    // Two candidates make 4 + 6 = 10 GB, exactly the threshold; the 30 GB non-candidate counts
    // toward neither the total nor the paths.
    const std::vector<InventoryModel> ten {
        onDisk("/m/a", 4.0, true), onDisk("/m/b", 6.0, true), onDisk("/m/recent", 30, false)};
    const auto cards = e.generateActionCards(memory(30, 1), {}, ten);
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].title, "Reclaim 10.0GB in Unused Models");
    EXPECT_EQ(cards[0].description, "2 models haven't been used in > 30 days. Clean to free disk space.");
    EXPECT_EQ(cards[0].estimatedImpact, "~10.0GB freed");
    const auto* archive = cards[0].action.as<ActionType::ArchiveModel>();
    ASSERT_TRUE(archive);
    // The card archives under the fixed path "archive_all", named by its count, and carries the
    // candidates' paths, which execution later checks again.
    EXPECT_EQ(archive->path, "archive_all");
    EXPECT_EQ(archive->name, "2 models");
    EXPECT_EQ(archive->paths, (std::vector<std::string> {"/m/a", "/m/b"}));

    // 4 + 5.99 = 9.99 GB, under 10: no card.
    EXPECT_TRUE(
        e.generateActionCards(memory(30, 1), {}, {onDisk("/m/a", 4.0, true), onDisk("/m/b", 5.99, true)}).empty());

    // Given models without a candidate: no card, and the disk (which holds 12 GB of old models) is
    // not scanned. Given nothing: the engine scans and finds them.
    lmModel("old-a", 6, 40);
    // Twelve GB of 40-day-old models now lie on disk for the engine to find if it scans.
    lmModel("old-b", 6, 40);
    EXPECT_TRUE(e.generateActionCards(memory(30, 1), {}, noCandidates).empty());
    EXPECT_EQ(titles(e.generateActionCards(memory(30, 1), {}, {})),
        (std::vector<std::string> {"Reclaim 12.0GB in Unused Models"}));
}

TEST_F(CorrectiveActionEngineTest, DeveloperCachesCardFromFiveSafeGigabytes)
{
    auto e = engine();
    // 3 GB plus one byte short of 2 GB falls just under 5 GB of safe caches. The 40 GB hub model
    // is a cache the user must review and confirm, so it never adds to the safe total.
    store.file(store.path(".npm/_cacache/index"), static_cast<std::size_t>(3 * kBytesPerGB));
    store.file(store.path(".cache/pip/wheels"), static_cast<std::size_t>(2 * kBytesPerGB) - 1);
    store.file(store.hub("models--big/blob"), static_cast<std::size_t>(40 * kBytesPerGB)); // "Review & Confirm"
    auto now = CorrectiveActionEngine::Clock::now();
    // The engine reads the injected clock, so moving `now` decides whether the last scan is
    // reused.
    e.setClock([&now] { return now; });
    EXPECT_TRUE(e.generateActionCards(memory(30, 1), {}, noCandidates).empty());

    // The second cache reaches a full 2 GB, and the clock moves a whole rescan interval, so the
    // next call scans again and finds exactly 5.0 GB.
    store.file(store.path(".cache/pip/wheels"), static_cast<std::size_t>(2 * kBytesPerGB));
    now += CorrectiveActionEngine::kRescanInterval;
    const auto cards = e.generateActionCards(memory(30, 1), {}, noCandidates);
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].title, "Reclaim 5.0GB Developer Caches");
    EXPECT_EQ(cards[0].estimatedImpact, "~5.0GB freed");
    // The action carries the safe total the card was made for.
    EXPECT_EQ(cards[0].action, ActionType(ActionType::CleanDeveloperCaches {5.0}));
}

TEST_F(CorrectiveActionEngineTest, CardsReuseTheLastScanForAMinuteOrUntilAStoreChanges)
{
    auto e = engine();
    auto now = CorrectiveActionEngine::Clock::now();
    e.setClock([&now] { return now; });
    const std::string a = lmModel("a", 6, 40);
    lmModel("b", 6, 40);
    store.file(store.path(".npm/_cacache/index"), static_cast<std::size_t>(6 * kBytesPerGB));
    const std::vector<std::string> before {"Reclaim 12.0GB in Unused Models", "Reclaim 6.0GB Developer Caches"};
    // The first call scans: two 6 GB models and a 6 GB cache.
    EXPECT_EQ(titles(e.generateActionCards(memory(30, 1), {}, {})), before);

    // Each tick brings new memory figures; the disk is not walked again for them.
    lmModel("c", 6, 40);
    store.file(store.path(".cache/pip/wheels"), static_cast<std::size_t>(kBytesPerGB));
    // One second short of the rescan interval the last scan still stands, even though a 6 GB model
    // and a 1 GB cache have been added since.
    now += CorrectiveActionEngine::kRescanInterval - std::chrono::seconds(1);
    EXPECT_EQ(titles(e.generateActionCards(memory(30, 1), {}, {})), before);
    // Memory cards are worked out from each call's figures, even while the disk scan is reused.
    EXPECT_EQ(
        titles(e.generateActionCards(memory(3, 1), {loaded("llama3:8b", 4.7)}, {})).front(), "Ollama holding 4.7GB");
    // At the full interval the disk is scanned again: 3 × 6 = 18 GB of models and 6 + 1 = 7 GB of
    // caches.
    now += std::chrono::seconds(1);
    EXPECT_EQ(titles(e.generateActionCards(memory(30, 1), {}, {})),
        (std::vector<std::string> {"Reclaim 18.0GB in Unused Models", "Reclaim 7.0GB Developer Caches"}));

    // A deletion or purge by the storage engines is seen at once.
    for (const auto& model : inventory->scanModels()) {
        // Deleting model `a` through the inventory engine and purging the 1 GB cache through the
        // cache engine bring the totals back to 12 and 6 GB without any clock move.
        if (model.path == a)
            inventory->deleteModels({model});
    }
    (void)caches->purgeCache(store.path(".cache/pip"));
    EXPECT_EQ(titles(e.generateActionCards(memory(30, 1), {}, {})), before);
}

TEST_F(CorrectiveActionEngineTest, CardsAreOrderedByUrgencyThenByRule)
{
    auto e = engine();
    store.file(store.path(".npm/_cacache/index"), static_cast<std::size_t>(6 * kBytesPerGB));
    const std::vector<InventoryModel> old {onDisk("/m/a", 11, true)};
    // Headroom 7.5 GB with 8.5 GB of it inactive: every rule fires.
    const auto cards = e.generateActionCards(memory(-1.0, 8.5), {loaded("llama3:8b", 4.7)}, old);
    EXPECT_EQ(titles(cards),
        (std::vector<std::string> {"Ollama holding 4.7GB", "Clear loaded model KV cache",
            "Reclaimable memory is high (8.5GB)", "Reclaim 11.0GB in Unused Models",
            "Reclaim 6.0GB Developer Caches"}));
}

TEST_F(CorrectiveActionEngineTest, FlushReportsTheHelpersRealOutcome)
{
    auto e = engine();
    std::atomic<bool> refuse {false};
    // The helper accepts only a memory purge, and refuses it too once `refuse` is set, with its
    // own error text.
    FakeHelper helper(m_socket, [&](const HelperRequest& r) -> std::optional<HelperReply> {
        if (r.op != HelperOp::purgeMemory || refuse)
            return platform::failureReply(r.id, {"QVHelperError", 403, "Unauthorized caller"});
        return platform::successReply(r.id);
    });
    EXPECT_EQ(e.executeAction(ActionType::FlushInactiveMemory {}),
        (ActionResult {true, "Successfully flushed inactive memory page tables."}));
    EXPECT_EQ(recordedTitles(), (std::vector<std::string> {"Inactive RAM Purged"}));

    // A refused flush fails with the helper's text in its message and is not recorded: the count
    // stays at one.
    refuse = true;
    const auto result = e.executeAction(ActionType::FlushInactiveMemory {});
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.message, "Could not flush inactive memory: Unauthorized caller");
    EXPECT_EQ(recordedTitles().size(), 1u);
}

TEST_F(CorrectiveActionEngineTest, SuspendGoesThroughTheFreezerAndReportsItsError)
{
    auto e = engine();
    // This helper would accept anything, yet no connection reaches it: freezing goes only through
    // the freezer callback.
    FakeHelper helper(m_socket, [](const HelperRequest& r) { return platform::successReply(r.id); });
    EXPECT_EQ(
        e.executeAction(Freeze {4242, "node"}), (ActionResult {true, "Frozen process node (PID 4242) successfully."}));
    EXPECT_EQ(frozen, (std::vector<Freeze> {{4242, "node"}}));
    EXPECT_EQ(helper.accepted(), 0); // never around the freezer's bookkeeping
    EXPECT_EQ(lastDetail(), "Sent SIGSTOP to node (PID 4242) to halt resource drain");

    // The freezer now fails: the result names the process, its pid and the freezer's error, and
    // only the first freeze is recorded.
    freezeError = platform::DomainError {"QVXPCError", -2, "XPC call timed out"};
    const auto result = e.executeAction(Freeze {7, "java"});
    EXPECT_EQ(result, (ActionResult {false, "Could not suspend java (PID 7): XPC call timed out"}));
    EXPECT_EQ(recordedTitles(), (std::vector<std::string> {"Process Suspended"}));
}

TEST_F(CorrectiveActionEngineTest, ModelServerActionsTellWhatTheServerDid)
{
    auto e = engine();
    // The server lists two loaded models; clearing the cache unloads each of them by name with
    // keep_alive 0.
    server.setPs(200, R"({"models":[{"name":"llama3:8b","model":"llama3:8b","size":1,"digest":"a"},
        {"name":"qwen2:7b","model":"qwen2:7b","size":1,"digest":"b"}]})");
    EXPECT_EQ(e.executeAction(ActionType::UnloadOllamaModel {"llama3:8b"}),
        (ActionResult {true, "Unloaded model llama3:8b from memory."}));
    // The server refuses a request that names no model: the cache goes model by model, by name.
    EXPECT_EQ(e.executeAction(ActionType::ClearOllamaKVCache {}),
        (ActionResult {true, "Cleared model KV cache: unloaded 2 models."}));
    const auto bodies = server.generated();
    // bodies[0] is the single unload before the clear; the clear adds one request per listed
    // model.
    ASSERT_EQ(bodies.size(), 3u);
    EXPECT_EQ(Json::parse(bodies[1]), (Json {{"model", "llama3:8b"}, {"keep_alive", 0}}));
    EXPECT_EQ(Json::parse(bodies[2]), (Json {{"model", "qwen2:7b"}, {"keep_alive", 0}}));
    EXPECT_EQ(server.generateContentType, "application/json");
    EXPECT_EQ(recordedTitles(), (std::vector<std::string> {"Model KV Cache Cleared", "Model Unloaded"}));

    // The server does not know this model: the unload fails, its message naming the model.
    auto result = e.executeAction(ActionType::UnloadOllamaModel {"gone:1b"});
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.message.rfind("Could not unload model gone:1b: ", 0), 0u);
    // Every generate request now fails: the clear reports 0 models cleared and names the first
    // model it could not unload. Neither failure is recorded.
    server.generateStatus = 500;
    result = e.executeAction(ActionType::ClearOllamaKVCache {});
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.message.rfind("Cleared the KV cache of 0 models; could not unload llama3:8b (", 0), 0u);
    EXPECT_EQ(recordedTitles().size(), 2u);

    // With no model listed, the clear succeeds at once without sending anything, and nothing is
    // recorded.
    server.setPs(200, R"({"models":[]})");
    EXPECT_EQ(e.executeAction(ActionType::ClearOllamaKVCache {}),
        (ActionResult {true, "No model is loaded: there is no KV cache to clear."}));
    server.stop();
    // With the server stopped, the list of loaded models cannot be read, and the clear fails
    // before unloading anything.
    result = e.executeAction(ActionType::ClearOllamaKVCache {});
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.message.rfind("Could not clear the model KV cache: ", 0), 0u);
    EXPECT_EQ(recordedTitles().size(), 2u);
}

TEST_F(CorrectiveActionEngineTest, ArchiveDeletesOnlyTheShownModelsThatAreStillUnused)
{
    auto e = engine();
    const std::string a = lmModel("a", 6, 40);
    const std::string b = lmModel("b", 6, 40);
    const std::string usedSince = lmModel("used-since", 6, 40);
    // Three 6-GB models, 40 days old each: an 18 GB card.
    const auto cards = e.generateActionCards(memory(30, 1), {}, {});
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].title, "Reclaim 18.0GB in Unused Models");

    // After the card was shown: one model is used again and an old one appears.
    store.age(usedSince, 0);
    const std::string appeared = lmModel("appeared", 6, 40);
    // Only paths that are both on the card and still unused are deleted: `a` and `b`, 12 GB. The
    // model used since and the one that appeared after the card stay.
    const auto result = e.executeAction(cards[0].action);
    EXPECT_EQ(result, (ActionResult {true, "Reclaimed 12.0 GB by cleaning 2 model(s)."}));
    EXPECT_FALSE(StoreFixture::exists(a));
    EXPECT_FALSE(StoreFixture::exists(b));
    EXPECT_TRUE(StoreFixture::exists(usedSince));
    EXPECT_TRUE(StoreFixture::exists(appeared));
    const auto event = tracker->fetchEvents(AssistanceCategory::all, 1).at(0);
    EXPECT_EQ(event.detail, "Archived 2 unused model(s)");
    EXPECT_EQ(event.impactValue, "+12.0 GB");
    EXPECT_DOUBLE_EQ(tracker->getMetrics().totalStorageReclaimedGB, 12.0);

    // A path no scanned model has: an empty deletion, still recorded.
    EXPECT_EQ(e.executeAction(ActionType::ArchiveModel {"/nowhere", "x", 3, {}}),
        (ActionResult {true, "Reclaimed 0.0 GB by cleaning 0 model(s)."}));
    EXPECT_EQ(lastDetail(), "Archived 0 unused model(s)");

    // Without storage engines both store actions fail, and nothing on disk is touched.
    auto bare = engine(false);
    EXPECT_FALSE(bare.executeAction(cards[0].action).success);
    EXPECT_FALSE(bare.executeAction(ActionType::CleanDeveloperCaches {5}).success);
    EXPECT_TRUE(StoreFixture::exists(appeared));
}

TEST_F(CorrectiveActionEngineTest, CacheCleaningNamesWhatItCleared)
{
    auto e = engine();
    // 3 << 20 and 2 << 20 bytes are 3 and 2 MiB, reported together as 5.0 MB. The action's figure
    // of 0 does not stop the clean.
    store.file(store.path(".npm/_cacache/index"), 3 << 20);
    store.file(store.path(".cache/pip/wheels"), 2 << 20);
    auto result = e.executeAction(ActionType::CleanDeveloperCaches {0});
    EXPECT_EQ(result, (ActionResult {true, "Reclaimed 5.0 MB in developer caches."}));
    EXPECT_EQ(lastDetail(), "Cleared npm Cache, Python pip Cache");
    EXPECT_FALSE(StoreFixture::exists(store.path(".npm/_cacache/index")));

    store.file(store.path(".npm/_cacache/index"), 4 << 20);
    store.file(store.path(".cache/pip/wheels"), 3 << 20);
    store.file(store.path(".cache/uv/wheels"), 2 << 20);
    EXPECT_TRUE(e.executeAction(ActionType::CleanDeveloperCaches {0}).success);
    // With three caches cleared, the detail names the first two and counts the rest as "+1 more".
    EXPECT_EQ(lastDetail(), "Cleared npm Cache, Python pip Cache +1 more");
}

TEST_F(CorrectiveActionEngineTest, ACacheLeftInPartIsNeitherSuccessNorCleared)
{
    auto e = engine();
    store.file(store.path(".npm/_cacache/index"), 3 << 20);
    store.file(store.path(".cache/uv/wheels"), 1 << 20);
    // The 2 MiB file sits in a locked folder inside the second cache: only that cache's 1 MiB of
    // wheels can go, so 3 + 1 = 4 MB is freed.
    store.file(store.path(".cache/uv/locked/keep"), 2 << 20);
    const LockedFolder lock(store.path(".cache/uv/locked"));
    ASSERT_TRUE(lock.locked());

    // Something was left behind, so the action is not a success, though it frees space and is
    // recorded.
    EXPECT_EQ(e.executeAction(ActionType::CleanDeveloperCaches {0}),
        (ActionResult {false, "Reclaimed 4.0 MB in developer caches; partly left: Python uv Cache."}));
    EXPECT_EQ(lastDetail(), "Cleared npm Cache; partly left: Python uv Cache");
    EXPECT_TRUE(StoreFixture::exists(store.path(".cache/uv/locked/keep")));

    // Only what cannot go is left: nothing freed, which the result says, naming what stayed and why, and
    // nothing recorded.
    EXPECT_EQ(e.executeAction(ActionType::CleanDeveloperCaches {0}),
        (ActionResult {false,
            "Nothing reclaimed in developer caches; left: Python uv Cache (cannot remove: locked/keep: Permission "
            "denied)."}));
    EXPECT_EQ(recordedTitles().size(), 1u);
}

class PersonaBackedActionTest : public personatest::PersonaEngineFixture
{
};

TEST_F(PersonaBackedActionTest, ProcessSuspendedFromACardIsRecordedAndResumedWithTheOthers)
{
    auto personas = makeEngine();
    // The persona engine takes the freezer's place, so the frozen process ends up on its list with
    // the others, and no storage engines are given.
    CorrectiveActionEngine actions(m_xpc, m_ollama, nullptr, nullptr, *personas, &m_tracker);
    EXPECT_TRUE(actions.executeAction(Freeze {4321, "node"}).success);
    ASSERT_EQ(personas->frozenProcesses().count(4321), 1u);
    EXPECT_EQ(personas->frozenProcesses().at(4321).name, "node");

    // Resuming all of them sends SIGCONT to the process the card stopped, right after its SIGSTOP.
    personas->resumeAllFrozenProcesses();
    EXPECT_EQ(sentSignals(), (std::vector<std::pair<std::int32_t, std::int32_t>> {{4321, SIGSTOP}, {4321, SIGCONT}}));
    EXPECT_TRUE(personas->frozenProcesses().empty());
}

// A card names the process it was made for: once that process has ended and its pid has passed to
// a later one, the card stops nothing.
TEST_F(PersonaBackedActionTest, ACardForAProcessThatHasSinceEndedStopsNothing)
{
    // Process 4321 now started at tick 2000, the figure a card's start ticks are compared with.
    personatest::writeFakeProcess(procRoot(), 4321, 1, ::getuid(), 'S', 2000, "node");
    auto personas = makeEngine();
    CorrectiveActionEngine actions(m_xpc, m_ollama, nullptr, nullptr, *personas, &m_tracker);

    // A card made for the earlier process with this pid, started at tick 1000, sends no signal;
    // one with the matching start time does.
    EXPECT_FALSE(actions.executeAction(Freeze {4321, "node", 1000}).success);
    EXPECT_TRUE(sentSignals().empty());
    EXPECT_TRUE(actions.executeAction(Freeze {4321, "node", 2000}).success);
    EXPECT_EQ(sentSignals(), (std::vector<std::pair<std::int32_t, std::int32_t>> {{4321, SIGSTOP}}));
}

TEST(ActionTypeJsonTest, OneCaseKeyExactly)
{
    const ActionType freeze(Freeze {12, "cc1plus"});
    EXPECT_EQ(Json(freeze), Json::parse(R"({"freezeProcess":{"pid":12,"name":"cc1plus"}})"));
    EXPECT_EQ(Json(ActionType(ActionType::ClearOllamaKVCache {})), Json::parse(R"({"clearOllamaKVCache":{}})"));
    EXPECT_EQ(jsoncodec::decodeText<ActionType>(Json(freeze).dump()), freeze);
    const ActionType chosen(Freeze {12, "cc1plus", 4096});
    EXPECT_EQ(Json(chosen), Json::parse(R"({"freezeProcess":{"pid":12,"name":"cc1plus","startTicks":4096}})"));
    EXPECT_EQ(jsoncodec::decodeText<ActionType>(Json(chosen).dump()), chosen);

    ActionType decoded;
    try {
        // A value with two case keys is rejected with this exact message, not decoded by either
        // key.
        Json::parse(R"({"freezeProcess":{"pid":1,"name":"a"},"clearOllamaKVCache":{}})").get_to(decoded);
        ADD_FAILURE();
    } catch (const JsonDecodeError& e) {
        EXPECT_STREQ(e.what(), "Invalid number of keys found, expected one.");
    }
    // An unknown case key decodes to no value instead of throwing.
    EXPECT_FALSE(jsoncodec::decodeText<ActionType>(R"({"somethingElse":{}})"));

    const ActionCard card {Uuid::random(), "t", "d", ActionType::ArchiveModel {"archive_all", "2 models", 12.5, {"/a"}},
        "~12.5GB freed", Urgency::warning};
    EXPECT_EQ(Json(card)["urgency"], "warning");
    // A card without an unavailable reason leaves the key out of its JSON; a card with one writes
    // it, and both read back equal.
    EXPECT_FALSE(Json(card).contains("unavailableReason"));
    EXPECT_EQ(jsoncodec::decodeText<ActionCard>(Json(card).dump()), card);
    ActionCard unavailable = card;
    unavailable.unavailableReason = "Needs the helper.";
    EXPECT_EQ(Json(unavailable)["unavailableReason"], "Needs the helper.");
    EXPECT_EQ(jsoncodec::decodeText<ActionCard>(Json(unavailable).dump()), unavailable);
}

TEST_F(CorrectiveActionEngineTest, TheUnusedModelsCardCountsABlobThatTwoTagsShareOnce)
{
    auto e = engine();
    // Writes a manifest under the given tag that points at blob number `blob` of the given size,
    // then ages manifest and blob 40 days, so both count as unused.
    const auto unusedModel = [this](const std::string& relative, int blob, double gigabytes) {
        store.age(store.ollamaModel("registry.ollama.ai/library/" + relative,
                      {{blob, static_cast<std::int64_t>(gigabytes * kBytesPerGB)}}),
            40 * 86400);
        store.age(store.ollama("blobs/" + StoreFixture::blobName(blob)), 40 * 86400);
    };
    // Two tags share blob 1 (6 GB) and a third model has blob 2 (5 GB): 6 + 5 = 11 GB, not 6 + 6 +
    // 5 = 17.
    unusedModel("mistral/latest", 1, 6);
    unusedModel("mistral/7b", 1, 6);
    unusedModel("phi/3b", 2, 5);
    auto cards = e.generateActionCards(memory(30, 1), {}, {});
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].title, "Reclaim 11.0GB in Unused Models");
    EXPECT_EQ(cards[0].estimatedImpact, "~11.0GB freed");
    // The card's action deletes all three tags, yet frees only the 11 GB the card promised.
    EXPECT_EQ(e.executeAction(cards[0].action), (ActionResult {true, "Reclaimed 11.0 GB by cleaning 3 model(s)."}));

    // Two tags of one 6 GB blob free 6 GB: below the card's threshold.
    unusedModel("mistral/latest", 3, 6);
    unusedModel("mistral/7b", 3, 6);
    cards = e.generateActionCards(memory(30, 1), {}, {});
    EXPECT_TRUE(cards.empty());
}
