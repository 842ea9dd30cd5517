/*
 * Exercises DeveloperCacheEngine against folder trees that StoreFixture builds under its own home;
 * each test passes the fixture's roots to a fresh engine. Scanning lists known cache folders with
 * their sizes, purging empties one known cache folder, and the safe clean empties the safe-tier
 * caches while leaving the Hugging Face hub. Tests that need a bind mount or a lowered descriptor
 * limit run the engine inside runInChild and judge it only by the returned code. The last tests
 * cover DeveloperCacheItem's size text and JSON form, and how StorageRoots::fromEnvironment picks
 * each store from environment variables.
 */
#include "LockedFolder.h"
#include "StoreFixture.h"

#include "storage/DeveloperCacheEngine.h"
#include "support/ChildProcess.h"
#include "support/DeepTree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// One mebibyte (1024 * 1024 bytes), the scan's listing threshold: a folder must hold strictly more
// than this to be listed.
constexpr std::size_t kMiB = 1048576;

} // namespace

// Expected order: the hub at 5 MiB first, then npm and uv at 2 MiB each, then Swift PM at kMiB +
// 1. pip, at exactly kMiB, is dropped.
TEST(DeveloperCacheScanTest, ListsFoldersAboveOneMebibyteLargestFirstWithTiesInTableOrder)
{
    StoreFixture f;
    f.file(f.path(".npm/_cacache/index/a"), 2 * kMiB);
    f.file(f.path(".cache/uv/wheels/b"), 2 * kMiB);
    f.file(f.path(".cache/pip/http/c"), kMiB); // exactly 1 MiB: not listed
    f.file(f.path(".cache/org.swift.swiftpm/repos/d"), kMiB + 1);
    // f.hub places files under the Hugging Face hub root, which is .cache/huggingface/hub in this
    // fixture.
    f.file(f.hub("models--x/blobs/e"), 5 * kMiB);

    const auto items = DeveloperCacheEngine(f.roots).scanCaches();
    // npm and uv hold the same 2 MiB, so their relative order comes from the engine's table of
    // caches, not from size.
    EXPECT_THAT(names(items), ElementsAre("Hugging Face Hub", "npm Cache", "Python uv Cache", "Swift Package Manager"));
    EXPECT_EQ(items[0].safetyTier, CacheSafetyTier::confirmRequired);
    EXPECT_EQ(items[0].path, f.path(".cache/huggingface/hub"));
    EXPECT_EQ(items[1].sizeBytes, static_cast<std::int64_t>(2 * kMiB));
    EXPECT_EQ(items[1].category, DeveloperCacheCategory::npmCache);
    EXPECT_EQ(items[1].details, "Cached Node.js package tarballs and index data.");
    EXPECT_EQ(items[3].sizeBytes, static_cast<std::int64_t>(kMiB + 1));
}

TEST(DeveloperCacheScanTest, SkipsFilesAndLinksAndFollowsTheCacheHome)
{
    StoreFixture f;
    f.file(f.path(".npm/_cacache"), 2 * kMiB); // a file where the folder should be
    f.file(f.path("elsewhere/pip/x"), 2 * kMiB);
    f.link(f.path("elsewhere/pip"), f.path(".cache/pip"));
    // With cacheHome set, uv is looked up under xdg-cache, so the 9 MiB under .cache/uv is never
    // seen.
    f.roots.cacheHome = f.path("xdg-cache");
    f.file(f.path("xdg-cache/uv/y"), 3 * kMiB);
    f.file(f.path(".cache/uv/ignored"), 9 * kMiB);

    DeveloperCacheEngine engine(f.roots);
    const auto items = engine.scanCaches();
    ASSERT_THAT(names(items), ElementsAre("Python uv Cache"));
    EXPECT_EQ(items[0].path, f.path("xdg-cache/uv"));
    EXPECT_EQ(engine.calculateDirectorySize(f.path(".cache/pip")), 0); // a link is not measured through
    // A path that does not exist measures 0 rather than failing.
    EXPECT_EQ(engine.calculateDirectorySize(f.path("missing")), 0);
    // elsewhere is a real folder, so the 2 MiB in its pip subfolder is counted.
    EXPECT_EQ(engine.calculateDirectorySize(f.path("elsewhere")), static_cast<std::int64_t>(2 * kMiB));
}

