/*
 * Builds snapshot scenes of the storage panel over a throwaway home folder. SampleStores writes
 * model stores and caches as sparse files with backdated times, and StorageSample builds the panel
 * over that home with real engines, a fake clock, a tracker and a one-thread pool, then waits for
 * its scan to finish. Each scene drives the panel by clicking its buttons, changing files after
 * the scan or handing it a made-up result, and then grabs an image. registerStorageSnapshots adds
 * every scene under a "storage-" name, and each run builds a fresh sample, so no scene sees
 * another's files or state.
 */
#include "SampleData.h"
#include "SamplePopover.h"
#include "SnapshotRegistry.h"

#include "records/AssistanceTracker.h"
#include "storage/DeveloperCacheEngine.h"
#include "storage/ModelInventoryEngine.h"
#include "storage/ModelInventoryViewModel.h"
#include "support/PoolHold.h"
#include "support/Unowned.h"
#include "ui/PillButton.h"
#include "views/storage/CacheRow.h"
#include "views/storage/CachesTab.h"
#include "views/storage/ModelInventoryView.h"
#include "views/storage/ModelRow.h"
#include "views/storage/ModelsTab.h"
#include "views/storage/StorageTexts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThreadPool>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>

namespace {

// Sizes below are in binary gigabytes: 1.24 × kGiB = 1331439861.76, which becomes a
// 1331439861-byte file.
constexpr double kGiB = 1073741824.0;
// Seconds per day, used to push file times back by a number of days.
constexpr double kDay = 86400;

// Model stores and caches of sparse files (sizes without disk use) under `home`.
class SampleStores
{
public:
    explicit SampleStores(std::string home)
        : m_home(std::move(home))
    {
    }
    std::string path(const std::string& relative) const { return m_home + "/" + relative; }
    // Creates missing parent folders and truncates any existing file, then extends it with
    // resize_file so the size is logical and no data is written. Aging comes last because the
    // resize itself would move the modification time.
    void sparse(const std::string& relative, double gb, double daysOld = 0.2)
    {
        const std::string full = path(relative);
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        std::ofstream(full, std::ios::binary).close();
        std::filesystem::resize_file(full, static_cast<std::uintmax_t>(gb * kGiB));
        age(full, daysOld);
    }
    void age(const std::string& full, double daysOld)
    {
        // Sets access and modification times to now minus the age, cut to whole seconds: 0.2 days
        // is 17280 seconds earlier. AT_SYMLINK_NOFOLLOW dates a link itself, not its target.
        const double s = static_cast<double>(::time(nullptr)) - daysOld * kDay;
        const timespec both[2] = {{static_cast<time_t>(s), 0}, {static_cast<time_t>(s), 0}};
        ::utimensat(AT_FDCWD, full.c_str(), both, AT_SYMLINK_NOFOLLOW);
    }
    void ollama(const std::string& model, const std::string& tag, int blob, double gb, double daysOld)
    {
        char digest[80];
        // The blob number becomes 64 zero-padded hex digits after "sha256:", which is 71
        // characters plus the terminator and fits in 80.
        std::snprintf(digest, sizeof digest, "sha256:%064x", blob);
        std::string name(digest);
        // Index 6 is the colon, so the blob's file name uses "sha256-…" while the manifest keeps
        // the "sha256:…" form.
        name[6] = '-';
        sparse(".ollama/models/blobs/" + name, gb, daysOld);
        const std::string manifest = path(".ollama/models/manifests/registry.ollama.ai/library/" + model + "/" + tag);
        std::filesystem::create_directories(std::filesystem::path(manifest).parent_path());
        // A one-layer manifest whose size field matches the blob's byte count exactly.
        std::ofstream(manifest) << R"({"schemaVersion":2,"layers":[{"digest":")" << digest << R"(","size":)"
                                << static_cast<long long>(gb * kGiB) << "}]}";
        age(manifest, daysOld);
    }
    void fill()
    {
        // Each model gets its own blob number, so no two tags share a blob.
        ollama("llama3.1", "70b", 1, 39.6, 64);
        ollama("llama3.1", "8b", 2, 4.58, 1);
        ollama("qwen2.5-coder", "7b", 3, 4.36, 0.1);
        const std::string longName = SampleData::kLongModelName;
        ollama(longName.substr(0, longName.find(':')), longName.substr(longName.find(':') + 1), 4, 8.9, 20);
        const std::string llama = ".cache/huggingface/hub/models--meta-llama--Llama-3.1-8B-Instruct";
        sparse(llama + "/blobs/a", 14.96, 3);
        // sparse only dates the file; creating it moved the times of the folders above it, so they
        // are pushed back separately.
        age(path(llama + "/blobs"), 3);
        age(path(llama), 3);
        const std::string mistral = ".cache/huggingface/hub/models--mistralai--Mistral-7B-Instruct-v0.3";
        sparse(mistral + "/blobs/b", 13.5, 95);
        age(path(mistral + "/blobs"), 95);
        age(path(mistral), 95);
        const std::string gguf = "lmstudio-community/Qwen2.5-7B-Instruct-GGUF/Qwen2.5-7B-Instruct-Q4_K_M.gguf";
        // The same GGUF file sits in two LM Studio locations with different ages.
        sparse(".lmstudio/models/" + gguf, 4.36, 12);
        sparse(".cache/lm-studio/models/" + gguf, 4.36, 40);
        // These caches keep the default age of 0.2 days.
        sparse(".npm/_cacache/content-v2/x", 1.24);
        sparse(".cache/uv/wheels-v1/y", 3.41);
        sparse(".cache/pip/http-v2/z", 0.78);
    }

private:
    std::string m_home;
};

} // namespace

