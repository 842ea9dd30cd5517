/*
 * Builds a scrolling page that shows a machine's fixed facts and its live measured figures as
 * labelled rows in six blocks, under a header card with the name, an identifier badge, the CPU
 * brand, the OS version and a copy button. build() creates each value label once and files it in
 * m_rows under its translated row title. showFacts() fills the fact rows from MachineFactsModel
 * each time factsChanged fires. refresh() fills the measured rows from DashboardViewModel, with
 * figuresChanged routed through a ShownRefresh. setRow finds a row by the same tr() text, so a
 * title in buildBlocks and the text passed to setRow must match exactly.
 */
#include "SystemInfoView.h"

#include "MachineDescription.h"
#include "PageStyle.h"
#include "engines/DashboardViewModel.h"
#include "engines/MachineFactsModel.h"
#include "ui/CardPainter.h"
#include "ui/Clock.h"
#include "ui/CopyButton.h"
#include "ui/Desktop.h"
#include "ui/ElidedLabel.h"
#include "ui/Fonts.h"
#include "ui/NumberText.h"
#include "ui/ShownRefresh.h"
#include "ui/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

using PageStyle::Tone;
namespace md = MachineDescription;

namespace {

// Binary gigabyte: 17179869184 memory bytes divide to exactly 16.0, shown as "16 GB".
constexpr double kBytesPerGiB = 1024.0 * 1024.0 * 1024.0;

// The 72 x 72 tile behind the machine symbol, both in the theme's accent.
class MachineTile : public QWidget
{
public:
    explicit MachineTile(QWidget* parent)
        : QWidget(parent)
    {
        // The gradient fill below runs from (18, 18) to (54, 54), which is the middle 36 x 36 of
        // this 72 x 72 square, the same size the symbol is painted at.
        setFixedSize(72, 72);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Palette palette = Palette::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Diagonal wash from top-left to bottom-right, fading the accent from 18 % to 4 % opacity.
        QLinearGradient back(rect().topLeft(), rect().bottomRight());
        back.setColorAt(0, withOpacity(palette.accent, 0.18));
        back.setColorAt(1, withOpacity(palette.accent, 0.04));
        p.setPen(Qt::NoPen);
        p.setBrush(back);
        p.drawRoundedRect(QRectF(rect()), 16, 16);

        // The symbol drawn opaque, then coloured with the accent gradient through its own shape.
        const qreal dpr = devicePixelRatioF();
        // The image is sized in device pixels so the glyph keeps its detail at high density: at a
        // ratio of 2 it is 144 x 144, drawn back into the 72 x 72 logical rect.
        QImage glyph(size() * dpr, QImage::Format_ARGB32_Premultiplied);
        glyph.setDevicePixelRatio(dpr);
        glyph.fill(Qt::transparent);
        {
            QPainter g(&glyph);
            g.setRenderHint(QPainter::Antialiasing);
            SymbolIcon::paint(g, QRectF(rect()), QStringLiteral("macbook"), Qt::white, 36);
            // SourceIn keeps the destination's alpha, so the gradient lands only where the white
            // symbol already covers; the white sets the shape, never the colour.
            g.setCompositionMode(QPainter::CompositionMode_SourceIn);
            QLinearGradient fill(QPointF(18, 18), QPointF(54, 54));
            fill.setColorAt(0, palette.accent);
            fill.setColorAt(1, palette.secondaryAccent);
            g.fillRect(QRectF(rect()), fill);
        }
        // Painter g is destroyed at the closing brace above, so its painting on the image is
        // finished before the image is drawn.
        p.drawImage(QRectF(rect()), glyph);
    }
};

// A block's look: faint fill with circular corners and a faint outline.
class BlockPanel : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Palette palette = Palette::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the outline's stroke, which is centred on the rectangle, fully
        // inside the widget's bounds.
        CardPainter::paintRounded(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12,
            withOpacity(palette.text, 0.015), withOpacity(palette.text, 0.04));
    }
};

// A one-pixel rule under each block's title, in the text colour at 5 % opacity.
class Divider : public QWidget
{
public:
    explicit Divider(QWidget* parent)
        : QWidget(parent)
    {
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), withOpacity(Palette::current().text, 0.05));
    }
};

} // namespace

// Uses the system desktop and clock; the other constructor lets a caller pass its own.
SystemInfoView::SystemInfoView(DashboardViewModel& dashboardVM, MachineFactsModel& machineFacts, QWidget* parent)
    : SystemInfoView(dashboardVM, machineFacts, Desktop::system(), Clock::system(), parent)
{
}

