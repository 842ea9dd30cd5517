/*
 * Resolves a fixed table of known cache folders against storage roots, measures each one by
 * descriptor and empties a chosen one without removing the folder itself. `targetPath` and
 * `baseFolder` turn a target into a normalized path. `scan` opens each such path through
 * ContainedPath and keeps the folders that pass the listing threshold. `purge` acts only on a path
 * equal to one of those resolved targets, then checks it against the home folder, links and folder
 * type before removing its children. The public methods hold the mutex and resolve the roots once
 * per call before handing off to the private `scan` and `purge`.
 */
#include "DeveloperCacheEngine.h"

#include "platform/fs/ContainedPath.h"
#include "platform/fs/TreeRemover.h"
#include "platform/fs/TreeSizer.h"
#include "platform/io/UniqueFd.h"
#include "platform/text/NamesList.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

using platform::ContainedPath;
using platform::namesList;
using platform::UniqueFd;

namespace {

std::string clean(const std::string& path)
{
    // When normalization yields nothing, the raw path is used as given.
    return ContainedPath::normalize(path).value_or(path);
}

std::string parentOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    // A slash at index 0 and a path with no slash both give "/"; for example "/cache" gives "/"
    // and "/a/b" gives "/a".
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

// Opens a target without following a link below its configured base folder (the base itself,
// such as a cache folder moved to another disk, may be a link).
ContainedPath openTarget(const std::string& path, const std::string& base)
{
    // A target that is its own base, such as the hub with an empty relative path, is opened from
    // its parent so that the target stays a component below the base. For example, base "/h/hub"
    // with path "/h/hub" opens from "/h".
    return ContainedPath::open(base == path ? parentOf(path) : base, path);
}

std::string baseFolder(DeveloperCacheEngine::Base base, const StorageRoots& roots)
{
    switch (base) {
    case DeveloperCacheEngine::Base::home:
        return clean(roots.home);
    case DeveloperCacheEngine::Base::cacheHome:
        return clean(roots.cacheHome);
    case DeveloperCacheEngine::Base::huggingFaceHub:
        // The hub case breaks out so that the function returns on every path, including a value
        // outside the listed cases.
        break;
    }
    return clean(roots.huggingFaceHub);
}

DeveloperCacheEngine::PurgeResult refusal(std::string message)
{
    // A refusal carries only the message: freedBytes stays 0 and ok() is false.
    DeveloperCacheEngine::PurgeResult result;
    result.error = std::move(message);
    return result;
}

std::int64_t regularFileBytes(int dirFd)
{
    const auto size = platform::TreeSizer().measure(dirFd);
    // A failed measurement counts as 0, which scan treats as below the threshold and purge treats
    // as empty.
    return size ? size->bytes : 0;
}

} // namespace

const std::vector<DeveloperCacheEngine::KnownTarget>& DeveloperCacheEngine::defaultTargets()
{
    // Built once on first use. This order is the scan order and breaks ties in scan's stable sort.
    // The hub is the only confirmRequired entry, so purgeAllSafeCaches never empties it.
    static const std::vector<KnownTarget> targets {
        {"Xcode DerivedData", DeveloperCacheCategory::xcodeDerivedData, "Library/Developer/Xcode/DerivedData",
            CacheSafetyTier::safeToPurge,
            "Intermediate build products, module caches, and index files. Rebuilding regenerates them safely.",
            Base::home},
        {"npm Cache", DeveloperCacheCategory::npmCache, ".npm/_cacache", CacheSafetyTier::safeToPurge,
            "Cached Node.js package tarballs and index data.", Base::home},
        {"Python uv Cache", DeveloperCacheCategory::uvCache, "uv", CacheSafetyTier::safeToPurge,
            "Pre-built Python wheels and downloaded toolchains.", Base::cacheHome},
        {"Python pip Cache", DeveloperCacheCategory::pipCache, "pip", CacheSafetyTier::safeToPurge,
            "Cached wheels and download artifacts from PyPI.", Base::cacheHome},
        {"Swift Package Manager", DeveloperCacheCategory::swiftPMCache, "org.swift.swiftpm",
            CacheSafetyTier::safeToPurge, "Cloned package repositories and SPM manifests.", Base::cacheHome},
        {"Hugging Face Hub", DeveloperCacheCategory::huggingFaceHub, "", CacheSafetyTier::confirmRequired,
            "Raw FP16/BF16 checkpoints and model weights.", Base::huggingFaceHub},
    };
    return targets;
}

