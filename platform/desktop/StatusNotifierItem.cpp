/*
 * Publishes the program's tray item over D-Bus. A private adaptor exposes the item's state as
 * org.kde.StatusNotifierItem properties, relays the item's change signals as that interface's
 * D-Bus signals, and forwards the host's calls back into activate(), secondaryActivate() and
 * contextMenu(). The constructor only builds a service name unique to this item and attaches the
 * adaptor; registerItem() claims that name, exports the item and its menu, and registers with the
 * watcher, again each time the watcher reappears. setIcon() stores a drawing function and clears
 * the cached images, and iconPixmaps() draws them on the next read. The other setters emit only
 * when a value actually changes.
 */
#include "StatusNotifierItem.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>

namespace platform {

namespace {

// org.kde.StatusNotifierItem with the Ayatana label extension.
class StatusNotifierItemAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconName READ emptyName)
    Q_PROPERTY(QList<platform::TrayPixmap> IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ emptyName)
    Q_PROPERTY(QList<platform::TrayPixmap> OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ emptyName)
    Q_PROPERTY(QList<platform::TrayPixmap> AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ emptyName)
    Q_PROPERTY(platform::TrayToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
    Q_PROPERTY(QString XAyatanaLabel READ label)
    Q_PROPERTY(QString XAyatanaLabelGuide READ labelGuide)

public:
    // The adaptor is a child of the item, so it is deleted with it, and registerObject() with
    // ExportAdaptors finds it among the item's children.
    explicit StatusNotifierItemAdaptor(StatusNotifierItem* item)
        : QDBusAbstractAdaptor(item)
        , m_item(item)
    {
        // Each item signal is wired to the D-Bus signal of the same meaning, so the host learns to
        // re-read the matching property.
        connect(item, &StatusNotifierItem::newIcon, this, &StatusNotifierItemAdaptor::NewIcon);
        connect(item, &StatusNotifierItem::newTitle, this, &StatusNotifierItemAdaptor::NewTitle);
        connect(item, &StatusNotifierItem::newToolTip, this, &StatusNotifierItemAdaptor::NewToolTip);
        connect(item, &StatusNotifierItem::newLabel, this, &StatusNotifierItemAdaptor::XAyatanaNewLabel);
    }

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return m_item->id(); }
    QString title() const { return m_item->title(); }
    // The category and status are fixed, and the window id is 0.
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString emptyName() const { return {}; }
    TrayPixmapList iconPixmap() const { return m_item->iconPixmaps(); }
    TrayPixmapList noPixmaps() const { return {}; }
    TrayToolTip toolTip() const { return m_item->toolTip(); }
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const { return QDBusObjectPath(StatusNotifierItem::menuPath); }
    QString label() const { return m_item->label(); }
    QString labelGuide() const { return m_item->labelGuide(); }

public slots:
    // The host's x and y are packed into a QPoint and handed to the item, which re-emits them as
    // its own signal.
    void Activate(int x, int y) { m_item->activate({x, y}); }
    void SecondaryActivate(int x, int y) { m_item->secondaryActivate({x, y}); }
    void ContextMenu(int x, int y) { m_item->contextMenu({x, y}); }
    // Scroll exists on the interface, so a host's call gets a reply, but it does nothing.
    void Scroll(int delta, const QString& orientation)
    {
        Q_UNUSED(delta);
        Q_UNUSED(orientation);
    }

signals:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);
    void XAyatanaNewLabel(const QString& label, const QString& guide);

private:
    StatusNotifierItem* m_item;
};

// Numbers items within one process so that their service names differ: in process 4321, the first
// item is org.kde.StatusNotifierItem-4321-1 and the second ends in -2.
int nextInstance()
{
    static int count = 0;
    return ++count;
}

} // namespace