// Lives outside the anonymous namespace, so it can be called from other files.
void writeSampleStores(const std::string& home)
{
    SampleStores(home).fill();
}

namespace {

// A home folder with model stores and caches of sparse files (sizes without disk use), the panel over
// it as the popover's storage tab holds it, and a one-thread pool that can be held so a clean stays in
// progress while it is drawn.
class StorageSample
{
public:
    // m_home and m_tracker read m_dir, which is declared before them and so is built first.
    StorageSample(bool filled, AppTheme theme)
        : m_home(m_dir.filePath(QStringLiteral("home")).toStdString())
        , m_tracker(m_dir.filePath(QStringLiteral("records")))
    {
        std::filesystem::create_directories(m_home);
        if (filled)
            writeSampleStores(m_home);
        const StorageRoots roots = StorageRoots::forHome(m_home);
        // One thread, set before the pool is handed to the view.
        m_pool.setMaxThreadCount(1);
        view = std::make_unique<ModelInventoryView>(std::make_shared<ModelInventoryEngine>(roots),
            std::make_shared<DeveloperCacheEngine>(roots), m_clock, unowned(m_tracker), &m_pool);
        usePopoverPalette(*view, theme);
        // Shown without a window appearing, so layout and polish still run before grabbing.
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->resize(kPopoverPanelWidth, 400);
        view->show();
        settle();
    }
    // The hold is released first, otherwise waitForDone would wait on held work. The view is reset
    // before the pool, clock and tracker it was given are destroyed, because members are destroyed
    // in reverse order and view is declared first.
    ~StorageSample()
    {
        release();
        m_pool.waitForDone();
        view.reset();
    }

    std::string path(const std::string& relative) const { return m_home + "/" + relative; }

    // Processes events 10 ms at a time until three rounds in a row see neither a scan nor a clean,
    // or until kSettleBoundMs passes. Trace: scanning, then idle three times, means quiet goes 0,
    // 1, 2, 3 and the loop stops after the fourth round.
    void settle()
    {
        QElapsedTimer timer;
        timer.start();
        auto& vm = view->viewModel();
        // Quiet for a few rounds: a clean's end may start a rescan.
        for (int quiet = 0; quiet < 3 && timer.elapsed() < kSettleBoundMs;) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            quiet = vm.isScanning() || vm.isCleaning() ? 0 : quiet + 1;
        }
    }
    // Calling emplace on a hold that already exists destroys the old hold before making the new
    // one.
    void hold() { m_hold.emplace(m_pool); }
    void release() { m_hold.reset(); }
    // At the height the popover's scrolling column gives the view: all it asks for, once its work is in.
    QImage grab(const Palette& palette)
    {
        // Runs events first so a click's effects are in. While the pool is held, settling is
        // skipped, because the clean could not finish and settle would only run out its time
        // bound.
        QApplication::processEvents();
        if (!m_hold)
            settle();
        return grabWidget(*view, palette, 2, QSize(kPopoverPanelWidth, contentHeight(*view, kPopoverPanelWidth)));
    }
    // Linear search that returns the first row with that name, or null when none matches, as in an
    // empty home. Callers check for null.
    ModelRow* modelRow(const std::string& name) const
    {
        for (ModelRow* r : view->modelsTab().rows())
            if (r->model().name == name)
                return r;
        return nullptr;
    }
    CacheRow* cacheRow(const std::string& name) const
    {
        for (CacheRow* r : view->cachesTab().rows())
            if (r->item().name == name)
                return r;
        return nullptr;
    }