std::string DeveloperCacheEngine::targetPath(const KnownTarget& target, const StorageRoots& roots)
{
    const std::string base = baseFolder(target.base, roots);
    if (target.relativePath.empty())
        return base;
    // The joined path is normalized so that it compares equal to the normalized path purge looks
    // up. For example, cacheHome "/u/.cache" with "pip" gives "/u/.cache/pip".
    return clean(base + "/" + target.relativePath);
}

DeveloperCacheEngine::DeveloperCacheEngine() = default;

DeveloperCacheEngine::DeveloperCacheEngine(StorageRoots roots)
    : m_roots(std::move(roots))
{
}

StorageRoots DeveloperCacheEngine::roots() const
{
    // Explicit roots win; otherwise the environment is read again at every call.
    return m_roots ? *m_roots : StorageRoots::fromEnvironment();
}

std::vector<DeveloperCacheItem> DeveloperCacheEngine::scan(const StorageRoots& where) const
{
    std::vector<DeveloperCacheItem> items;
    for (const auto& target : defaultTargets()) {
        const std::string path = targetPath(target, where);
        const ContainedPath entry = openTarget(path, baseFolder(target.base, where));
        // A target that is missing, not a folder or cannot be opened is skipped without any error
        // being reported.
        if (!entry.isDirectory())
            continue;
        const UniqueFd folder = entry.openDirectory();
        if (!folder)
            continue;
        const std::int64_t bytes = regularFileBytes(folder.get());
        // Only folders over 1 MiB are listed; exactly 1048576 bytes is left out.
        if (bytes <= kListingThresholdBytes)
            continue;
        items.push_back({target.name, target.category, path, bytes, target.safetyTier, target.details});
    }
    // Largest first; a stable sort keeps the defaultTargets order among equal sizes.
    std::stable_sort(
        items.begin(), items.end(), [](const auto& a, const auto& b) { return a.sizeBytes > b.sizeBytes; });
    return items;
}

std::vector<DeveloperCacheItem> DeveloperCacheEngine::scanCaches()
{
    // Every public operation takes this mutex, so scan and purge always run with it held.
    std::lock_guard lock(m_mutex);
    return scan(roots());
}

std::int64_t DeveloperCacheEngine::calculateDirectorySize(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    // Unlike scan, this measures any path by name, with no check against a base folder.
    const auto size = platform::TreeSizer().measure(path);
    return size ? size->bytes : 0;
}

