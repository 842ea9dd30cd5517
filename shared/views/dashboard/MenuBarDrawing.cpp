/*
 * Lays out and paints the menu-bar strip from a MenuBarFigures snapshot, and builds the tray texts
 * from the same snapshot. layout picks the pieces the figures call for, places them left to right
 * at fixed spacing and centres them vertically. paint reruns layout and sends each item to its
 * painter, so measuring and drawing always agree. Text widths come from the metrics of fixed
 * monospaced fonts. trayPixmap and trayIcon hand the figures to TrayFace, while trayLabel and
 * toolTip build strings with the same number formatters.
 */
#include "MenuBarDrawing.h"

#include "SparklineView.h"
#include "TrayFace.h"
#include "TrayIconEngine.h"
#include "ui/CardPainter.h"
#include "ui/Fonts.h"
#include "ui/NumberText.h"
#include "ui/Palette.h"
#include "ui/SymbolIcon.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace MenuBarDrawing {

namespace {

// A symbol glyph fills about five sixths of its em, so a glyph drawn at 1.2x the font size shows at
// about the height of that font's capitals and digits.
constexpr double kGlyphScale = 1.2;
// The symbol box is kSymbolFont times kGlyphScale, 12 px, plus 2 px trailing, which makes the
// symbol piece 14 px wide.
constexpr double kSymbolFont = 10;
constexpr double kSymbolTrailing = 2;
constexpr double kPillSymbolFont = 8;
constexpr double kPillSpacing = 3;
constexpr double kPillPadH = 5;
constexpr double kPillPadV = 2;
constexpr double kRingLine = 2.5;

QFont cpuFont()
{
    return Fonts::monospaced(9, QFont::Bold);
}

QFont headroomFont()
{
    return Fonts::monospaced(8);
}

QFont pillFont()
{
    return Fonts::monospaced(9, QFont::Bold);
}

// The width is the wider of the two lines, rounded up. The height counts the second line only when
// there is headroom to show.
QSizeF readoutsSize(const MenuBarFigures& figures)
{
    const QFontMetricsF cpu(cpuFont());
    double width = cpu.horizontalAdvance(cpuText(figures.cpuUsage));
    double height = cpu.height();
    if (figures.headroomGB) {
        const QFontMetricsF mem(headroomFont());
        width = std::max(width, mem.horizontalAdvance(headroomText(*figures.headroomGB)));
        height += mem.height();
    }
    return {std::ceil(width), height};
}

// Width is 5 + 9.6 px glyph + 3 + the rounded-up text width + 5. Height is 4 plus the larger of
// the glyph and the font height.
QSizeF pillSize(const QString& tag)
{
    const QFontMetricsF fm(pillFont());
    const double glyph = kPillSymbolFont * kGlyphScale;
    return {kPillPadH * 2 + glyph + kPillSpacing + std::ceil(fm.horizontalAdvance(tag)),
        kPillPadV * 2 + std::max(glyph, fm.height())};
}

void paintRing(QPainter& p, const QRectF& rect, const MenuBarFigures& figures, const Palette& palette, double fraction)
{
    // The circle is inset by half the 2.5 px stroke, 1.25 px on each side, so the stroke stays
    // inside the 14×14 rect.
    const QRectF circle = rect.adjusted(kRingLine / 2, kRingLine / 2, -kRingLine / 2, -kRingLine / 2);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(withOpacity(palette.text, 0.18), kRingLine));
    p.drawEllipse(circle);
    // Written as "not greater than zero" so that a NaN fraction also skips the arc and draws only
    // the track.
    if (!(fraction > 0))
        return;
    // The colour comes from the figures' cpuUsage, not from the animated fraction, so the arc
    // turns red as soon as the load passes 80, even mid-animation.
    const QColor arc = figures.cpuUsage > 80 ? palette.red : palette.blue;
    p.setPen(QPen(arc, kRingLine, Qt::SolidLine, Qt::RoundCap));
    // From the top, clockwise (Qt counts angles counter-clockwise from three o'clock, in 1/16 degrees).
    p.drawArc(circle, 90 * 16, -qRound(std::min(fraction, 1.0) * 360 * 16));
}

