/*
 * Builds the memory page as a scrolling column: three tiles for app, wired and compressed memory,
 * a pressure section with a bar and two captions, and kProcessRows process rows. refresh reads
 * memoryUse, memoryState and topMemoryProcesses from the view model and writes them into these
 * widgets. It runs at construction and then on figuresChanged through a ShownRefresh.
 * pressurePercent, memoryIntensive and memoryText are pure conversions that refresh uses. The
 * accessors at the end read back what is shown and skip hidden process rows.
 */
#include "MemoryTabView.h"

#include "PageStyle.h"
#include "ProcessRow.h"
#include "engines/DashboardViewModel.h"
#include "ui/CardPainter.h"
#include "ui/Fonts.h"
#include "ui/NumberText.h"
#include "ui/ShownRefresh.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using PageStyle::Tone;

// The 8-high pressure bar: a faint track and a fill of the pressure's share, red above 80 %.
class PressureBar : public QWidget
{
public:
    explicit PressureBar(QWidget* parent)
        : QWidget(parent)
    {
        setFixedHeight(8);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // Stores the raw percent and clamps only in fraction, so isRed compares the unclamped value.
    void setPercent(double percent)
    {
        m_percent = percent;
        update();
    }
    // Examples: 45 becomes 0.45, 130 becomes 1.0, and a negative value becomes 0.
    double fraction() const { return std::clamp(m_percent / 100.0, 0.0, 1.0); }
    // The test is strictly greater than 80: 80 stays green and 80.1 is red.
    bool isRed() const { return m_percent > 80; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Palette palette = Palette::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The track fills the whole rect. The fill is fraction times the width; for example, 45%
        // of 200 px is 90 px.
        CardPainter::paintRounded(p, rect(), 4, withOpacity(palette.text, 0.1));
        const double w = fraction() * width();
        // With no share to show, no fill is drawn at all, not even a sliver.
        if (w > 0)
            CardPainter::paintRounded(p, QRectF(0, 0, w, height()), 4, isRed() ? palette.red : palette.green);
    }

private:
    double m_percent = 0;
};

namespace {

// The title is a plain literal that is passed to tr when the tile is built; the tone colours the
// tile's value.
struct Tile
{
    const char* title;
    Tone tone;
};
// The order here sets the indexes 0, 1 and 2 that refresh writes to.
constexpr Tile kTiles[] = {{"App Memory", Tone::blue}, {"Wired", Tone::orange}, {"Compressed", Tone::purple}};

constexpr double kBytesPerGiB = 1024.0 * 1024.0 * 1024.0;

QString gigabytes(std::optional<std::uint64_t> bytes)
{
    // Bytes are divided by 2^30; for example 3221225472 becomes "3.00 GB". A missing value passes
    // false as the measured flag.
    return PageStyle::figure(bytes.has_value(), "%.2f GB", static_cast<double>(bytes.value_or(0)) / kBytesPerGiB);
}

} // namespace

MemoryTabView::MemoryTabView(DashboardViewModel& stats, QWidget* parent)
    : QWidget(parent)
    , m_stats(stats)
{
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    column->addWidget(new ToneLabel(tr("Memory Allocation Overview"), PageStyle::title2(), Tone::primary, content));

    // The builders set both the on-screen order and the member pointers, so they must run before
    // refresh touches those pointers.
    column->addLayout(buildTiles(content));
    column->addWidget(buildPressure(content));
    column->addWidget(buildProcesses(content));
    column->addStretch();
    PageStyle::scrollingPage(this, content);

    repaintOnThemeChange(this);
    auto* shown = new ShownRefresh(this, [this] { refresh(); });
    connect(&m_stats, &DashboardViewModel::figuresChanged, shown, &ShownRefresh::request);
    refresh();
}

QLayout* MemoryTabView::buildTiles(QWidget* content)
{
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(12);
    for (const Tile& tile : kTiles) {
        auto* card = PageStyle::panel(0.04, 10, content);
        auto* cardColumn = new QVBoxLayout(card);
        cardColumn->setContentsMargins(16, 16, 16, 16);
        cardColumn->setSpacing(8);
        cardColumn->addWidget(new ToneLabel(tr(tile.title), Fonts::system(10, QFont::Bold), Tone::secondary, card));
        // Each value starts as NumberText::dash and is appended to m_tiles in kTiles order.
        m_tiles << new ToneLabel(NumberText::dash, Fonts::system(18, QFont::Bold), tile.tone, card);
        cardColumn->addWidget(m_tiles.last());
        tiles->addWidget(card, 1);
    }
    return tiles;
}

QWidget* MemoryTabView::buildPressure(QWidget* content)
{
    QVBoxLayout* pressureColumn = nullptr;
    // sectionPanel hands back the column through its out-parameter, so pressureColumn is only
    // usable after this call.
    auto* section = PageStyle::sectionPanel(content, pressureColumn, 12, 10);
    pressureColumn->addWidget(new ToneLabel(tr("Memory Pressure"), PageStyle::headline(), Tone::primary, content));
    // The bar and captions sit in one body so refresh can hide them together while the section
    // title stays visible.
    m_pressureBody = new QWidget(content);
    auto* body = new QVBoxLayout(m_pressureBody);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(10);
    m_bar = new PressureBar(m_pressureBody);
    body->addWidget(m_bar);
    auto* captions = new QHBoxLayout;
    m_pressurePercent = new ToneLabel({}, PageStyle::caption(), Tone::secondary, m_pressureBody);
    m_pressureTotals = new ToneLabel({}, PageStyle::caption(), Tone::secondary, m_pressureBody);
    captions->addWidget(m_pressurePercent);
    captions->addStretch();
    captions->addWidget(m_pressureTotals);
    body->addLayout(captions);
    pressureColumn->addWidget(m_pressureBody);

    return section;
}

QWidget* MemoryTabView::buildProcesses(QWidget* content)
{
    QVBoxLayout* processColumn = nullptr;
    auto* section = PageStyle::sectionPanel(content, processColumn, 12, 12);
    processColumn->addWidget(
        new ToneLabel(tr("Memory Intensive Processes"), PageStyle::headline(), Tone::primary, content));
    // The rows are created once with empty name and value; refresh only shows, hides and updates
    // them.
    for (int i = 0; i < kProcessRows; ++i) {
        m_processes << new ProcessRow(
            QStringLiteral("memorychip"), {}, {}, {}, Palette::current().blue, false, {}, content);
        processColumn->addWidget(m_processes.last());
    }
    return section;
}

std::optional<double> MemoryTabView::pressurePercent(const SystemMemoryState& state)
{
    // The total is floored at 1 GB. For example, 6 used plus 2 for models out of 16 gives 50%, and
    // a total of 0 counts as 1, so 8 gives 800, which is capped to 100.
    const double total = std::max(state.totalGB, 1.0);
    const double percent = (state.systemUsedGB + state.aiModelsGB) / total * 100.0;
    // A NaN or infinite result gives nullopt instead of a number.
    if (!std::isfinite(percent))
        return std::nullopt;
    // The result is capped at 100 but not floored at 0.
    return std::min(percent, 100.0);
}

std::vector<RunningProcess> MemoryTabView::memoryIntensive(const std::vector<RunningProcess>& processes)
{
    std::vector<RunningProcess> sorted = processes;
    // The list is a copy, sorted by memoryMB from high to low. stable_sort keeps the model's order
    // among equal sizes, and the list is then cut to kProcessRows.
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const RunningProcess& a, const RunningProcess& b) { return a.memoryMB > b.memoryMB; });
    if (sorted.size() > kProcessRows)
        sorted.resize(kProcessRows);
    return sorted;
}

