/*
 * Builds the user-facing strings for the storage views: tab labels, header totals, result messages
 * after deleting models or purging caches, confirmation questions, kept-file notes and relative
 * dates. Every phrase is translated under the ModelInventoryView context. Sizes go through
 * gigabyteSizeText, and name lists go through namesList with at most three names. A StorageMessage
 * pairs the main text with a failure suffix and a succeeded flag.
 */
#include "StorageTexts.h"

#include "storage/ModelInventoryViewModel.h"

#include "core/NumberFormat.h"
#include "core/Units.h"

#include "platform/text/NamesList.h"

#include <QCoreApplication>

#include <cmath>

namespace StorageTexts {

namespace {

QString tr(const char* text)
{
    // Looks every string up under the ModelInventoryView context rather than a context of its own.
    return QCoreApplication::translate("ModelInventoryView", text);
}

// A size with its unit, in megabytes or less where a gigabyte figure would read "0.0".
QString size(double gigabytes, SizeUnit unit = SizeUnit::spaced)
{
    return QString::fromStdString(gigabyteSizeText(gigabytes, unit));
}

// The limit passed to each namesList call in this file.
constexpr std::size_t kNamesShown = 3;

} // namespace

QString modelsTabLabel(double totalStorageGB)
{
    // The letter unit keeps the tab label short, unlike the spaced default used elsewhere.
    return tr("AI Models (") + size(totalStorageGB, SizeUnit::letter) + QStringLiteral(")");
}

QString cachesTabLabel(double totalDeveloperCachesGB)
{
    return tr("Dev Caches (") + size(totalDeveloperCachesGB, SizeUnit::letter) + QStringLiteral(")");
}

QString headerTotal(double totalGB)
{
    // A total of zero or below gives an empty string, so the header shows no figure.
    return totalGB > 0 ? QStringLiteral("(") + size(totalGB) + QStringLiteral(")") : QString();
}

StorageMessage modelsDeleted(const ModelDeletionResult& result)
{
    StorageMessage m;
    m.text = tr("Freed ") + size(result.totalReclaimedGB()) + QStringLiteral(" (")
        + QString::number(result.deletedCount) + (result.deletedCount == 1 ? tr(" model") : tr(" models"))
        + tr(" deleted)");
    // Failures do not replace the freed text; they are added as a suffix and mark the message as
    // not succeeded.
    if (!result.failedModelNames.empty()) {
        m.failure = QStringLiteral(" — ") + QString::number(result.failedModelNames.size()) + tr(" failed: ")
            + QString::fromStdString(platform::namesList(result.failedModelNames, kNamesShown));
        m.succeeded = false;
    }
    return m;
}

StorageMessage safeCachesPurged(const DeveloperCacheEngine::SafePurge& purge)
{
    StorageMessage m;
    // A clean that freed nothing cleaned nothing in part either: it names what it left, and why.
    const bool freedNothing = purge.reclaimedBytes <= 0 && !purge.complete();
    m.text = freedNothing ? tr("Nothing freed in developer caches")
                          : tr("Freed ") + size(gigabytes(purge.reclaimedBytes)) + tr(" in developer caches");
    std::vector<std::string> failed;
    // Only the names of failures are listed here; their reasons are dropped.
    for (const auto& [name, why] : purge.failures)
        failed.push_back(name);
    if (!failed.empty())
        m.failure += tr(" — could not clean ") + QString::fromStdString(platform::namesList(failed, kNamesShown));
    if (!purge.incompleteNames.empty()) {
        // When nothing was freed, the names come with their reasons; otherwise only the names are
        // listed, under "partly left".
        m.failure += freedNothing
            ? tr(" — left: ") + QString::fromStdString(platform::namesList(purge.incompleteWithReasons(), kNamesShown))
            : tr(" — partly left: ") + QString::fromStdString(platform::namesList(purge.incompleteNames, kNamesShown));
    }
    // Success means neither kind of suffix was added.
    m.succeeded = m.failure.isEmpty();
    return m;
}

StorageMessage cachePurged(
    const DeveloperCacheItem& item, const DeveloperCacheEngine::PurgeResult& result, bool confirmed)
{
    const QString name = QString::fromStdString(item.name);
    // On failure the message is the name plus the error text, marked as failed.
    if (!result.ok())
        return {tr("Could not purge ") + name, QStringLiteral(": ") + QString::fromStdString(*result.error), false};
    const QString freed = size(gigabytes(result.freedBytes));
    // A purge that left part of the folder says so, and what stayed.
    const QString verb = result.incomplete ? tr("Partly purged ") : tr("Purged ");
    const QString left
        = result.incomplete ? QStringLiteral(" — ") + QString::fromStdString(*result.incomplete) : QString();
    // The two forms differ only in wording, "Purged X (1.2 GB freed)" against "Purged X (Freed 1.2
    // GB)"; each succeeds only if nothing was left.
    if (confirmed)
        return {verb + name + QStringLiteral(" (") + freed + tr(" freed)"), left, left.isEmpty()};
    return {verb + name + tr(" (Freed ") + freed + QStringLiteral(")"), left, left.isEmpty()};
}

QString deletionQuestion(const std::vector<InventoryModel>& models, const StorageFootprint::Reclaim& reclaim)
{
    // everythingGoes() chooses between the wording for all weights and blobs and the wording for
    // unshared files only.
    return tr("Permanently delete ") + QString::number(models.size()) + tr(" model(s) (")
        + size(gigabytes(reclaim.bytes))
        + (reclaim.everythingGoes() ? tr(")? Model weight files and cached blobs will be removed from this computer.")
                                    : tr(")? Model files that nothing else uses will be removed from this computer."));
}

QString keptFiles(const StorageFootprint::Reclaim& reclaim)
{
    const auto counted = [&](std::int64_t count) {
        // onlyBlobs switches the noun, and a count of 1 takes the singular: 1 gives "1 blob", 2
        // gives "2 files".
        const char* noun = reclaim.onlyBlobs ? (count == 1 ? " blob" : " blobs") : (count == 1 ? " file" : " files");
        return QString::number(count) + tr(noun);
    };
    const auto kept = [&](std::int64_t count, std::int64_t bytes) {
        return counted(count) + QStringLiteral(" (") + size(gigabytes(bytes))
            + (count == 1 ? tr(") is kept: ") : tr(") are kept: "));
    };
    QStringList lines;
    if (reclaim.keptFiles > 0) {
        const bool one = reclaim.keptFiles == 1;
        // For example: "2 files (1.5 GB) are kept: A, B still use them."
        lines << kept(reclaim.keptFiles, reclaim.keptBytes)
                + QString::fromStdString(platform::namesList(reclaim.keptFor, kNamesShown))
                + (reclaim.keptFor.size() == 1 ? tr(" still uses ") : tr(" still use "))
                + (one ? tr("it.") : tr("them."));
    }
    if (reclaim.heldFiles > 0)
        lines << kept(reclaim.heldFiles, reclaim.heldBytes)
                + (reclaim.heldFiles == 1 ? tr("it may still be in use elsewhere on disk.")
                                          : tr("they may still be in use elsewhere on disk."));
    // Its name goes with the model; only its bytes stay, through a link that is no model's.
    if (reclaim.linkedFiles > 0) {
        const bool one = reclaim.linkedFiles == 1;
        // Linked files are counted as removed, yet their bytes are reported as staying.
        lines << counted(reclaim.linkedFiles) + (one ? tr(" is removed, but its ") : tr(" are removed, but their "))
                + size(gigabytes(reclaim.linkedBytes)) + tr(" stay on disk through ")
                + (one ? tr("another link.") : tr("other links."));
    }
    // Each category is one line; with all counts at zero the result is an empty string.
    return lines.join(QLatin1Char('\n'));
}

QString deletionNames(const std::vector<InventoryModel>& models)
{
    std::vector<std::string> names;
    for (const auto& m : models)
        names.push_back(m.name);
    return QString::fromStdString(platform::namesList(names, kNamesShown));
}

QString purgeQuestion(const DeveloperCacheItem& item, int modelsInside)
{
    QString text = tr("Purge ") + QString::fromStdString(item.name) + QStringLiteral(" (")
        + QString::fromStdString(item.formattedSize()) + QStringLiteral(")? ") + QString::fromStdString(item.details);
    // The model count is added only for the hugging face hub category.
    if (item.category == DeveloperCacheCategory::huggingFaceHub)
        text += tr(" It holds ") + QString::number(modelsInside) + (modelsInside == 1 ? tr(" model.") : tr(" models."));
    return text;
}

QString relativeDate(Date date, Date now)
{
    // A positive interval means the date is in the past and reads "ago"; a negative one reads "in
    // …".
    const double seconds = now.timeIntervalSince(date);
    const double span = std::fabs(seconds);
    struct Unit
    {
        double seconds;
        const char* one;
        const char* many;
    };
    static const Unit units[] = {
        {365 * 86400.0, "yr.", "yr."},
        {30 * 86400.0, "mo.", "mo."},
        {7 * 86400.0, "wk.", "wk."},
        {86400.0, "day", "days"},
        {3600.0, "hr.", "hr."},
        {60.0, "min.", "min."},
        {1.0, "sec.", "sec."},
    };
    // An infinite or NaN interval gives a dash.
    if (!std::isfinite(span))
        return QStringLiteral("—");
    // Takes the largest unit with a whole count of at least 1. A month is 30 days, so 364 days
    // reads "12 mo. ago" and 90000 seconds reads "1 day ago".
    for (const Unit& u : units) {
        const auto count = static_cast<long long>(span / u.seconds);
        // The seconds unit is never skipped, so a span under a second reads "0 sec."
        if (count < 1 && u.seconds > 1)
            continue;
        const QString amount = QString::number(count) + QLatin1Char(' ') + tr(count == 1 ? u.one : u.many);
        return seconds >= 0 ? amount + tr(" ago") : tr("in ") + amount;
    }
    // Not reached for a finite span, since the seconds unit always returns.
    return {};
}

} // namespace StorageTexts
