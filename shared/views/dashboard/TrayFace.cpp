#include "TrayFace.h"

#include "MenuBarDrawing.h"
#include "SparklineView.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/SymbolIcon.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPixmapCache>

#include <algorithm>
#include <cmath>

namespace {

// Drawn on a 22-unit square and scaled, so 22 and 44 pixels show the same shapes.
constexpr double kTraySide = 22;
constexpr double kTrayRingLine = 2.4;
constexpr double kTrayDiscOpacity = 0.9;

// The dark theme's colours, whose light ink reads on the disc.
const Palette& discPalette()
{
    static const Palette palette = Palette::forTheme(AppTheme::standard);
    return palette;
}

QRectF ringCircle()
{
    const double half = kTrayRingLine / 2;
    return QRectF(0, 0, kTraySide, kTraySide).adjusted(half, half, -half, -half);
}

// The largest bold font, up to `pixels`, at which `text` is at most `width` wide. Measuring a text at
// each size is the dearest part of a picture, and the answers repeat, so they are kept.
QFont fittedFigureFont(const QString& text, double pixels, double width)
{
    static QHash<QString, int> fitted;
    QFont font = Fonts::monospaced(1, QFont::Bold);
    const QString key = QStringLiteral("%1|%2|%3").arg(text).arg(pixels).arg(width);
    if (const auto known = fitted.constFind(key); known != fitted.constEnd()) {
        font.setPixelSize(*known);
        return font;
    }
    int size = qRound(pixels);
    for (; size > 4; --size) {
        font.setPixelSize(size);
        if (QFontMetricsF(font).horizontalAdvance(text) <= width)
            break;
    }
    font.setPixelSize(std::max(size, 5));
    // The figure is a whole percent, so this holds a few thousand entries at the very most.
    fitted.insert(key, font.pixelSize());
    return font;
}

void startPainting(QPainter& p, int side)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(side / kTraySide, side / kTraySide);
}

// The disc and, with the ring, its track: what every picture of one size shares.
QPixmap discPixmap(int side, qreal devicePixelRatio, bool ring)
{
    const QString key = QStringLiteral("qv-tray-disc-%1-%2-%3").arg(side).arg(devicePixelRatio).arg(ring);
    QPixmap pm;
    if (QPixmapCache::find(key, &pm))
        return pm;
    pm = QPixmap(QSize(side, side) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        startPainting(p, side);
        const Palette& palette = discPalette();
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(palette.background, kTrayDiscOpacity));
        p.drawEllipse(QRectF(0, 0, kTraySide, kTraySide).adjusted(0.25, 0.25, -0.25, -0.25));
        if (ring) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(withOpacity(palette.text, 0.4), kTrayRingLine));
            p.drawEllipse(ringCircle());
        }
    }
    QPixmapCache::insert(key, pm);
    return pm;
}

// Over the disc: the arc, then the state's symbol (which says more than a figure while a state holds)
// or else the load's figure, above the sparkline.
void paintFigures(QPainter& p, const TrayFace& face)
{
    const Palette& palette = discPalette();
    if (face.ring) {
        if (const double fraction = MenuBarDrawing::ringFraction(face.load); fraction > 0) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(face.hot ? palette.red : palette.blue, kTrayRingLine, Qt::SolidLine, Qt::RoundCap));
            p.drawArc(ringCircle(), 90 * 16, -qRound(fraction * 360 * 16));
        }
    }
    const bool sparkline = face.sparkline.size() >= 2;
    const bool figure = face.figure && !face.indicator;
    const double inset = face.ring ? kTrayRingLine * 1.25 : 1;
    const QRectF inner = QRectF(0, 0, kTraySide, kTraySide).adjusted(inset, inset, -inset, -inset);
    const bool middle = face.indicator || figure;
    const QRectF top
        = sparkline && middle ? QRectF(inner.topLeft(), QSizeF(inner.width(), inner.height() * 0.68)) : inner;
    if (face.indicator) {
        SymbolIcon::paint(p, top, face.indicator->symbol, MenuBarDrawing::toneColor(face.indicator->tone, palette),
            top.height() * 0.95);
    } else if (figure) {
        const QString text = QString::number(face.load);
        p.setFont(fittedFigureFont(text, top.height() * 0.92, inner.width()));
        p.setPen(palette.text);
        p.drawText(QRectF(inner.left() - 2, top.top(), inner.width() + 4, top.height()), Qt::AlignCenter, text);
    }
    if (sparkline) {
        const double height = middle ? inner.height() * 0.26 : inner.height() * 0.45;
        const double top = middle ? inner.bottom() - height - inner.height() * 0.04 : inner.center().y() - height / 2;
        const double side = inner.width() * 0.1;
        p.setOpacity(0.9);
        SparklineView::paint(
            p, QRectF(inner.left() + side, top, inner.width() - 2 * side, height), face.sparkline, palette.purple);
        p.setOpacity(1.0);
    }
}

} // namespace

TrayFace TrayFace::of(const MenuBarFigures& figures)
{
    TrayFace face;
    face.ring = figures.ringShown();
    const double load = std::isfinite(figures.cpuUsage) ? std::clamp(figures.cpuUsage, 0.0, 999.0) : 0.0;
    face.load = qRound(load);
    face.hot = figures.cpuUsage > 80;
    face.indicator = figures.stateIndicator();
    face.figure = figures.showTextReadouts;
    if (figures.showSparkline && figures.aiMemoryHistory.size() >= 2)
        face.sparkline = figures.aiMemoryHistory;
    return face;
}

QString TrayFace::key() const
{
    QString key = QStringLiteral("%1 %2 %3 %4 %5 %6")
                      .arg(ring)
                      .arg(load)
                      .arg(hot)
                      .arg(figure)
                      .arg(indicator ? indicator->symbol : QString())
                      .arg(indicator ? int(indicator->tone) : -1);
    for (double point : sparkline)
        key += QLatin1Char(' ') + QString::number(point, 'g', 17);
    return key;
}

QPixmap TrayFace::pixmap(int size, qreal devicePixelRatio) const
{
    const int side = std::max(1, size);
    // A machine at rest shows the same few loads over and over: each picture is drawn once.
    const QString cached = QStringLiteral("qv-tray-face-%1-%2-%3").arg(side).arg(devicePixelRatio).arg(key());
    QPixmap pm;
    if (QPixmapCache::find(cached, &pm))
        return pm;
    pm = discPixmap(side, devicePixelRatio, ring);
    QPainter p(&pm);
    startPainting(p, side);
    paintFigures(p, *this);
    p.end();
    QPixmapCache::insert(cached, pm);
    return pm;
}