void MemoryTabView::refresh()
{
    const auto& state = m_stats.memoryState();
    // Pressure counts as measured only if there is a state and the model's measured memory flag is
    // also set.
    const bool measured = state.has_value() && m_stats.measured().memory;
    const auto& use = m_stats.memoryUse();
    // The tiles follow memoryUse whatever the measured flag says. compressedBytes is already
    // optional, so it is passed through as it is.
    m_tiles[0]->setText(gigabytes(use ? std::optional(use->programBytes) : std::nullopt));
    m_tiles[1]->setText(gigabytes(use ? std::optional(use->wiredBytes) : std::nullopt));
    m_tiles[2]->setText(gigabytes(use ? use->compressedBytes : std::nullopt));

    const auto pressure = measured ? pressurePercent(*state) : std::nullopt;
    // When not measured the body is hidden, and its widgets keep their last values.
    m_pressureBody->setVisible(measured);
    if (measured) {
        // A nullopt percent draws an empty bar and passes false to wholeFigure.
        m_bar->setPercent(pressure.value_or(0));
        m_pressurePercent->setText(
            PageStyle::wholeFigure(pressure.has_value(), pressure.value_or(0), QStringLiteral("%")));
        // The totals are not capped; for example "8.0 GB / 16.0 GB", and still the full numbers
        // when the percent is capped at 100.
        m_pressureTotals->setText(NumberText::numberText("%.1f GB", state->systemUsedGB + state->aiModelsGB)
            + QStringLiteral(" / ") + NumberText::numberText("%.1f GB", state->totalGB));
    }

    const auto processes = memoryIntensive(m_stats.topMemoryProcesses());
    // Rows past the end of the process list are hidden; with 3 processes, only the first 3 rows
    // show.
    for (int i = 0; i < kProcessRows; ++i) {
        const bool shown = i < static_cast<int>(processes.size());
        m_processes[i]->setVisible(shown);
        if (shown) {
            const RunningProcess& process = processes[static_cast<std::size_t>(i)];
            m_processes[i]->setProcess(QString::fromStdString(process.name), memoryText(process.memoryMB));
        }
    }
}

