/*
 * Serves a TrayFace as a QIcon that draws itself on demand. paint() centres a square in the slot
 * it is given, and pixmap() draws at a ratio of 1. Both go through drawn(), which keeps the last
 * picture. clone() copies the face but not that kept picture.
 */
#include "TrayIconEngine.h"

#include "MenuBarDrawing.h"

#include <QPainter>

#include <algorithm>

TrayIconEngine::TrayIconEngine(TrayFace face)
    : m_face(std::move(face))
{
}

QPixmap TrayIconEngine::drawn(int side, qreal devicePixelRatio)
{
    const QSize pixels = QSize(side, side) * devicePixelRatio;
    // The face is set only in the constructor, so the kept picture goes stale only when the size
    // or ratio changes, and only then is it redrawn.
    if (m_last.isNull() || m_last.size() != pixels || m_last.devicePixelRatio() != devicePixelRatio)
        m_last = m_face.pixmap(side, devicePixelRatio);
    return m_last;
}

void TrayIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State)
{
    // A square in the middle of the slot, as the tray gives it.
    const int side = std::min(rect.width(), rect.height());
    if (side <= 0)
        return;
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    // Centres the square, for example a 22-wide square in a 30 x 22 slot is placed 4 pixels in
    // from the left.
    const QRect square(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side, side);
    painter->drawPixmap(square, drawn(side, ratio));
}

QPixmap TrayIconEngine::pixmap(const QSize& size, QIcon::Mode, QIcon::State)
{
    const int side = std::min(size.width(), size.height());
    return side > 0 ? drawn(side, 1.0) : QPixmap();
}

QIconEngine* TrayIconEngine::clone() const
{
    return new TrayIconEngine(m_face);
}

QString TrayIconEngine::key() const
{
    return QStringLiteral("TrayIconEngine");
}

QList<QSize> TrayIconEngine::availableSizes(QIcon::Mode, QIcon::State)
{
    QList<QSize> sizes;
    for (int side : MenuBarDrawing::kTraySizes)
        sizes.append(QSize(side, side));
    return sizes;
}