void paintReadouts(QPainter& p, const QRectF& rect, const MenuBarFigures& figures, const Palette& palette)
{
    const QFontMetricsF cpu(cpuFont());
    p.setFont(cpuFont());
    p.setPen(palette.text);
    p.drawText(QRectF(rect.left(), rect.top(), rect.width() + 2, cpu.height()), Qt::AlignLeft | Qt::AlignVCenter,
        cpuText(figures.cpuUsage));
    if (!figures.headroomGB)
        return;
    const QFontMetricsF mem(headroomFont());
    p.setFont(headroomFont());
    // The headroom line is red while memoryWarning holds, and secondary text otherwise.
    p.setPen(figures.memoryWarning() ? palette.red : palette.secondaryText);
    p.drawText(QRectF(rect.left(), rect.top() + cpu.height(), rect.width() + 2, mem.height()),
        Qt::AlignLeft | Qt::AlignVCenter, headroomText(*figures.headroomGB));
}

void paintPill(QPainter& p, const QRectF& rect, const StateIndicator& indicator, const Palette& palette)
{
    const QColor color = toneColor(indicator.tone, palette);
    // The pill's background is its tone colour at 15% opacity with a 4 px radius; the glyph and
    // the tag text use the full colour.
    CardPainter::paintRounded(p, rect, 4, withOpacity(color, 0.15));
    const double glyph = kPillSymbolFont * kGlyphScale;
    const QRectF inner = rect.adjusted(kPillPadH, kPillPadV, -kPillPadH, -kPillPadV);
    SymbolIcon::paint(
        p, QRectF(inner.left(), inner.center().y() - glyph / 2, glyph, glyph), indicator.symbol, color, glyph);
    p.setFont(pillFont());
    p.setPen(color);
    p.drawText(QRectF(inner.left() + glyph + kPillSpacing, inner.top(), inner.width(), inner.height()),
        Qt::AlignLeft | Qt::AlignVCenter, stateTag(indicator.symbol));
}

} // namespace

QString cpuText(double cpuUsage)
{
    // %.0f rounds to whole numbers: 37.6 becomes "38%", and headroomText turns 5.4 into "5G".
    return NumberText::numberText("%.0f%%", cpuUsage);
}

QString headroomText(double headroomGB)
{
    return NumberText::numberText("%.0fG", headroomGB);
}

QColor toneColor(StateIndicator::Tone tone, const Palette& palette)
{
    switch (tone) {
    case StateIndicator::Tone::red:
        return palette.red;
    case StateIndicator::Tone::blue:
        return palette.blue;
    case StateIndicator::Tone::purple:
        return palette.purple;
    case StateIndicator::Tone::green:
        return palette.green;
    case StateIndicator::Tone::orange:
        // Orange falls through to the shared return, so it, and any value no case matches, gets
        // palette.orange.
        break;
    }
    return palette.orange;
}

double ringFraction(double cpuUsage)
{
    // Examples: 45 becomes 0.45, 150 becomes 1.0, and NaN or infinity becomes 0. A negative value
    // passes through, and paintRing then draws no arc.
    return std::isfinite(cpuUsage) ? std::min(cpuUsage / 100.0, 1.0) : 0.0;
}