// The trailing slash on the purge path still names the pip cache. Freed 3100 = 3000 + 100. The
// link inside is removed without following it, so outside/keep survives and adds nothing to the
// total.
TEST(DeveloperCachePurgeTest, EmptiesTheFolderButKeepsIt)
{
    StoreFixture f;
    f.file(f.path(".cache/pip/http/a/b"), 3000);
    f.file(f.path(".cache/pip/selfcheck.json"), 100);
    f.file(f.path("outside/keep"), 10);
    f.link(f.path("outside"), f.path(".cache/pip/link"));

    DeveloperCacheEngine engine(f.roots);
    const auto purged = engine.purgeCache(f.path(".cache/pip/"));
    EXPECT_TRUE(purged.ok());
    EXPECT_EQ(purged.freedBytes, 3100);
    EXPECT_TRUE(std::filesystem::is_directory(f.path(".cache/pip")));
    EXPECT_TRUE(std::filesystem::is_empty(f.path(".cache/pip")));
    EXPECT_TRUE(StoreFixture::exists(f.path("outside/keep")));

    // Purging an already emptied cache, or one that does not exist, still succeeds and frees 0
    // bytes.
    const auto again = engine.purgeCache(f.path(".cache/pip"));
    EXPECT_TRUE(again.ok());
    EXPECT_EQ(again.freedBytes, 0);
    const auto missing = engine.purgeCache(f.path(".cache/uv"));
    EXPECT_TRUE(missing.ok());
    EXPECT_EQ(missing.freedBytes, 0);
}

// Every path here is refused: an unknown folder, home itself, the .cache parent, a uv link, pip as
// a plain file, npm's cache reached through a linked .npm, a path with "..", and a relative path.
TEST(DeveloperCachePurgeTest, RefusesAnythingButARealKnownCacheFolder)
{
    StoreFixture f;
    f.file(f.path(".cache/other/a"), 10);
    f.file(f.path("outside/uv/keep"), 10);
    f.link(f.path("outside/uv"), f.path(".cache/uv"));
    f.file(f.path(".cache/pip"), 10);
    f.file(f.path("real-npm/_cacache/keep"), 10);
    f.link(f.path("real-npm"), f.path(".npm"));

    DeveloperCacheEngine engine(f.roots);
    for (const std::string& path : {f.path(".cache/other"), f.home, f.path(".cache"), f.path(".cache/uv"),
             f.path(".cache/pip"), f.path(".npm/_cacache"), f.path(".cache/../.cache/pip"), std::string("relative")})
        EXPECT_FALSE(engine.purgeCache(path).ok()) << path;
    EXPECT_TRUE(StoreFixture::exists(f.path(".cache/other/a")));
    EXPECT_TRUE(StoreFixture::exists(f.path("outside/uv/keep")));
    EXPECT_TRUE(StoreFixture::exists(f.path("real-npm/_cacache/keep")));

    // A cache home set to the home folder itself or above it is never emptied.
    f.roots.huggingFaceHub = f.home;
    // Even though home is now the configured hub root, purging it is refused.
    EXPECT_FALSE(DeveloperCacheEngine(f.roots).purgeCache(f.home).ok());
    EXPECT_TRUE(StoreFixture::exists(f.path(".cache/other/a")));
}

// With only owner_exec the folder cannot be listed, so the purge must report failure rather than
// claim success.
TEST(DeveloperCachePurgeTest, AFolderThatCannotBeListedIsAnError)
{
    // root ignores permission bits, so the unlistable folder could not be produced.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    StoreFixture f;
    f.file(f.path(".cache/pip/a"), 10);
    std::filesystem::permissions(f.path(".cache/pip"), std::filesystem::perms::owner_exec);
    EXPECT_FALSE(DeveloperCacheEngine(f.roots).purgeCache(f.path(".cache/pip")).ok());
    // Restores full permissions so the folder can be read and removed again.
    std::filesystem::permissions(f.path(".cache/pip"), std::filesystem::perms::owner_all);
}

