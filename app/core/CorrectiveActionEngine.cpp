/*
 * Turns a memory sample, the loaded models, and the model and cache inventories into action cards
 * ranked by urgency, and carries out the action a card names. generateActionCards reads the two
 * storage engines through small caches (recentInventory, recentSafeCacheBytes). These share
 * m_scanMutex with the injectable clock, and a cached result is reused until its engine's change
 * count moves or kRescanInterval passes. executeAction dispatches on the action's kind to one
 * handler per kind; each handler reports through ActionResult and records a tracker entry when it
 * did something. The inventory and cache engine pointers may be null: cards that need them are
 * skipped and their handlers fail with a message, while a null tracker means the shared one.
 */
#include "CorrectiveActionEngine.h"

#include "core/NumberFormat.h"
#include "core/Units.h"
#include "engines/OllamaEngine.h"
#include "platform/text/AsciiText.h"
#include "records/AssistanceTracker.h"
#include "storage/DeveloperCacheEngine.h"
#include "storage/ModelInventoryEngine.h"

#include <algorithm>
#include <set>

namespace {

// Renders gigabytes with one decimal place for card and message text; for example, 4.26 becomes
// "4.3".
std::string amount(double gigabytes)
{
    return cformat("%.1f", gigabytes);
}

// Sort key for cards: critical 0, warning 1, info 2, so lower sorts first; a value outside the
// enum falls through to 2 and sorts with info.
int urgencyRank(Urgency urgency)
{
    switch (urgency) {
    case Urgency::critical:
        return 0;
    case Urgency::warning:
        return 1;
    case Urgency::info:
        return 2;
    }
    return 2;
}

// Shorthand for an unsuccessful ActionResult carrying the text shown to the user.
ActionResult failure(std::string message)
{
    return ActionResult {false, std::move(message)};
}

// Comma-separated list for messages; for example, {"a", "b"} gives "a, b".
std::string joined(const std::vector<std::string>& parts)
{
    return platform::joined(parts, ", ");
}

} // namespace

// The XPC connection and Ollama engine are held by reference and must outlive this object. The
// inventory, developer cache and tracker pointers may be null, and the freezer may be an empty
// function, which freeze() reports as unavailable.
CorrectiveActionEngine::CorrectiveActionEngine(XPCConnection& xpcConnection, OllamaEngine& ollamaEngine,
    ModelInventoryEngine* inventoryEngine, DeveloperCacheEngine* developerCacheEngine, ProcessFreezer freezer,
    AssistanceTracker* assistanceTracker)
    : m_xpcConnection(xpcConnection)
    , m_ollamaEngine(ollamaEngine)
    , m_inventoryEngine(inventoryEngine)
    , m_developerCacheEngine(developerCacheEngine)
    , m_freezer(std::move(freezer))
    , m_assistanceTracker(assistanceTracker)
{
}

// Replaces the time source used by now(); it is taken under m_scanMutex because now() reads
// m_clock under the same lock from whichever thread is scanning.
void CorrectiveActionEngine::setClock(std::function<Clock::time_point()> clock)
{
    std::lock_guard lock(m_scanMutex);
    m_clock = std::move(clock);
}

void CorrectiveActionEngine::setHelperAccess(HelperAccess access)
{
    m_helperAccess = access;
}

// The two action kinds that run through the privileged helper; generateActionCards marks exactly
// these unavailable when helper access is missing.
bool CorrectiveActionEngine::needsHelper(const ActionType& action)
{
    return action.as<ActionType::FlushInactiveMemory>() || action.as<ActionType::FreezeProcess>();
}

// Uses the injected clock when one is set, otherwise the real Clock.
CorrectiveActionEngine::Clock::time_point CorrectiveActionEngine::now() const
{
    std::lock_guard lock(m_scanMutex);
    return m_clock ? m_clock() : Clock::now();
}

// Returns the last model inventory while it is fresh: a value exists, the engine's change count
// still equals the one read before that scan, and less than kRescanInterval has passed since that
// scan started. The scan runs outside the lock, so two callers that miss together both scan and
// the later result is kept. Callers must check m_inventoryEngine first, because it is dereferenced
// here.
ModelInventoryEngine::Inventory CorrectiveActionEngine::recentInventory()
{
    const auto at = now();
    // Read before the scan: a deletion that ends during it makes the next call scan again.
    const std::uint64_t changes = m_inventoryEngine->changeCount();
    {
        std::lock_guard lock(m_scanMutex);
        if (m_models.value && m_models.changeCount == changes && at - m_models.at < kRescanInterval)
            return *m_models.value;
    }
    auto inventory = m_inventoryEngine->scanInventory();
    std::lock_guard lock(m_scanMutex);
    // Stores the time taken before the scan, so the time a slow scan takes counts toward the
    // interval.
    m_models = {inventory, at, changes};
    return inventory;
}

