#pragma once

#include "TrayFace.h"

#include <QIconEngine>

// The tray icon as a QIcon that draws its face at the size it is asked for, when it is asked: a tray
// paints one size, so only that one is drawn. The last picture is kept for the tray's repaints.
class TrayIconEngine : public QIconEngine
{
public:
    explicit TrayIconEngine(TrayFace face);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;
    QString key() const override;
    // The tray sizes of the panels (MenuBarDrawing::kTraySizes); any other is drawn as well.
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;

    const TrayFace& face() const { return m_face; }

private:
    QPixmap drawn(int side, qreal devicePixelRatio);

    TrayFace m_face;
    QPixmap m_last;
};