StatusNotifierItem::StatusNotifierItem(const QString& id, QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_id(id)
    , m_service(QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                    .arg(QCoreApplication::applicationPid())
                    .arg(nextInstance()))
{
    // The tray types are registered before the adaptor exists, so they are known by the time any
    // property is read over the bus.
    registerDBusTrayTypes();
    new StatusNotifierItemAdaptor(this);
}

StatusNotifierItem::~StatusNotifierItem()
{
    // An item that never registered has nothing on the bus to take back.
    if (!m_registered)
        return;
    // The exported objects go first, then the bus name.
    m_bus.unregisterObject(menuPath);
    m_bus.unregisterObject(itemPath);
    m_bus.unregisterService(m_service);
}

bool StatusNotifierItem::isWatcherRegistered(const QDBusConnection& bus)
{
    if (!bus.isConnected() || !bus.interface())
        return false;
    return bus.interface()->isServiceRegistered(watcherService).value();
}

bool StatusNotifierItem::registerItem()
{
    if (m_registered)
        return true;
    // The bus name is claimed first; if that fails, nothing has been exported and there is nothing
    // to undo.
    if (!m_bus.isConnected() || !m_bus.registerService(m_service))
        return false;
    // If either export fails, the item object and the name are released again and m_registered
    // stays false, so a later call starts over from scratch.
    if (!m_bus.registerObject(itemPath, this, QDBusConnection::ExportAdaptors) || !m_menu.exportOn(m_bus, menuPath)) {
        m_bus.unregisterObject(itemPath);
        m_bus.unregisterService(m_service);
        return false;
    }
    // From here on registerItem() returns early, so the watcher below is created only once.
    m_registered = true;
    // A tray that restarts (the panel crashed, the shell reloaded) forgets its items.
    m_watcher = new QDBusServiceWatcher(watcherService, m_bus,
        QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration, this);
    // The item re-registers with the returning watcher before listeners hear that it is present.
    connect(m_watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] {
        registerWithWatcher();
        emit watcherPresenceChanged(true);
    });
    connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] { emit watcherPresenceChanged(false); });
    registerWithWatcher();
    return true;
}

void StatusNotifierItem::registerWithWatcher()
{
    // RegisterStatusNotifierItem on the watcher's /StatusNotifierWatcher object takes the item's
    // service name as its one argument.
    QDBusMessage call = QDBusMessage::createMethodCall(watcherService, QStringLiteral("/StatusNotifierWatcher"),
        watcherService, QStringLiteral("RegisterStatusNotifierItem"));
    call << m_service;
    // Not waited for: the GUI thread never blocks on the tray.
    m_bus.asyncCall(call);
}

const TrayPixmapList& StatusNotifierItem::iconPixmaps() const
{
    // m_icon is mutable, so this const read can fill it. With no drawing function set, the cache
    // holds an empty list. Three setIcon() calls before one read cost a single draw.
    if (!m_icon)
        m_icon = m_drawIcon ? m_drawIcon() : TrayPixmapList();
    return *m_icon;
}

void StatusNotifierItem::setIcon(std::function<TrayPixmapList()> draw)
{
    m_drawIcon = std::move(draw);
    // The old images are dropped here, so the next read calls the new function.
    m_icon.reset();
    emit newIcon();
}

void StatusNotifierItem::setTitle(const QString& title)
{
    // An unchanged title emits nothing, so the host is not asked to fetch it again.
    if (title == m_title)
        return;
    m_title = title;
    emit newTitle();
}

void StatusNotifierItem::setLabel(const QString& label, const QString& guide)
{
    // The label and guide are compared as a pair: a change to the guide alone still emits.
    if (label == m_label && guide == m_labelGuide)
        return;
    m_label = label;
    m_labelGuide = guide;
    emit newLabel(label, guide);
}

void StatusNotifierItem::setToolTip(const QString& title, const QString& body)
{
    // The tool tip's title and body are compared as a pair, like the label.
    if (title == m_toolTip.title && body == m_toolTip.body)
        return;
    m_toolTip.title = title;
    m_toolTip.body = body;
    emit newToolTip();
}

void StatusNotifierItem::activate(const QPoint& at)
{
    emit activated(at);
}

void StatusNotifierItem::secondaryActivate(const QPoint& at)
{
    emit secondaryActivated(at);
}

void StatusNotifierItem::contextMenu(const QPoint& at)
{
    emit contextMenuRequested(at);
}

} // namespace platform

#include "StatusNotifierItem.moc"