// Follows the same freshness rules as recentInventory, over the developer cache engine, which must
// be non-null. Only safeToPurge items count: 2 GB safe plus 5 GB in another tier sums to the bytes
// of 2 GB.
std::int64_t CorrectiveActionEngine::recentSafeCacheBytes()
{
    const auto at = now();
    const std::uint64_t changes = m_developerCacheEngine->changeCount();
    {
        std::lock_guard lock(m_scanMutex);
        if (m_safeCacheBytes.value && m_safeCacheBytes.changeCount == changes
            && at - m_safeCacheBytes.at < kRescanInterval)
            return *m_safeCacheBytes.value;
    }
    std::int64_t safeBytes = 0;
    for (const auto& item : m_developerCacheEngine->scanCaches()) {
        if (item.safetyTier == CacheSafetyTier::safeToPurge)
            safeBytes += item.sizeBytes;
    }
    std::lock_guard lock(m_scanMutex);
    m_safeCacheBytes = {safeBytes, at, changes};
    return safeBytes;
}

// A null injected tracker falls back to the process-wide shared one, so every handler can record.
AssistanceTracker& CorrectiveActionEngine::tracker() const
{
    return m_assistanceTracker ? *m_assistanceTracker : AssistanceTracker::shared();
}

// Builds cards in a fixed order: model unloads, inactive flush, KV reset, unused models, developer
// caches. For example, with headroom under the threshold and loaded models of 4.2 and 3.8 GB, it
// gives two critical "Ollama holding" cards and one warning KV card reading "~8.0GB optimized".
// These sort in that order, ahead of any info card.
std::vector<ActionCard> CorrectiveActionEngine::generateActionCards(const SystemMemoryState& memoryState,
    const std::vector<OllamaModel>& loadedModels, const std::vector<InventoryModel>& inventoryModels)
{
    std::vector<ActionCard> cards;
    const auto add
        = [&cards](std::string title, std::string description, ActionType action, std::string impact, Urgency urgency) {
              cards.push_back(ActionCard {Uuid::random(), std::move(title), std::move(description), std::move(action),
                  std::move(impact), urgency});
          };

    // Each loaded model gets its own critical unload card only under memory pressure, with its
    // estimated footprint as the impact.
    if (memoryState.headroomGB() < kHeadroomThresholdGB) {
        for (const auto& model : loadedModels) {
            const std::string gb = amount(model.estimatedRAMFootprintGB);
            add("Ollama holding " + gb + "GB", "Unload " + model.name + " to free up memory immediately.",
                ActionType::UnloadOllamaModel {model.name}, "~" + gb + "GB freed", Urgency::critical);
        }
    }
    // Fires only strictly above the threshold, as an info card.
    if (memoryState.inactiveGB > kInactiveThresholdGB) {
        const std::string gb = amount(memoryState.inactiveGB);
        add("Reclaimable memory is high (" + gb + "GB)", "Flush inactive memory pages back to the system.",
            ActionType::FlushInactiveMemory {}, "~" + gb + "GB freed", Urgency::info);
    }
    if (!loadedModels.empty()) {
        // The server drops a context only with its model, so the card names what the reset unloads.
        // What it frees is what those models hold, as the server reports it, never a guessed range.
        std::vector<std::string> names;
        double held = 0;
        for (const auto& model : loadedModels) {
            names.push_back(model.name);
            held += model.estimatedRAMFootprintGB;
        }
        add("Clear loaded model KV cache",
            "Resetting context unloads " + joined(names) + ", which frees active model memory overhead.",
            ActionType::ClearOllamaKVCache {}, "~" + amount(held) + "GB optimized", Urgency::warning);
    }

    // An empty caller list means a scan, or reuse of the cached scan; with no inventory engine,
    // models stays empty and no archive card appears.
    ModelInventoryEngine::Inventory scanned;
    if (inventoryModels.empty() && m_inventoryEngine)
        scanned = recentInventory();
    const auto& models = inventoryModels.empty() ? scanned.models : inventoryModels;
    // One card archives all candidates: path holds the archiveAll marker and paths holds exactly
    // the candidates shown, which archive() later intersects with a fresh scan.
    ActionType::ArchiveModel archive {ActionType::ArchiveModel::archiveAll, {}, 0, {}};
    std::vector<InventoryModel> candidates;
    for (const auto& model : models) {
        if (!model.isArchiveCandidate)
            continue;
        candidates.push_back(model);
        archive.paths.push_back(model.path);
    }
    // What deleting them frees, each file once: a blob another model still uses stays. Models the
    // caller listed count with their listed sizes.
    archive.sizeGB = gigabytes(scanned.footprint.reclaim(candidates).bytes);
    // The card appears only when the reclaimable size reaches kUnusedModelsThresholdGB; its name
    // reads like "3 models", and the description uses the same count.
    if (archive.sizeGB >= kUnusedModelsThresholdGB) {
        const std::string count = std::to_string(archive.paths.size());
        const std::string gb = amount(archive.sizeGB);
        archive.name = count + " models";
        add("Reclaim " + gb + "GB in Unused Models",
            count + " models haven't been used in > 30 days. Clean to free disk space.", archive, "~" + gb + "GB freed",
            Urgency::info);
    }

    if (m_developerCacheEngine) {
        // Uses the cached safe-tier total; below kDeveloperCachesThresholdGB no card is made.
        const double safeGB = gigabytes(recentSafeCacheBytes());
        if (safeGB >= kDeveloperCachesThresholdGB) {
            const std::string gb = amount(safeGB);
            add("Reclaim " + gb + "GB Developer Caches",
                "Build and package caches are using " + gb + "GB. Safe to clear anytime.",
                ActionType::CleanDeveloperCaches {safeGB}, "~" + gb + "GB freed", Urgency::info);
        }
    }

    // What cannot run here is still worth knowing, and the card says why it cannot.
    if (const std::string reason = helperNeededReason(m_helperAccess); !reason.empty()) {
        // Cards stay in the list; only their unavailableReason is set, and only for actions that
        // needsHelper accepts.
        for (ActionCard& card : cards) {
            if (needsHelper(card.action))
                card.unavailableReason = reason;
        }
    }
    // stable_sort keeps insertion order within one urgency, so the critical unload cards keep the
    // order of loadedModels.
    std::stable_sort(cards.begin(), cards.end(),
        [](const ActionCard& a, const ActionCard& b) { return urgencyRank(a.urgency) < urgencyRank(b.urgency); });
    return cards;
}