SystemInfoView::SystemInfoView(
    DashboardViewModel& dashboardVM, MachineFactsModel& machineFacts, Desktop& desktop, Clock& clock, QWidget* parent)
    : QWidget(parent)
    , m_dashboardVM(dashboardVM)
    , m_machineFacts(machineFacts)
    , m_desktop(desktop)
    , m_clock(clock)
{
    // build() must come first: refresh() and showFacts() write into the labels and the m_rows
    // entries it creates.
    build();
    repaintOnThemeChange(this);
    // The ShownRefresh is parented to this view, so the view owns it; it calls refresh() when its
    // request slot fires.
    auto* shown = new ShownRefresh(this, [this] { refresh(); });
    connect(&m_dashboardVM, &DashboardViewModel::figuresChanged, shown, &ShownRefresh::request);
    // Fact changes go straight to showFacts, with no ShownRefresh in between.
    connect(&m_machineFacts, &MachineFactsModel::factsChanged, this, &SystemInfoView::showFacts);
    // An initial fill, so the rows do not sit at the dash until the first signal arrives.
    refresh();
    showFacts();
}

void SystemInfoView::build()
{
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 20);
    column->setSpacing(20);
    column->addWidget(new ToneLabel(tr("System Info"), Fonts::system(24, QFont::Bold), Tone::primary, content));

    column->addWidget(buildHeader(content));
    column->addLayout(buildBlocks());
    column->addStretch();
    QScrollArea* scroll = PageStyle::scrollingPage(this, content);
    // Both scroll bars are hidden, while the content still sits inside a QScrollArea.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

QWidget* SystemInfoView::buildHeader(QWidget* parent)
{
    // The card has a 2 % fill, a corner radius of 14 and a faint primary-tone outline.
    auto* header = PageStyle::panel(0.02, 14, parent);
    header->setStroke(PageStyle::tone(Tone::primary, 0.06));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 16, 16, 16);
    headerRow->setSpacing(16);
    headerRow->addWidget(new MachineTile(header));
    auto* names = new QVBoxLayout;
    names->setSpacing(4);
    auto* nameRow = new QHBoxLayout;
    // Long names of other makers end in "…" rather than pushing the button out of the card.
    m_name = new ElidedLabel(NumberText::dash, 1, header);
    m_name->setFont(Fonts::system(22, QFont::Bold));
    m_name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The badge holds the model identifier; showFacts hides it when the identifier equals the
    // name.
    m_badge = PageStyle::panel(0.1, 4, header);
    auto* badgeLayout = new QHBoxLayout(m_badge);
    badgeLayout->setContentsMargins(6, 2, 6, 2);
    m_identifier = new ToneLabel(NumberText::dash, Fonts::monospaced(10), Tone::secondary, m_badge);
    badgeLayout->addWidget(m_identifier);
    nameRow->addWidget(m_name);
    nameRow->addWidget(m_badge, 0, Qt::AlignVCenter);
    nameRow->addStretch();
    names->addLayout(nameRow);
    m_brand = new ToneLabel(NumberText::dash, Fonts::system(13, QFont::DemiBold), Tone::accent, header);
    m_version = new ToneLabel(NumberText::dash, Fonts::system(11), Tone::secondary, header);
    names->addWidget(m_brand);
    names->addWidget(m_version);
    // A stretch of 1 gives the name column all spare width, which pushes the copy button to the
    // right edge.
    headerRow->addLayout(names, 1);
    // The report comes from a lambda, so it is built from the facts as they are at the moment of
    // copying, not as they were when the header was built.
    m_copy = new CopyButton(
        tr("Copy Spec Report"), [this] { return specReport(); }, m_desktop, m_clock, header);
    m_copy->setFont(Fonts::system(11, QFont::DemiBold));
    m_copy->setPadding(12, 7);
    m_copy->setCornerRadius(8);
    headerRow->addWidget(m_copy, 0, Qt::AlignVCenter);
    return header;
}

