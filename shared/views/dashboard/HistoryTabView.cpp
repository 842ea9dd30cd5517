/*
 * Builds the history page: a title and subtitle, a "Right Now" row with the clock time and CPU
 * load, and an export button with a status line under it. refresh rereads the time from the
 * injected clock and the CPU figure from the view model; it runs once at construction and then
 * through a ShownRefresh whenever the model reports changed figures. Export runs in three steps:
 * exportReport asks the dialogs service for a save path, writeReport has the model write the CSV
 * and reports the outcome in the status line, and reveal asks the desktop to show the written
 * file. The desktop, clock and dialogs are injectable, with the system ones as defaults, and the
 * text accessors read back what the labels show.
 */
#include "HistoryTabView.h"

#include "PageStyle.h"
#include "core/HomeRelativePath.h"
#include "engines/DashboardViewModel.h"
#include "records/ThemeManager.h"
#include "ui/Clock.h"
#include "ui/Desktop.h"
#include "ui/Dialogs.h"
#include "ui/Fonts.h"
#include "ui/ShownRefresh.h"
#include "ui/SymbolIcon.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

using PageStyle::Tone;

namespace {

// Sets the button's icon and style sheet from a palette. It runs once at construction and again on
// every theme change through followTheme, so the fill and focus border follow the theme.
void styleExportButton(QPushButton* button, const Palette& palette)
{
    // Text fixed to white stays white here: it sits on the blue fill in every theme.
    button->setIcon(QIcon(SymbolIcon::pixmap(QStringLiteral("square.and.arrow.up"), 14, Qt::white, 2.0)));
    // %1 is the palette blue used as the fill. %2 is the text colour at 80% opacity, written as
    // #AARRGGBB so the focus border keeps its alpha.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
                                         " padding: 8px 14px; }"
                                         "QPushButton:focus { border: 1px solid %2; }")
                              .arg(palette.blue.name(), withOpacity(palette.text, 0.8).name(QColor::HexArgb)));
}

} // namespace

// Both shorter constructors fill in the system services and delegate to the full constructor,
// which does all the work.
HistoryTabView::HistoryTabView(DashboardViewModel& stats, QWidget* parent)
    : HistoryTabView(stats, Desktop::system(), Clock::system(), Dialogs::system(), parent)
{
}

HistoryTabView::HistoryTabView(DashboardViewModel& stats, Desktop& desktop, Clock& clock, QWidget* parent)
    : HistoryTabView(stats, desktop, clock, Dialogs::system(), parent)
{
}

HistoryTabView::HistoryTabView(
    DashboardViewModel& stats, Desktop& desktop, Clock& clock, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent)
    , m_stats(stats)
    , m_desktop(desktop)
    , m_clock(clock)
    , m_dialogs(dialogs)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    column->addWidget(new ToneLabel(tr("System History & DVR"), PageStyle::title2(), Tone::primary, this));
    // The page shows the moment now; the report holds the recent CPU load, not the processes.
    m_subtitle = new ToneLabel(tr("See the time and CPU load right now, and export the recent CPU history as CSV."),
        PageStyle::subheadline(), Tone::secondary, this);
    m_subtitle->setWordWrap(true);
    column->addWidget(m_subtitle);

    auto* machine = new QVBoxLayout;
    machine->setSpacing(10);
    machine->addWidget(new ToneLabel(tr("Right Now"), PageStyle::headline(), Tone::primary, this));
    auto* row = PageStyle::panel(0.05, 8, this);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(16, 12, 16, 12);
    // The time and CPU labels start empty; the refresh call at the end of the constructor fills
    // them before it returns.
    m_time = new ToneLabel({}, PageStyle::body(), Tone::primary, row);
    m_cpu = new ToneLabel({}, PageStyle::body(), Tone::primary, row);
    rowLayout->addWidget(m_time);
    rowLayout->addStretch();
    rowLayout->addWidget(m_cpu);
    machine->addWidget(row);
    column->addLayout(machine);

    m_export = new QPushButton(tr("Export CSV Report"), this);
    m_export->setFont(Fonts::system(12, QFont::Bold));
    m_export->setCursor(Qt::PointingHandCursor);
    m_export->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    styleExportButton(m_export, Palette::current());
    connect(m_export, &QPushButton::clicked, this, &HistoryTabView::exportReport);
    column->addWidget(m_export, 0, Qt::AlignLeft);
    // The status line stays hidden until the first export attempt. It is selectable so the saved
    // path can be copied.
    m_status = new ToneLabel({}, PageStyle::subheadline(), Tone::secondary, this);
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_status->hide();
    column->addWidget(m_status);
    column->addStretch();

    followTheme(ThemeManager::shared(), this, [this](const Palette& palette) { styleExportButton(m_export, palette); });
    // Model changes go to the ShownRefresh's request rather than straight to refresh; the direct
    // refresh call below fills the labels at once.
    auto* shown = new ShownRefresh(this, [this] { refresh(); });
    connect(&m_stats, &DashboardViewModel::figuresChanged, shown, &ShownRefresh::request);
    refresh();
}