TEST(DeveloperCachePurgeTest, ABindMountInsideACacheIsLeftWithEverythingUnderIt)
{
    // A folder of the same file system bind-mounted into the cache has the cache's device number.
    StoreFixture f;
    f.file(f.path(".cache/pip/http/a"), 3000);
    f.file(f.path("projects/canary"), 77);
    std::filesystem::create_directories(f.path(".cache/pip/mounted"));

    // The child returns 77 when it cannot mount, which skips the test. Otherwise bit 1 means the
    // mount was measured, bit 2 means the purge result was wrong, and bit 4 means the wrong files
    // were removed or kept.
    const int code = runInChild([&] {
        if (!bindMountPrivately(f.path("projects"), f.path(".cache/pip/mounted")))
            return 77;
        DeveloperCacheEngine engine(f.roots);
        int failures = 0;
        if (engine.calculateDirectorySize(f.path(".cache/pip")) != 3000)
            failures |= 1; // the mounted folder is not the cache's
        const auto purged = engine.purgeCache(f.path(".cache/pip"));
        // The purge must succeed and free only the cache's own 3000 bytes, and its incomplete text
        // must name the mounted folder.
        if (!purged.ok() || purged.freedBytes != 3000 || !purged.incomplete
            || purged.incomplete->find("mounted") == std::string::npos)
            failures |= 2;
        if (!StoreFixture::exists(f.path("projects/canary")) || StoreFixture::exists(f.path(".cache/pip/http")))
            failures |= 4;
        ::umount2(f.path(".cache/pip/mounted").c_str(), MNT_DETACH);
        return failures;
    });
    if (code == 77)
        GTEST_SKIP() << "bind mounts need root and a mount namespace";
    EXPECT_EQ(code, 0);
    // Back in the parent, the project file and the mount point must both still exist.
    EXPECT_TRUE(StoreFixture::exists(f.path("projects/canary")));
    EXPECT_TRUE(StoreFixture::exists(f.path(".cache/pip/mounted")));
}

TEST(DeveloperCachePurgeTest, ADeepTreeUnderALowDescriptorLimitIsRemovedNotHalfRemoved)
{
    StoreFixture f;
    f.file(f.path(".cache/uv/top"), 10);
    // makeDeepTree nests a tree of folders under the uv cache for the purge to work through.
    ASSERT_TRUE(makeDeepTree(f.path(".cache/uv"), 3000, false));

    // 0: all gone without complaint; 1: some left without a word; 2: left and reported.
    const int code = runInChild([&] {
        // Returns 3 if the limit cannot be lowered; any code but 0 fails the check below.
        if (!setDescriptorLimit(1024))
            return 3;
        const auto purged = DeveloperCacheEngine(f.roots).purgeCache(f.path(".cache/uv"));
        const bool empty = std::filesystem::is_empty(f.path(".cache/uv"));
        if (empty && purged.ok() && !purged.incomplete)
            return 0;
        return purged.incomplete ? 2 : 1;
    });
    // Only 0 passes: a tree left in part fails whether or not the purge reported it.
    EXPECT_EQ(code, 0);
}

// Reclaimed 5 MiB = npm's 3 + pip's 2. uv's only file is a hard link whose data stays with the
// project copy, so uv frees 0 bytes and is not named.
TEST(DeveloperCachePurgeTest, SafeCleanLeavesTheHubAndNamesOnlyCachesThatFreedSomething)
{
    StoreFixture f;
    f.file(f.path(".npm/_cacache/a"), 3 * kMiB);
    f.file(f.path(".cache/pip/b"), 2 * kMiB);
    f.file(f.hub("models--x/blobs/w"), 9 * kMiB);
    // Every file of uv's cache also lives in a project environment: emptying it frees nothing.
    f.file(f.path("project/.venv/lib"), 4 * kMiB);
    std::filesystem::create_directories(f.path(".cache/uv"));
    std::filesystem::create_hard_link(f.path("project/.venv/lib"), f.path(".cache/uv/lib"));

    DeveloperCacheEngine engine(f.roots);
    const auto result = engine.purgeAllSafeCaches();
    EXPECT_EQ(result.reclaimedBytes, static_cast<std::int64_t>(5 * kMiB));
    EXPECT_THAT(result.clearedNames, ElementsAre("npm Cache", "Python pip Cache"));
    EXPECT_TRUE(StoreFixture::exists(f.hub("models--x/blobs/w")));
    EXPECT_FALSE(StoreFixture::exists(f.path(".cache/uv/lib")));
    EXPECT_TRUE(StoreFixture::exists(f.path("project/.venv/lib")));

    // The hub is emptied only by an explicit purge, which frees its 9 MiB.
    const auto hub = engine.purgeCache(f.path(".cache/huggingface/hub"));
    EXPECT_EQ(hub.freedBytes, static_cast<std::int64_t>(9 * kMiB));
    EXPECT_TRUE(std::filesystem::is_empty(f.path(".cache/huggingface/hub")));
    // With every cache now empty nothing is listed, and a further safe clean names no cache.
    EXPECT_THAT(engine.scanCaches(), IsEmpty());
    EXPECT_EQ(engine.purgeAllSafeCaches().clearedNames.size(), 0u);
}