    std::unique_ptr<ModelInventoryView> view;

private:
    QTemporaryDir m_dir;
    std::string m_home;
    AssistanceTracker m_tracker;
    FakeClock m_clock;
    QThreadPool m_pool;
    std::optional<PoolHold> m_hold;
};

using Scene = std::function<QImage(StorageSample&, const Palette&)>;

// Captures the flag and scene by value. A scene that asks for files only gets them when the
// context's data kind is sample; otherwise it draws over an empty home.
void addScene(SnapshotRegistry& registry, const QString& name, bool filled, Scene scene)
{
    registry.add(QStringLiteral("storage-") + name, [filled, scene](const SnapshotContext& c) {
        StorageSample sample(filled && c.data.kind() == SampleData::Kind::sample, c.theme);
        return scene(sample, c.palette);
    });
}

QImage modelsFull(StorageSample& s, const Palette& p)
{
    // Selects the 70b row so a selection is drawn.
    if (ModelRow* row = s.modelRow("llama3.1:70b"))
        row->selectButton()->click();
    return s.grab(p);
}

QImage modelsConfirm(StorageSample& s, const Palette& p)
{
    // Opens the quick clean under the archive-candidates filter; the button may be absent, so it
    // is checked.
    s.view->viewModel().setActiveFilter(InventoryFilter::archiveCandidates);
    if (s.view->modelsTab().quickCleanButton())
        s.view->modelsTab().quickCleanButton()->click();
    return s.grab(p);
}

// A second tag of llama3.1:8b, over the same blob: deleting it frees nothing, and the confirmation says
// which model keeps the blob.
QImage modelsConfirmShared(StorageSample& s, const Palette& p)
{
    const std::string manifests = ".ollama/models/manifests/registry.ollama.ai/library/llama3.1/";
    std::error_code error;
    // The error_code overload keeps a failed copy, such as one into an empty home, from throwing.
    // A rescan and settle follow so the new tag's row exists before its button is clicked.
    std::filesystem::copy_file(s.path(manifests + "8b"), s.path(manifests + "latest"), error);
    s.view->viewModel().scan();
    s.settle();
    if (ModelRow* row = s.modelRow("llama3.1:latest"))
        row->deleteButton()->click();
    return s.grab(p);
}

QImage modelsDeleting(StorageSample& s, const Palette& p)
{
    if (ModelRow* row = s.modelRow("qwen2.5-coder:7b"))
        row->deleteButton()->click();
    // The pool is held before the tab's delete is pressed, so the deletion is still running when
    // grabbed. Afterwards it is released and settled so it finishes before the sample is torn
    // down.
    s.hold();
    if (PillButton* del = s.view->modelsTab().deleteButton())
        del->click();
    QImage image = s.grab(p);
    s.release();
    s.settle();
    return image;
}

QImage modelsPartialFailure(StorageSample& s, const Palette& p)
{
    const std::string gguf
        = ".lmstudio/models/lmstudio-community/Qwen2.5-7B-Instruct-GGUF/Qwen2.5-7B-Instruct-Q4_K_M.gguf";
    if (ModelRow* row = s.modelRow("llama3.1:8b"))
        row->selectButton()->click();
    // The LM Studio copy is picked out by its path rather than its name.
    for (ModelRow* row : s.view->modelsTab().rows()) {
        if (row->model().path == s.path(gguf))
            row->selectButton()->click();
    }
    // One of the two turns into a folder after the scan: the engine refuses it.
    if (std::filesystem::exists(s.path(gguf))) {
        // Replaced by a folder that has a subfolder, so the path is no longer a file.
        std::filesystem::remove(s.path(gguf));
        std::filesystem::create_directories(s.path(gguf + "/x"));
    }
    if (PillButton* clean = s.view->modelsTab().selectionCleanButton())
        clean->click();
    if (PillButton* del = s.view->modelsTab().deleteButton())
        del->click();
    s.settle();
    return s.grab(p);
}

// Shared by the full and empty cache scenes; they differ only in whether files are written.
QImage cachesTab(StorageSample& s, const Palette& p)
{
    s.view->setSelectedStorageTab(StorageTab::caches);
    return s.grab(p);
}

QImage cachesConfirm(StorageSample& s, const Palette& p)
{
    s.view->setSelectedStorageTab(StorageTab::caches);
    if (CacheRow* row = s.cacheRow("Hugging Face Hub"))
        row->purgeButton()->click();
    return s.grab(p);
}