// Two columns of equal stretch, three blocks each. These label texts become the m_rows keys that
// showFacts and refresh write to.
QLayout* SystemInfoView::buildBlocks()
{
    auto* blocks = new QHBoxLayout;
    blocks->setSpacing(20);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    left->setSpacing(16);
    right->setSpacing(16);
    left->addWidget(block(tr("Processor & Architecture"), QStringLiteral("cpu"),
        {tr("Chipset"), tr("Total CPU Cores"), tr("Performance Cores"), tr("Efficiency Cores")}));
    left->addWidget(block(tr("Graphics & Neural Compute"), QStringLiteral("brain.head.profile"),
        {tr("GPU Core Count"), tr("Graphics Driver"), tr("Neural Coprocessor")}));
    left->addWidget(block(tr("System Identifiers"), QStringLiteral("lock.shield"),
        {tr("System Serial ID"), tr("Host UUID"), tr("Platform Type")}));
    right->addWidget(block(tr("Memory & Bus Width"), QStringLiteral("memorychip"),
        {tr("Physical Memory"), tr("Memory Bandwidth"), tr("VRAM Allocation Limit")}));
    right->addWidget(block(tr("Thermal & Cooling Design"), QStringLiteral("fanblades.fill"),
        {tr("SoC Core Temp"), tr("Active Fan Configuration"), tr("Thermal Throttling")}));
    right->addWidget(block(tr("Power Profile"), QStringLiteral("bolt.fill"),
        {tr("Power Draw"), tr("Battery Charge"), tr("Charging Status")}));
    left->addStretch();
    right->addStretch();
    blocks->addLayout(left, 1);
    blocks->addLayout(right, 1);
    return blocks;
}

QWidget* SystemInfoView::block(const QString& title, const QString& icon, const QStringList& labels)
{
    // Every label in the list becomes one row: a secondary-tone name and a right-aligned
    // monospaced value that starts as a dash.
    auto* panel = new BlockPanel(this);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new ToneSymbol(icon, Tone::accent, 13, panel));
    header->addWidget(new ToneLabel(title, Fonts::system(13, QFont::Bold), Tone::primary, panel), 1);
    column->addLayout(header);
    column->addWidget(new Divider(panel));
    auto* rows = new QVBoxLayout;
    rows->setSpacing(8);
    for (const QString& label : labels) {
        auto* row = new QHBoxLayout;
        auto* name = new ToneLabel(label, Fonts::system(11), Tone::secondary, panel);
        auto* value = new ElidedLabel(NumberText::dash, 1, panel);
        value->setFont(Fonts::monospaced(11, QFont::Medium));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(name);
        // The value takes the stretch, so the name keeps its natural width and a long value is
        // elided rather than wrapped.
        row->addWidget(value, 1);
        rows->addLayout(row);
        m_rows.insert(label, value);
    }
    column->addLayout(rows);
    return panel;
}

void SystemInfoView::setRow(const QString& label, const QString& value)
{
    // A label that no block created finds no entry and is silently ignored.
    if (ElidedLabel* row = m_rows.value(label))
        row->setText(value);
}

void SystemInfoView::showFacts()
{
    // Until the facts are in there is no report to copy.
    m_copy->setEnabled(m_machineFacts.facts().has_value());
    // With no facts yet, the header and fact rows keep their current text, which at first is the
    // dash.
    if (!m_machineFacts.facts())
        return;
    const platform::MachineFacts& facts = *m_machineFacts.facts();
    const QString id = md::modelIdentifier(facts);
    const QString brand = md::cpuBrandString(facts);
    const QString name = md::machineName(facts);
    m_name->setText(name);
    m_identifier->setText(id);
    // Most makers' model identifier is the machine's name itself: the badge would only repeat the title
    // and take the room it needs.
    m_badge->setVisible(id != name);
    m_brand->setText(brand);
    m_version->setText(md::osVersionString(facts));
    setRow(tr("Chipset"), brand);
    // A positive count gives, for example, "8 Cores"; a count of zero or below gives the dash.
    const auto cores = [](int n) { return n > 0 ? QString::number(n) + QStringLiteral(" Cores") : NumberText::dash; };
    // The total is the logical CPU count.
    setRow(tr("Total CPU Cores"), cores(facts.logicalCpus));
    setRow(tr("Performance Cores"), cores(facts.performanceCpus));
    // A CPU of one core kind has no efficiency figure to give: "—", as the popover's cluster row shows.
    setRow(tr("Efficiency Cores"), cores(facts.efficiencyCpus));
    const QString driver = QString::fromStdString(facts.gpuDriver);
    // An empty driver string shows as the dash.
    setRow(tr("Graphics Driver"), driver.isEmpty() ? NumberText::dash : driver);
    // Derived from the brand string, not read as a fact of its own.
    setRow(tr("Neural Coprocessor"), md::neuralEngineDescription(brand));
    setRow(tr("System Serial ID"), md::serialIdentifier(facts));
    const QString host = md::hostIdentifier(QString::fromStdString(facts.machineId));
    // Any result other than the dash gets "..." appended.
    setRow(tr("Host UUID"), host == NumberText::dash ? host : host + QStringLiteral("..."));
    setRow(tr("Platform Type"), md::platformType(facts));
    // Whole gigabytes with the fraction dropped, as the advisor writes the same memory.
    setRow(tr("Physical Memory"),
        PageStyle::wholeFigure(facts.memoryBytes > 0, static_cast<double>(facts.memoryBytes) / kBytesPerGiB,
            QStringLiteral(" GB System Memory")));
    // Also derived from the brand string.
    setRow(tr("Memory Bandwidth"), md::memoryBandwidthDescription(brand));
    // The GPU's own memory where its driver reports it; a share of system memory would be a guess.
    setRow(tr("VRAM Allocation Limit"),
        PageStyle::figure(
            facts.gpuMemoryBytes > 0, "%.1f GB Max VRAM", static_cast<double>(facts.gpuMemoryBytes) / kBytesPerGiB));
}