TEST(DeveloperCachePurgeTest, ACacheLeftInPartSaysWhatStayedAndIsNeverCleared)
{
    StoreFixture f;
    f.file(f.path(".npm/_cacache/a"), 3 * kMiB);
    f.file(f.path(".cache/pip/wheels/b"), 2 * kMiB);
    f.file(f.path(".cache/pip/locked/keep"), 10);

    DeveloperCacheEngine engine(f.roots);
    {
        // While the lock is held, pip/locked/keep cannot be removed.
        const LockedFolder lock(f.path(".cache/pip/locked"));
        ASSERT_TRUE(lock.locked());
        const auto result = engine.purgeAllSafeCaches();
        // pip's wheels still went, so 5 MiB counts npm's 3 and pip's 2 even though pip is only
        // partly cleared.
        EXPECT_EQ(result.reclaimedBytes, static_cast<std::int64_t>(5 * kMiB)); // what really went
        EXPECT_THAT(result.clearedNames, ElementsAre("npm Cache"));
        EXPECT_THAT(result.incompleteNames, ElementsAre("Python pip Cache"));
        EXPECT_THAT(result.incompleteReasons, ElementsAre(testing::HasSubstr("locked/keep")));
        EXPECT_FALSE(result.complete());
        // A partly cleared cache is listed after "partly left:" and never among the cleared names.
        EXPECT_EQ(result.clearedDetail(), "Cleared npm Cache; partly left: Python pip Cache");

        // A new file under the still-held lock: the direct purge frees just its 100 bytes and
        // succeeds, but it is marked incomplete.
        f.file(f.path(".cache/pip/wheels/c"), 100);
        const auto purged = engine.purgeCache(f.path(".cache/pip"));
        EXPECT_TRUE(purged.ok());
        EXPECT_EQ(purged.freedBytes, 100);
        ASSERT_TRUE(purged.incomplete);
        EXPECT_THAT(*purged.incomplete, testing::HasSubstr("locked/keep"));
    }
    // The kept file outlives the released lock because nothing purged pip again.
    EXPECT_TRUE(StoreFixture::exists(f.path(".cache/pip/locked/keep")));

    DeveloperCacheEngine::SafePurge partOnly;
    partOnly.incompleteNames = {"Python uv Cache"};
    // With no cleared names, only partly cleared ones, the text starts "Partly cleared".
    EXPECT_EQ(partOnly.clearedDetail(), "Partly cleared Python uv Cache");
    const DeveloperCacheEngine::SafePurge three {1, {"A", "B", "C"}, {}, {}, {}};
    // More than two cleared names shows the first two and "+N more"; here N = 3 - 2 = 1.
    EXPECT_EQ(three.clearedDetail(), "Cleared A, B +1 more");
    EXPECT_TRUE(DeveloperCacheEngine::SafePurge().complete());
}

