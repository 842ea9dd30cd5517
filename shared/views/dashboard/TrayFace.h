#pragma once

#include "MenuBarFigures.h"

#include <QList>
#include <QPixmap>

#include <optional>

// What the tray icon's square shows, reduced to what can be seen: the load in whole percent for the
// figure and the ring's arc alike, the state's symbol, the sparkline's points. Two ticks that look the
// same compare equal, so the tray is redrawn only when the picture changes.
//
// The square: the CPU ring filling it; inside it the state's symbol while a state holds, else the load's
// figure when the readouts are on; and under them the AI memory sparkline when that is on. Nothing tells
// the panel's colour for sure, so all of it sits on a dark disc in light colours: it reads on a light
// panel and on a dark one alike.
struct TrayFace
{
    bool ring = true;
    int load = 0; // percent, 0 to 999; the arc stops at 100
    bool hot = false; // over 80 %: the arc turns red
    std::optional<StateIndicator> indicator;
    bool figure = true; // the load's figure in the middle
    QList<double> sparkline; // drawn when it has two points or more

    bool operator==(const TrayFace&) const = default;

    static TrayFace of(const MenuBarFigures& figures);

    // The square `size` pixels wide, drawn at `devicePixelRatio`. Pictures are kept (QPixmapCache): the
    // disc and the ring's track, which no figure changes, once for each size, and each face drawn.
    QPixmap pixmap(int size, qreal devicePixelRatio = 1.0) const;
    // Everything the picture depends on, as text.
    QString key() const;
};