void SystemInfoView::refresh()
{
    const DashboardViewModel& vm = m_dashboardVM;
    const MeasuredFigures& measured = vm.measured();
    // The GPU core count is derived from the CPU's cores, not read from the GPU: not shown as a fact.
    setRow(tr("GPU Core Count"), NumberText::dash);
    // Under this format a reading of 45.27 shows as "45.3°C".
    setRow(tr("SoC Core Temp"), PageStyle::figure(measured.socTemperature, "%.1f°C", vm.socTemperature()));
    const QList<double> fans = vm.fanRPMs();
    QString fan = NumberText::dash;
    // Only the first fan is shown. A reading of 1850.4 gives "1850 RPM", zero gives the silent
    // text, and an unmeasured or empty list keeps the dash.
    if (measured.fans && !fans.isEmpty())
        fan = fans.first() > 0 ? NumberText::numberText("%.0f RPM", fans.first()) : tr("0 RPM (Silent Mode)");
    setRow(tr("Active Fan Configuration"), fan);
    // The processor's own throttle counters, where it keeps them; a temperature alone proves nothing.
    QString throttling = NumberText::dash;
    // Zero, one and more events each get their own wording, for example "3 events since boot".
    if (measured.throttling)
        throttling = vm.throttleEvents() == 0 ? tr("None since boot")
            : vm.throttleEvents() == 1        ? tr("1 event since boot")
                                              : tr("%1 events since boot").arg(QString::number(vm.throttleEvents()));
    setRow(tr("Thermal Throttling"), throttling);
    setRow(tr("Power Draw"), PageStyle::figure(measured.powerDraw, "%.2f Watts", vm.powerDraw()));
    setRow(tr("Battery Charge"),
        measured.battery ? QString::number(vm.batteryPercentage()) + QStringLiteral("%") : NumberText::dash);
    // With no battery measured this row says "No battery" rather than the dash.
    setRow(tr("Charging Status"),
        measured.battery ? (vm.batteryIsCharging() ? tr("Charging") : tr("Discharging")) : tr("No battery"));
}

QString SystemInfoView::specReport() const
{
    // With no facts it falls back to a default-built MachineFacts, so a report can be produced
    // before any facts arrive.
    const platform::MachineFacts facts = m_machineFacts.facts().value_or(platform::MachineFacts {});
    md::ReportFigures figures;
    figures.logicalCpus = facts.logicalCpus;
    figures.physicalMemoryGB = static_cast<double>(facts.memoryBytes) / kBytesPerGiB;
    return md::specReport(facts, figures);
}

QString SystemInfoView::rowValue(const QString& label) const
{
    // Returns an empty string for a label that has no row.
    const ElidedLabel* row = m_rows.value(label);
    return row ? row->text() : QString();
}

QString SystemInfoView::headerName() const
{
    return m_name->text();
}

QString SystemInfoView::headerIdentifier() const
{
    // Returns an empty string while the badge is hidden, which is when the identifier equals the
    // name.
    return m_badge->isHidden() ? QString() : m_identifier->text();
}

QString SystemInfoView::headerBrand() const
{
    return m_brand->text();
}

QString SystemInfoView::headerVersion() const
{
    return m_version->text();
}

bool SystemInfoView::copiedReport() const
{
    // Reports whether the copy button is currently in its confirming state.
    return m_copy->isConfirming();
}