TEST(DeveloperCacheItemTest, FormatsSizesAndEncodesByRawValue)
{
    const auto sized = [](std::int64_t bytes) {
        return DeveloperCacheItem {"n", {}, "/p", bytes, {}, "d"}.formattedSize();
    };
    // 2^30 bytes prints as GB with two decimals and 2^20 as MB with one. Below that, KB with none:
    // 1048575 / 1024 rounds up to "1024 KB" without moving to MB.
    EXPECT_EQ(sized(1073741824), "1.00 GB");
    EXPECT_EQ(sized(1048576), "1.0 MB");
    EXPECT_EQ(sized(1048575), "1024 KB");
    EXPECT_EQ(sized(0), "0 KB");

    const DeveloperCacheItem item {
        "Hugging Face Hub", DeveloperCacheCategory::huggingFaceHub, "/h", 5, CacheSafetyTier::confirmRequired, "w"};
    // Keys come out sorted. Category and tier encode as their display text, such as "Review &
    // Confirm".
    EXPECT_EQ(Json(item).dump(),
        R"({"category":"Hugging Face Hub","details":"w","name":"Hugging Face Hub",)"
        R"("path":"/h","safetyTier":"Review & Confirm","sizeBytes":5})");
    EXPECT_EQ(jsoncodec::decodeText<DeveloperCacheItem>(Json(item).dump()), item);
    // Decoding rejects this text, which differs from a valid encoding in its category string.
    EXPECT_FALSE(jsoncodec::decodeText<DeveloperCacheItem>(
        R"({"category":"Cache","details":"w","name":"n","path":"/h","safetyTier":"Safe to Purge","sizeBytes":5})"));

    EXPECT_EQ(safetyTier(DeveloperCacheCategory::huggingFaceHub), CacheSafetyTier::confirmRequired);
    EXPECT_EQ(safetyTier(DeveloperCacheCategory::custom), CacheSafetyTier::safeToPurge);
    EXPECT_EQ(iconName(DeveloperCacheCategory::swiftPMCache), "swift");
    // seven categories in all.
    EXPECT_EQ(allCases<DeveloperCacheCategory>().size(), 7u);
}

TEST(StorageRootsTest, EnvironmentChoosesEachStore)
{
    // Saves each variable so the end of the test can restore it or unset it again.
    const char* keys[] = {"HOME", "OLLAMA_MODELS", "HF_HUB_CACHE", "HF_HOME", "XDG_CACHE_HOME"};
    std::vector<std::optional<std::string>> saved;
    for (const char* key : keys)
        saved.push_back(std::getenv(key) ? std::optional<std::string>(std::getenv(key)) : std::nullopt);

    // The trailing slash on HOME is dropped. The relative XDG_CACHE_HOME is ignored, so the cache
    // home falls back to home/.cache.
    setenv("HOME", "/h/me/", 1);
    unsetenv("OLLAMA_MODELS");
    unsetenv("HF_HUB_CACHE");
    unsetenv("HF_HOME");
    setenv("XDG_CACHE_HOME", "relative/cache", 1);
    auto roots = StorageRoots::fromEnvironment();
    EXPECT_EQ(roots.home, "/h/me");
    EXPECT_EQ(roots.cacheHome, "/h/me/.cache");
    EXPECT_EQ(roots.ollamaModels.front(), "/h/me/.ollama/models");
    EXPECT_EQ(roots.huggingFaceHub, "/h/me/.cache/huggingface/hub");
    EXPECT_EQ(
        roots.lmStudioModels, (std::vector<std::string> {"/h/me/.cache/lm-studio/models", "/h/me/.lmstudio/models"}));

    // An absolute XDG_CACHE_HOME moves the hub under it.
    setenv("XDG_CACHE_HOME", "/xdg", 1);
    EXPECT_EQ(StorageRoots::fromEnvironment().huggingFaceHub, "/xdg/huggingface/hub");
    // HF_HOME outranks XDG_CACHE_HOME and has "~" expanded to HOME; the hub is HF_HOME/hub.
    setenv("HF_HOME", "~/hf", 1);
    EXPECT_EQ(StorageRoots::fromEnvironment().huggingFaceHub, "/h/me/hf/hub");
    // HF_HUB_CACHE outranks HF_HOME, and OLLAMA_MODELS becomes the first Ollama root. The cache
    // home stays /xdg.
    setenv("HF_HUB_CACHE", "/fast/hub", 1);
    setenv("OLLAMA_MODELS", "/fast/ollama", 1);
    roots = StorageRoots::fromEnvironment();
    EXPECT_EQ(roots.huggingFaceHub, "/fast/hub");
    EXPECT_EQ(roots.ollamaModels.front(), "/fast/ollama");
    EXPECT_EQ(roots.cacheHome, "/xdg");

    for (std::size_t i = 0; i < saved.size(); ++i) {
        if (saved[i])
            setenv(keys[i], saved[i]->c_str(), 1);
        else
            unsetenv(keys[i]);
    }
}