// Dispatches on the action's kind; any kind not matched above falls through to cleanCaches.
ActionResult CorrectiveActionEngine::executeAction(const ActionType& action)
{
    if (action.as<ActionType::FlushInactiveMemory>())
        return flushInactiveMemory();
    if (const auto* freezeAction = action.as<ActionType::FreezeProcess>())
        return freeze(*freezeAction);
    if (const auto* unloadAction = action.as<ActionType::UnloadOllamaModel>())
        return unload(*unloadAction);
    if (action.as<ActionType::ClearOllamaKVCache>())
        return clearOllamaKVCache();
    if (const auto* archiveAction = action.as<ActionType::ArchiveModel>())
        return archive(*archiveAction);
    return cleanCaches();
}

ActionResult CorrectiveActionEngine::flushInactiveMemory()
{
    // Asks the helper over XPC to purge; the error's message is passed through into the user text.
    const auto purged = m_xpcConnection.purgeMemory();
    if (!purged)
        return failure("Could not flush inactive memory: " + purged.error().message);
    tracker().record(AssistanceCategory::performance, "Inactive RAM Purged",
        "Flushed inactive system memory back to available headroom", "RAM freed", 0, 0, 0);
    return {true, "Successfully flushed inactive memory page tables."};
}

// who reads like "name (PID 123)" and appears in every message; the freezer receives the pid, name
// and start ticks.
ActionResult CorrectiveActionEngine::freeze(const ActionType::FreezeProcess& action)
{
    const std::string who = action.name + " (PID " + std::to_string(action.pid) + ")";
    if (!m_freezer)
        return failure("Could not suspend " + who + ": process suspension is not available.");
    const auto frozen = m_freezer(action.pid, action.name, action.startTicks);
    if (!frozen)
        return failure("Could not suspend " + who + ": " + frozen.error().message);
    tracker().record(AssistanceCategory::computing, "Process Suspended",
        "Sent SIGSTOP to " + who + " to halt resource drain", "CPU freed", 0, 0, 0);
    return {true, "Frozen process " + who + " successfully."};
}

ActionResult CorrectiveActionEngine::unload(const ActionType::UnloadOllamaModel& action)
{
    // A returned error means the unload failed and stops before anything is recorded.
    if (const auto error = m_ollamaEngine.unloadModel(action.name))
        return failure("Could not unload model " + action.name + ": " + error->message);
    tracker().record(AssistanceCategory::memory, "Model Unloaded", "Unloaded " + action.name + " from active memory",
        "RAM restored", 0, 0, 0);
    return {true, "Unloaded model " + action.name + " from memory."};
}