QImage cachesDeleting(StorageSample& s, const Palette& p)
{
    s.view->setSelectedStorageTab(StorageTab::caches);
    // Same hold, grab, release and settle order as in the model deletion.
    s.hold();
    if (PillButton* clean = s.view->cachesTab().safeCleanButton())
        clean->click();
    QImage image = s.grab(p);
    s.release();
    s.settle();
    return image;
}

QImage cachesFailure(StorageSample& s, const Palette& p)
{
    s.view->setSelectedStorageTab(StorageTab::caches);
    // The npm cache is swapped for a link after the scan; its purge is refused.
    if (std::filesystem::exists(s.path(".npm/_cacache"))) {
        std::filesystem::rename(s.path(".npm/_cacache"), s.path("npm-elsewhere"));
        std::filesystem::create_directory_symlink(s.path("npm-elsewhere"), s.path(".npm/_cacache"));
    }
    if (CacheRow* row = s.cacheRow("npm Cache"))
        row->purgeButton()->click();
    s.settle();
    return s.grab(p);
}

// The banner of a safe clean that freed a little, could not clean one cache and left part of another
// (a mount point inside it, say).
QImage cachesSafeCleanFailure(StorageSample& s, const Palette& p)
{
    s.view->setSelectedStorageTab(StorageTab::caches);
    // A made-up result shown directly, with no engine run. 1288490188 is 1.2 × kGiB truncated, and
    // the uv cache is listed both as cleared and as incomplete.
    DeveloperCacheEngine::SafePurge purge;
    purge.reclaimedBytes = 1288490188;
    purge.clearedNames = {"Python pip Cache", "Python uv Cache"};
    purge.incompleteNames = {"Python uv Cache"};
    purge.incompleteReasons = {"left a mount point in place: wheels"};
    purge.failures = {{"npm Cache", "The cache folder is a link"}};
    s.view->showResult(StorageTexts::safeCachesPurged(purge));
    return s.grab(p);
}

// The banner of a safe clean that freed nothing: every cache left, each with why.
QImage cachesSafeCleanFreedNothing(StorageSample& s, const Palette& p)
{
    s.view->setSelectedStorageTab(StorageTab::caches);
    DeveloperCacheEngine::SafePurge purge;
    purge.incompleteNames = {"Python pip Cache", "npm Cache"};
    purge.incompleteReasons
        = {"cannot remove: http: Operation not permitted", "cannot remove: _cacache: Operation not permitted"};
    s.view->showResult(StorageTexts::safeCachesPurged(purge));
    return s.grab(p);
}

// The banner of a single purge that left part of the cache (a folder mounted inside it).
QImage cachesPartialPurge(StorageSample& s, const Palette& p)
{
    s.view->setSelectedStorageTab(StorageTab::caches);
    if (CacheRow* row = s.cacheRow("npm Cache")) {
        DeveloperCacheEngine::PurgeResult result;
        // 214748364 is 0.2 × kGiB truncated.
        result.freedBytes = 214748364;
        result.incomplete = "left a mount point in place: mounted";
        s.view->showResult(StorageTexts::cachePurged(row->item(), result, false));
    }
    return s.grab(p);
}

} // namespace

// Registers fourteen scenes. models-empty grabs the empty panel as built, and caches-full and
// caches-empty reuse cachesTab with a different flag.
void registerStorageSnapshots(SnapshotRegistry& registry)
{
    addScene(registry, QStringLiteral("models-full"), true, modelsFull);
    addScene(
        registry, QStringLiteral("models-empty"), false, [](StorageSample& s, const Palette& p) { return s.grab(p); });
    addScene(registry, QStringLiteral("models-confirm"), true, modelsConfirm);
    addScene(registry, QStringLiteral("models-confirm-shared"), true, modelsConfirmShared);
    addScene(registry, QStringLiteral("models-deleting"), true, modelsDeleting);
    addScene(registry, QStringLiteral("models-partial-failure"), true, modelsPartialFailure);
    addScene(registry, QStringLiteral("caches-full"), true, cachesTab);
    addScene(registry, QStringLiteral("caches-empty"), false, cachesTab);
    addScene(registry, QStringLiteral("caches-confirm"), true, cachesConfirm);
    addScene(registry, QStringLiteral("caches-deleting"), true, cachesDeleting);
    addScene(registry, QStringLiteral("caches-failure"), true, cachesFailure);
    addScene(registry, QStringLiteral("caches-safe-clean-failure"), true, cachesSafeCleanFailure);
    addScene(registry, QStringLiteral("caches-safe-clean-freed-nothing"), true, cachesSafeCleanFreedNothing);
    addScene(registry, QStringLiteral("caches-partial-purge"), true, cachesPartialPurge);
}