DeveloperCacheEngine::PurgeResult DeveloperCacheEngine::purge(const std::string& path, const StorageRoots& where) const
{
    // If normalization fails, wanted is empty, no target matches and the path is refused.
    const auto wanted = ContainedPath::normalize(path);
    const KnownTarget* known = nullptr;
    // The loop does not stop at a match, so if two targets resolve to the same path, the later one
    // decides the base used below.
    for (const auto& target : defaultTargets()) {
        if (wanted && targetPath(target, where) == *wanted)
            known = &target;
    }
    if (!known)
        return refusal("Not a known cache folder: " + path);

    const std::string home = clean(where.home);
    // Refused before anything is opened; a root such as cacheHome or the hub may be configured as
    // the home folder or a folder that holds it.
    if (*wanted == home || ContainedPath::isBelow(home, *wanted) || *wanted == "/")
        return refusal("Refusing to empty the home folder or a folder that holds it: " + path);

    const ContainedPath entry = openTarget(*wanted, baseFolder(known->base, where));
    // A missing folder succeeds and frees 0. A link on the way below the base gets its own
    // refusal, and any other failure status is reported as unreachable.
    switch (entry.status()) {
    case ContainedPath::Status::missing:
        return {};
    case ContainedPath::Status::throughLink:
        return refusal("The cache folder lies behind a link: " + path);
    case ContainedPath::Status::ok:
        break;
    default:
        return refusal("The cache folder cannot be reached: " + path);
    }
    // Even when the route to it is clean, the folder itself being a link, or not being a folder,
    // is refused.
    if (entry.isSymlink())
        return refusal("The cache folder is a link: " + path);
    if (!entry.isDirectory())
        return refusal("The cache path is not a folder: " + path);
    struct stat homeInfo
    {
    };
    // Comparing device and inode catches the home folder reached under another spelling. If home
    // cannot be stat'ed, this check is skipped.
    if (::stat(home.c_str(), &homeInfo) == 0 && homeInfo.st_dev == entry.info().st_dev
        && homeInfo.st_ino == entry.info().st_ino)
        return refusal("Refusing to empty the home folder: " + path);

    const UniqueFd folder = entry.openDirectory();
    if (!folder)
        return refusal("The cache folder cannot be listed: " + path + ": " + std::strerror(errno));
    // A folder with no regular-file bytes, or one that cannot be measured, is left untouched and
    // frees 0 without error.
    if (regularFileBytes(folder.get()) <= 0)
        return {};
    // Only the children are removed, through the open descriptor, so the folder itself stays.
    const platform::RemovalReport report = platform::TreeRemover().removeChildren(folder.get());
    if (!report.listed)
        return refusal("The cache folder cannot be listed: " + path);
    DeveloperCacheEngine::PurgeResult result;
    result.freedBytes = report.freedBytes;
    // A partial removal still reports what it freed, together with the remover's reason.
    if (!report.complete)
        result.incomplete = report.problem;
    return result;
}

DeveloperCacheEngine::PurgeResult DeveloperCacheEngine::purgeCache(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    auto result = purge(path, roots());
    // Counted even when the purge was refused or freed nothing.
    ++m_changes;
    return result;
}

DeveloperCacheEngine::SafePurge DeveloperCacheEngine::purgeAllSafeCaches()
{
    std::lock_guard lock(m_mutex);
    const StorageRoots where = roots();
    SafePurge result;
    // Only folders the scan lists are considered, so a safe cache at or below 1 MiB is neither
    // purged nor reported.
    for (const auto& item : scan(where)) {
        if (item.safetyTier != CacheSafetyTier::safeToPurge)
            continue;
        const PurgeResult purged = purge(item.path, where);
        // An incomplete purge is recorded before the ok check. It adds its bytes but never a
        // cleared name, and a whole purge that freed 0 adds no name either.
        if (purged.incomplete) {
            result.incompleteNames.push_back(item.name);
            result.incompleteReasons.push_back(*purged.incomplete);
        }
        if (!purged.ok()) {
            result.failures.emplace_back(item.name, *purged.error);
            continue;
        }
        result.reclaimedBytes += purged.freedBytes;
        if (purged.freedBytes >= 1 && !purged.incomplete)
            result.clearedNames.push_back(item.name);
    }
    ++m_changes;
    return result;
}

std::vector<std::string> DeveloperCacheEngine::SafePurge::incompleteWithReasons() const
{
    std::vector<std::string> named;
    // Names and reasons are paired by index; a name with no matching reason is shown bare.
    for (std::size_t i = 0; i < incompleteNames.size(); ++i)
        named.push_back(
            incompleteNames[i] + (i < incompleteReasons.size() ? " (" + incompleteReasons[i] + ")" : std::string()));
    return named;
}

std::string DeveloperCacheEngine::SafePurge::clearedDetail() const
{
    // When nothing was emptied whole but some caches were emptied in part, the partial list stands
    // alone.
    if (clearedNames.empty() && !incompleteNames.empty())
        return "Partly cleared " + namesList(incompleteNames);
    std::string detail = "Cleared " + namesList(clearedNames);
    if (!incompleteNames.empty())
        detail += "; partly left: " + namesList(incompleteNames);
    return detail;
}
