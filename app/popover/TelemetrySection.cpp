/*
 * Shows a heading over three side-by-side blocks (CPU, RAM, AI VRAM), each with a caption, a
 * percentage value and a sparkline on a faintly tinted rounded backdrop. The constructor builds
 * the blocks through makeBlock, then refreshes their values and charts from the dashboard model
 * whenever its figures change. A theme change stores the new palette, recolours every block and
 * refreshes the values.
 */
#include "TelemetrySection.h"

#include "PopoverStyle.h"

#include "engines/DashboardViewModel.h"
#include "records/ThemeManager.h"
#include "ui/Fonts.h"
#include "ui/NumberText.h"
#include "ui/ShownRefresh.h"
#include "views/dashboard/SparklineView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The chart's faint rounded backdrop in its own colour.
class ChartFrame : public QWidget
{
public:
    using QWidget::QWidget;
    // Repaints at once so a new theme's tint shows without waiting for other changes.
    void setFill(const QColor& fill)
    {
        m_fill = fill;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(rect(), 3, 3);
        p.fillPath(path, m_fill);
    }

private:
    QColor m_fill;
};

} // namespace

TelemetrySection::TelemetrySection(DashboardViewModel& dashboardVM, ThemeManager& themes, QWidget* parent)
    : QWidget(parent)
    , m_dashboardVM(dashboardVM)
    , m_palette(Palette::forTheme(themes.currentTheme()))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_heading = PopoverStyle::label(tr("Real-time Telemetry"), Fonts::system(11, QFont::Bold), this);
    column->addWidget(m_heading);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    m_cpu = makeBlock(tr("CPU"));
    m_ram = makeBlock(tr("RAM"));
    m_ai = makeBlock(tr("AI VRAM"));
    // Each frame's parent is the block widget from makeBlock, so the whole block goes into the
    // row; stretch 1 gives all three an equal share of the width.
    for (const Block* b : {&m_cpu, &m_ram, &m_ai})
        row->addWidget(b->frame->parentWidget(), 1);
    column->addLayout(row);

    // figuresChanged only asks ShownRefresh for an update, and ShownRefresh is what runs refresh.
    auto* shown = new ShownRefresh(this, [this] { refresh(); });
    connect(&m_dashboardVM, &DashboardViewModel::figuresChanged, shown, &ShownRefresh::request);
    followThemeNow(themes, this, [this](const Palette& p) {
        m_palette = p;
        applyTheme();
        refresh();
    });
}

TelemetrySection::Block TelemetrySection::makeBlock(const QString& caption)
{
    auto* block = new QWidget(this);
    auto* stack = new QVBoxLayout(block);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(3);
    auto* captionRow = new QHBoxLayout;
    captionRow->setSpacing(4);
    Block b;
    b.caption = PopoverStyle::label(caption, Fonts::system(9, QFont::Bold), block);
    b.value = PopoverStyle::label(QString(), Fonts::system(9, QFont::DemiBold), block);
    captionRow->addWidget(b.caption);
    captionRow->addStretch(1);
    captionRow->addWidget(b.value);
    stack->addLayout(captionRow);
    auto* frame = new ChartFrame(block);
    frame->setFixedHeight(24);
    auto* inside = new QVBoxLayout(frame);
    inside->setContentsMargins(0, 0, 0, 0);
    // The chart starts with no data and an invalid colour; applyTheme and refresh fill both in.
    b.chart = new SparklineView({}, QColor(), frame);
    inside->addWidget(b.chart);
    stack->addWidget(frame);
    b.frame = frame;
    return b;
}

QString TelemetrySection::percentText(double percent)
{
    // When NumberText::whole yields no value, the dash stands in place of a percentage.
    const auto whole = NumberText::whole(percent);
    return whole ? QString::number(*whole) + QStringLiteral("%") : NumberText::dash;
}

QString TelemetrySection::cpuText() const
{
    return m_cpu.value->text();
}

QString TelemetrySection::ramText() const
{
    return m_ram.value->text();
}

QString TelemetrySection::aiText() const
{
    return m_ai.value->text();
}

void TelemetrySection::applyTheme()
{
    PopoverStyle::setLabelColor(m_heading, m_palette.secondaryText);
    // The colours follow the block order below: CPU orange, RAM blue, AI purple.
    const QColor colors[] = {m_palette.orange, m_palette.blue, m_palette.purple};
    int i = 0;
    for (const Block* b : {&m_cpu, &m_ram, &m_ai}) {
        PopoverStyle::setLabelColor(b->caption, m_palette.secondaryText);
        PopoverStyle::setLabelColor(b->value, m_palette.secondaryText);
        b->chart->setColor(colors[i]);
        // The cast holds because makeBlock always stores a ChartFrame in frame.
        static_cast<ChartFrame*>(b->frame)->setFill(withOpacity(colors[i], 0.04));
        ++i;
    }
}

void TelemetrySection::refresh()
{
    // The CPU label shows the dash when the measured figures have no CPU usage, but its chart is
    // still updated.
    m_cpu.value->setText(m_dashboardVM.measured().cpuUsage ? percentText(m_dashboardVM.cpuUsage()) : NumberText::dash);
    m_cpu.chart->setData(m_dashboardVM.measuredCpuHistory());
    m_ram.chart->setData(m_dashboardVM.memoryHistory());
    m_ai.chart->setData(m_dashboardVM.aiMemoryHistory());
    const auto& memory = m_dashboardVM.memoryState();
    // Without a memory state both labels go blank rather than showing the dash; the charts above
    // are updated anyway.
    if (!memory) {
        m_ram.value->clear();
        m_ai.value->clear();
        return;
    }
    const double total = memory->totalGB;
    // RAM counts system use plus AI models: with 32 GB total, 12 used and 4 in models, RAM is
    // 16*100/32 = 50 and AI is 4*100/32 = 12.5; a total of zero or less gives 0 to avoid dividing
    // by it.
    const double ram = total > 0 ? (memory->systemUsedGB + memory->aiModelsGB) * 100 / total : 0.0;
    const double ai = total > 0 ? memory->aiModelsGB * 100 / total : 0.0;
    m_ram.value->setText(percentText(ram));
    m_ai.value->setText(percentText(ai));
}
