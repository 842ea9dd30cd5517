/*
 * Shows the program in the tray through one of two back ends, chosen once at construction: a
 * StatusNotifier item over D-Bus when a watcher is registered, else Qt's own system tray. A single
 * QMenu serves both. The system tray takes it directly, while the item gets a snapshot of its
 * actions keyed by position. Each drawingChanged from the label runs repaint, which redraws the
 * icon only when its TrayFace differs from the stored one, then pushes tool tip, title and label
 * text. Presence lives in m_present and is announced through presenceChanged only when it flips.
 */
#include "TrayIcon.h"

#include "platform/desktop/StatusNotifierItem.h"
#include "ui/WidgetPalette.h"
#include "views/dashboard/MenuBarDrawing.h"
#include "views/dashboard/MenuBarFigures.h"
#include "views/dashboard/MenuBarView.h"
#include "views/dashboard/TrayFace.h"
#include "views/dashboard/TrayIconEngine.h"

#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QtEndian>
#include <qpa/qplatformnativeinterface.h>

#include <cstdio>

namespace {

// Each ARGB32 pixel is a 0xAARRGGBB word; storing it big-endian lays out the bytes as alpha, red,
// green, blue whatever the host's byte order, four bytes per pixel, row after row.
platform::TrayPixmap itemPixmap(const QPixmap& pixmap)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    platform::TrayPixmap out {image.width(), image.height(), {}};
    // The product is taken in qsizetype, so a large image's byte count is not computed in int.
    out.argb.resize(qsizetype(image.width()) * image.height() * 4);
    auto* bytes = reinterpret_cast<quint32*>(out.argb.data());
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const quint32*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            *bytes++ = qToBigEndian(row[x]);
    }
    return out;
}

// A menu text as shown: "&&" is an ampersand, a lone "&" only marks the mnemonic.
QString shownText(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An "&" with a character after it is dropped and that character kept, so "&&" yields "&"
        // and "&Quit" yields "Quit"; a trailing "&" has nothing after it and stays.
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

} // namespace

TrayIcon::TrayIcon(DashboardViewModel& dashboardVM, const QDBusConnection& bus, QObject* parent)
    : QObject(parent)
    , m_label(std::make_unique<MenuBarView>(dashboardVM, false))
    , m_menu(std::make_unique<QMenu>())
{
    // The menu must exist before useStatusNotifier, which exports the actions present at that
    // moment.
    buildMenu();
    if (platform::StatusNotifierItem::isWatcherRegistered(bus))
        useStatusNotifier(bus);
    else
        useSystemTray();
    // Draws the first picture before show() so the tray never gets an empty icon.
    repaint();
}

// Members are destroyed before ~QObject deletes the child m_tray, so m_menu is already gone by
// then; unhooking it first keeps the tray from holding a deleted menu.
TrayIcon::~TrayIcon()
{
    if (m_tray)
        m_tray->setContextMenu(nullptr);
}

void TrayIcon::buildMenu()
{
    // The menu is a window of its own and the icon's tool tip is Qt's, drawn with the palette every tool
    // tip of the program shares: both take the light system style unless they follow the theme.
    WidgetPalette::follow(m_menu.get());
    WidgetPalette::followInToolTips(this);
    // As other tray programs do: open the windows from the menu too, and quit last.
    QAction* dashboard = m_menu->addAction(tr("Open Dashboard"));
    connect(dashboard, &QAction::triggered, this, &TrayIcon::dashboardRequested);
    QAction* settings = m_menu->addAction(tr("Settings…"));
    connect(settings, &QAction::triggered, this, &TrayIcon::settingsRequested);
    m_menu->addSeparator();
    QAction* quit = m_menu->addAction(tr("Quit Quorvane Pro"));
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QAction::triggered, this, &TrayIcon::quitRequested);

    // The label reads its figures once a tick, after all of them changed.
    connect(m_label.get(), &MenuBarView::drawingChanged, this, &TrayIcon::repaint);
}

void TrayIcon::useSystemTray()
{
    // Set without a signal, since nothing can be connected during construction.
    m_present = QSystemTrayIcon::isSystemTrayAvailable();
    m_tray = new QSystemTrayIcon(this);
    m_tray->setContextMenu(m_menu.get());
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            emit clicked();
    });
    // Only the X11 plugin reports tray changes, through this string-based signal; elsewhere
    // presence stays as found at start.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        connect(QGuiApplication::platformNativeInterface(), SIGNAL(systemTrayWindowChanged(QScreen*)), this,
            SLOT(checkSystemTray()));
    }
}

void TrayIcon::checkSystemTray()
{
    setPresent(QSystemTrayIcon::isSystemTrayAvailable());
}