Layout layout(const MenuBarFigures& figures)
{
    QList<std::pair<Piece, QSizeF>> pieces;
    // With an indicator the symbol goes first; if its tag is non-empty, the pill goes last.
    const auto indicator = figures.stateIndicator();
    if (indicator) {
        const double glyph = kSymbolFont * kGlyphScale;
        pieces.append({Piece::symbol, QSizeF(glyph + kSymbolTrailing, glyph)});
    }
    if (figures.ringShown())
        pieces.append({Piece::ring, QSizeF(kRingSize)});
    if (figures.showTextReadouts)
        pieces.append({Piece::readouts, readoutsSize(figures)});
    if (figures.showSparkline)
        pieces.append({Piece::sparkline, QSizeF(kSparklineSize)});
    if (indicator && !stateTag(indicator->symbol).isEmpty())
        pieces.append({Piece::pill, pillSize(stateTag(indicator->symbol))});

    // Example with a symbol (14 wide), a ring (14) and readouts 24 wide: x starts at 4, the symbol
    // spans 4–18, the ring 23–37 and the readouts 42–66, for a width of 70. A 14-high item sits at
    // y = (22 − 14) / 2 = 4.
    Layout out;
    double x = kSidePadding;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const auto& [piece, size] = pieces[i];
        if (i > 0)
            x += kSpacing;
        out.items.append({piece, QRectF(QPointF(x, (kHeight - size.height()) / 2), size)});
        x += size.width();
    }
    // With no pieces at all the strip is just the two paddings, 8 px wide.
    out.size = QSizeF(x + kSidePadding, kHeight);
    return out;
}

void paint(QPainter& p, const MenuBarFigures& figures, const Palette& palette, double fraction)
{
    // layout adds symbol and pill items only when the indicator is set, so the dereferences below
    // rely on that rule.
    const auto indicator = figures.stateIndicator();
    // save and restore hand the painter back to the caller with its transform and pen unchanged.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    for (const Item& item : layout(figures).items) {
        switch (item.piece) {
        case Piece::symbol: {
            const QRectF glyph = item.rect.adjusted(0, 0, -kSymbolTrailing, 0);
            SymbolIcon::paint(
                p, glyph, indicator->symbol, toneColor(indicator->tone, palette), kSymbolFont * kGlyphScale);
            break;
        }
        case Piece::ring:
            paintRing(p, item.rect, figures, palette, fraction);
            break;
        case Piece::readouts:
            paintReadouts(p, item.rect, figures, palette);
            break;
        case Piece::sparkline:
            // The sparkline is drawn at 85% opacity, and the opacity is reset to 1 so the pieces
            // after it draw at full strength.
            p.setOpacity(0.85);
            SparklineView::paint(p, item.rect, figures.aiMemoryHistory, palette.purple);
            p.setOpacity(1.0);
            break;
        case Piece::pill:
            paintPill(p, item.rect, *indicator, palette);
            break;
        }
    }
    p.restore();
}

QPixmap trayPixmap(const MenuBarFigures& figures, int size, qreal devicePixelRatio)
{
    return TrayFace::of(figures).pixmap(size, devicePixelRatio);
}

QIcon trayIcon(const MenuBarFigures& figures)
{
    // The engine draws the face at whatever size the tray asks for; QIcon takes ownership of the
    // engine.
    return QIcon(new TrayIconEngine(TrayFace::of(figures)));
}

QString trayLabel(const MenuBarFigures& figures)
{
    // Gives "38%" alone without a memory snapshot, "38% 5G" with one, and an empty string while
    // the readouts are off.
    if (!figures.showTextReadouts)
        return {};
    QString label = cpuText(figures.cpuUsage);
    if (figures.headroomGB)
        label += QLatin1Char(' ') + headroomText(*figures.headroomGB);
    return label;
}

QString toolTip(const MenuBarFigures& figures)
{
    // The lines are the name, the CPU, then free memory and state only when present, joined by
    // newlines. They are translated under the MenuBarView context.
    QStringList lines {QStringLiteral("Quorvane Pro")};
    lines << QCoreApplication::translate("MenuBarView", "CPU: %1").arg(cpuText(figures.cpuUsage));
    if (figures.headroomGB)
        lines << QCoreApplication::translate("MenuBarView", "Free memory: %1").arg(headroomText(*figures.headroomGB));
    if (const auto indicator = figures.stateIndicator(); indicator && !stateTag(indicator->symbol).isEmpty())
        lines << QCoreApplication::translate("MenuBarView", "State: %1").arg(stateTag(indicator->symbol));
    return lines.join(QLatin1Char('\n'));
}

} // namespace MenuBarDrawing