ActionResult CorrectiveActionEngine::clearOllamaKVCache()
{
    // The server drops a model's context only with the model: it refuses a request that names none,
    // so each loaded model is unloaded by name ("keep_alive" 0), its own way to free that memory.
    const auto loaded = m_ollamaEngine.loadedModels();
    // A failed listing stops before any unload is tried.
    if (!loaded.ok())
        return failure("Could not clear the model KV cache: " + loaded.error->message + ".");
    if (loaded.models.empty())
        return {true, "No model is loaded: there is no KV cache to clear."};
    std::vector<std::string> failed;
    // Failures do not stop the loop: every loaded model is tried, and each failure keeps its
    // reason. For example, with three loaded and one failing, the result is the failure "Cleared
    // the KV cache of 2 models; could not unload x (reason)."
    for (const auto& model : loaded.models) {
        if (const auto error = m_ollamaEngine.unloadModel(model.name))
            failed.push_back(model.name + " (" + error->message + ")");
    }
    const std::size_t unloaded = loaded.models.size() - failed.size();
    const std::string count = std::to_string(unloaded) + (unloaded == 1 ? " model" : " models");
    // Records once per call, and only when at least one model was unloaded.
    if (unloaded > 0) {
        tracker().record(AssistanceCategory::performance, "Model KV Cache Cleared",
            "Purged inactive context window to optimize VRAM", "VRAM freed", 0, 0, 0);
    }
    if (!failed.empty())
        return failure("Cleared the KV cache of " + count + "; could not unload " + joined(failed) + ".");
    return {true, "Cleared model KV cache: unloaded " + count + "."};
}

ActionResult CorrectiveActionEngine::archive(const ActionType::ArchiveModel& action)
{
    if (!m_inventoryEngine)
        return failure("Could not archive " + action.name + ": model storage is not available.");
    // Only what the card showed, and of that only what is still unused now.
    const bool all = action.path == ActionType::ArchiveModel::archiveAll;
    // The models are scanned again rather than taken from the card. With the archiveAll marker, a
    // model is selected only if it is still a candidate and its path was among the card's paths;
    // otherwise only the model whose path equals action.path is selected.
    const std::set<std::string> shown(action.paths.begin(), action.paths.end());
    std::vector<InventoryModel> selection;
    for (auto& model : m_inventoryEngine->scanModels()) {
        if (all ? model.isArchiveCandidate && shown.count(model.path) : model.path == action.path)
            selection.push_back(std::move(model));
    }
    const ModelDeletionResult deleted = m_inventoryEngine->deleteModels(selection);
    const std::string gb = gigabyteSizeText(gigabytes(deleted.totalReclaimedBytes));
    const std::string count = std::to_string(deleted.deletedCount);
    // Records when anything was deleted or nothing failed; a run in which every deletion failed
    // records nothing.
    if (deleted.deletedCount > 0 || deleted.failedModelNames.empty()) {
        tracker().record(AssistanceCategory::storage, "Storage Reclaimed", "Archived " + count + " unused model(s)",
            "+" + gb, 0, gigabytes(deleted.totalReclaimedBytes), 0);
    }
    const std::string done = "Reclaimed " + gb + " by cleaning " + count + " model(s)";
    // Any failed model turns the result into a failure, while the text still reports what was
    // reclaimed.
    if (!deleted.failedModelNames.empty())
        return failure(done + "; could not remove " + joined(deleted.failedModelNames) + ".");
    return {true, done + "."};
}

ActionResult CorrectiveActionEngine::cleanCaches()
{
    if (!m_developerCacheEngine)
        return failure("Could not clean developer caches: the cache engine is not available.");
    const auto purged = m_developerCacheEngine->purgeAllSafeCaches();
    const std::string gb = gigabyteSizeText(gigabytes(purged.reclaimedBytes));
    // A cache left in part is never listed as cleared; a clean that freed nothing and left something
    // is not recorded at all.
    if (purged.reclaimedBytes > 0 || purged.complete()) {
        tracker().record(AssistanceCategory::storage, "Safe Caches Purged", purged.clearedDetail(), "+" + gb, 0,
            gigabytes(purged.reclaimedBytes), 0);
    }
    if (purged.complete())
        return {true, "Reclaimed " + gb + " in developer caches."};
    // A clean that freed nothing cleaned nothing in part either: it names what it left, and why.
    const bool freedSome = purged.reclaimedBytes > 0;
    // freedSome picks the wording of both the opening and the leftover list: after a partial
    // reclaim the left caches are only named, while with nothing reclaimed they come with their
    // reasons.
    std::string done = freedSome ? "Reclaimed " + gb + " in developer caches" : "Nothing reclaimed in developer caches";
    if (!purged.failures.empty()) {
        std::vector<std::string> reasons;
        for (const auto& [name, why] : purged.failures)
            reasons.push_back(name + " (" + why + ")");
        done += "; could not clean " + joined(reasons);
    }
    if (!purged.incompleteNames.empty())
        done += freedSome ? "; partly left: " + joined(purged.incompleteNames)
                          : "; left: " + joined(purged.incompleteWithReasons());
    return failure(done + ".");
}