void HistoryTabView::refresh()
{
    m_time->setText(QLocale().toString(m_clock.now().time(), QLocale::ShortFormat));
    // The model's measured flag is passed to PageStyle::figure along with the value; for example
    // 37.26 formats as "37.3%".
    m_cpu->setText(tr("CPU: ") + PageStyle::figure(m_stats.measured().cpuUsage, "%.1f%%", m_stats.cpuUsage()));
}

void HistoryTabView::setExporting(bool exporting)
{
    // The flag and the button text change together. m_isExporting is the guard that exportReport
    // checks.
    m_isExporting = exporting;
    m_export->setText(exporting ? tr("Exporting...") : tr("Export CSV Report"));
}

void HistoryTabView::exportReport()
{
    // A second click while the save dialog is still open is ignored.
    if (m_isExporting)
        return;
    setExporting(true);
    // The suggested path joins the export folder with the model's history file name for the
    // current date.
    const QString suggested = QDir(exportFolder()).filePath(DashboardViewModel::historyFileName(Date::now()));
    // The dialog may answer after this view has been destroyed. The QPointer is null then, and the
    // callback returns without touching the view.
    QPointer<HistoryTabView> self(this);
    m_dialogs.chooseSaveFile(this, tr("Export CSV Report"), suggested, [self](const QString& path) {
        if (!self)
            return;
        // An empty path means the dialog was cancelled: nothing is written, but the button is
        // still reset.
        if (!path.isEmpty())
            self->writeReport(path);
        // The reset comes after writeReport, so the guard holds for the whole write.
        self->setExporting(false);
    });
}

void HistoryTabView::writeReport(const QString& path)
{
    const QString shown = homeRelativePath(path);
    // On success the returned value holds the file that was written, and reveal is given that file
    // rather than the requested path.
    if (const auto written = m_stats.exportHistoryToCSV(path)) {
        m_status->setText(tr("Saved to %1").arg(shown));
        m_status->setTone(Tone::secondary);
        reveal(*written, shown);
    } else {
        m_status->setText(tr("Could not save the report to %1.").arg(shown));
        // A failure turns the status line red. A later success sets it back to secondary.
        m_status->setTone(Tone::red);
    }
    m_status->show();
}

void HistoryTabView::reveal(const QString& file, const QString& shown)
{
    // The file manager may take seconds to answer, or never: the GUI thread does not wait for it.
    const int report = ++m_reports;
    m_desktop.revealFile(file, this, [this, report, shown](bool revealed) {
        // A later report says where it went instead.
        if (revealed || report != m_reports)
            return;
        m_status->setText(tr("Saved to %1. No file manager answered, so it is not shown.").arg(shown));
    });
}

QString HistoryTabView::exportFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Uses the Documents location only if it is non-empty and an existing directory; otherwise it
    // falls back to the home directory.
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

QString HistoryTabView::statusText() const
{
    // While the status line is hidden this reads as empty, whatever text the label still holds.
    return m_status->isHidden() ? QString() : m_status->text();
}

QString HistoryTabView::subtitleText() const
{
    return m_subtitle->text();
}

QString HistoryTabView::timeText() const
{
    return m_time->text();
}

QString HistoryTabView::cpuText() const
{
    return m_cpu->text();
}