void TrayIcon::setPresent(bool present)
{
    if (present == m_present)
        return;
    m_present = present;
    emit presenceChanged(present);
}

void TrayIcon::useStatusNotifier(const QDBusConnection& bus)
{
    m_item = std::make_unique<platform::StatusNotifierItem>(QStringLiteral("quorvane-pro"), bus);
    QList<platform::DBusMenuExporter::Entry> entries;
    const QList<QAction*> actions = m_menu->actions();
    for (int i = 0; i < actions.size(); ++i)
        entries.append({i + 1, shownText(actions[i]->text()), actions[i]->isEnabled(), actions[i]->isSeparator()});
    m_item->menu().setEntries(entries);
    connect(&m_item->menu(), &platform::DBusMenuExporter::triggered, this, [this](int id) {
        const QList<QAction*> actions = m_menu->actions();
        if (id >= 1 && id <= actions.size())
            actions[id - 1]->trigger();
    });
    connect(m_item.get(), &platform::StatusNotifierItem::activated, this, [this](QPoint at) {
        // The item reports only a click point, so geometry() returns a 1×1 rect at it.
        m_clickedAt = QRect(at, QSize(1, 1));
        emit clicked();
    });
    connect(m_item.get(), &platform::StatusNotifierItem::contextMenuRequested, this,
        [this](QPoint at) { m_menu->popup(at); });
    connect(m_item.get(), &platform::StatusNotifierItem::watcherPresenceChanged, this, &TrayIcon::setPresent);
}

const QList<int> TrayIcon::itemSizes {16, 22, 44};

bool TrayIcon::isAvailable(const QDBusConnection& bus)
{
    return platform::StatusNotifierItem::isWatcherRegistered(bus) || QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::show()
{
    if (m_tray)
        m_tray->show();
    // A refused registration counts as the tray being gone and emits presenceChanged.
    if (m_item && !m_item->registerItem()) {
        std::fprintf(stderr, "The tray did not accept the icon; the dashboard window stays the way in\n");
        setPresent(false);
    }
}

QRect TrayIcon::geometry() const
{
    return m_tray ? m_tray->geometry() : m_clickedAt;
}

void TrayIcon::showMessage(const QString& title, const QString& message)
{
    if (m_tray)
        m_tray->showMessage(title, message, QSystemTrayIcon::Warning);
}

MenuBarFigures TrayIcon::trayFigures(const MenuBarFigures& label)
{
    MenuBarFigures f = label;
    f.hideCpuRing = false;
    // With ring, readouts and sparkline all off, the ring is switched back on so the icon is never
    // blank.
    if (!f.showCPURing && !f.showTextReadouts && !f.showSparkline)
        f.showCPURing = true;
    return f;
}

QString TrayIcon::titleText(const MenuBarFigures& label)
{
    const QString readouts = MenuBarDrawing::trayLabel(label);
    return readouts.isEmpty() ? QStringLiteral("Quorvane Pro") : QStringLiteral("Quorvane Pro · ") + readouts;
}

void TrayIcon::repaint()
{
    const QString tip = m_label->trayToolTip();
    // Most ticks change nothing the icon shows: then nothing is drawn or sent.
    if (TrayFace face = TrayFace::of(trayFigures(m_label->figures())); !m_face || face != *m_face) {
        m_face = std::make_unique<TrayFace>(face);
        if (m_tray)
            m_tray->setIcon(QIcon(new TrayIconEngine(face)));
        if (m_item) {
            // The lambda holds a copy of the face; pixmaps for the three itemSizes are drawn only
            // when it is called.
            m_item->setIcon([face] {
                platform::TrayPixmapList pixmaps;
                for (int size : itemSizes)
                    pixmaps.append(itemPixmap(face.pixmap(size)));
                return pixmaps;
            });
        }
    }
    // Comparing first avoids resending an unchanged tip, which would make the host redraw.
    if (m_tray && m_tray->toolTip() != tip)
        m_tray->setToolTip(tip);
    if (m_item) {
        // The item passes on only what changed.
        m_item->setTitle(titleText(m_label->figures()));
        m_item->setLabel(MenuBarDrawing::trayLabel(m_label->figures()), QStringLiteral("100% 99G"));
        // Line one becomes the tip's title and the rest its body. For "CPU 12%\nMem 3G" that is
        // "CPU 12%" and "Mem 3G"; with no newline, left(-1) returns the whole text and the body is
        // empty.
        const qsizetype firstBreak = tip.indexOf(QLatin1Char('\n'));
        m_item->setToolTip(tip.left(firstBreak), firstBreak < 0 ? QString() : tip.mid(firstBreak + 1));
    }
}