QString MemoryTabView::memoryText(std::int64_t megabytes)
{
    // Below 1024 MB the size shows as whole MB, with negatives shown as 0. From 1024 MB up it
    // shows in GB with one decimal: 1536 becomes "1.5 GB".
    if (megabytes < 1024)
        return QString::number(std::max<std::int64_t>(megabytes, 0)) + QStringLiteral(" MB");
    return NumberText::numberText("%.1f GB", static_cast<double>(megabytes) / 1024.0);
}

QStringList MemoryTabView::tileValues() const
{
    QStringList out;
    for (const ToneLabel* tile : m_tiles)
        out << tile->text();
    return out;
}

bool MemoryTabView::isPressureShown() const
{
    // isHidden answers correctly even before the page is on screen, where isVisible would report
    // false.
    return !m_pressureBody->isHidden();
}

double MemoryTabView::pressureFraction() const
{
    return m_bar->fraction();
}

QColor MemoryTabView::pressureColor() const
{
    const Palette palette = Palette::current();
    // The same 80% threshold as the paint, with the colour taken from the current palette.
    return m_bar->isRed() ? palette.red : palette.green;
}

QString MemoryTabView::pressureText() const
{
    return m_pressurePercent->text();
}

QString MemoryTabView::pressureTotalsText() const
{
    return m_pressureTotals->text();
}

QStringList MemoryTabView::processNames() const
{
    QStringList out;
    // Hidden rows are skipped so the names line up with the shown processes and with
    // processValues.
    for (const ProcessRow* row : m_processes)
        if (!row->isHidden())
            out << row->name();
    return out;
}

QStringList MemoryTabView::processValues() const
{
    QStringList out;
    for (const ProcessRow* row : m_processes)
        if (!row->isHidden())
            out << row->valueText();
    return out;
}
