/*
 * Lays out the settings window as a sidebar, a divider and a scroll area holding the selected
 * page, with a tour card floating over the bottom-right corner. The constructor fills each missing
 * service with the program's shared or a new one, builds the columns and the tour, then applies
 * the theme and builds the first page; applyPalette and rebuildPage need the sidebar, scroll area
 * and tour card to exist. Every change of entry, whether from the sidebar or from the tour, goes
 * through setActiveTab, which discards the old page and builds a new one. The tour advances on a
 * one-second timer that runs only while a tour is active.
 */
#include "SettingsView.h"

#include "LoginItem.h"
#include "PageScrollFlattener.h"
#include "SettingsPages.h"
#include "SettingsSidebar.h"
#include "SettingsTour.h"
#include "TourCard.h"

#include "core/PersonaViewModel.h"
#include "engines/DashboardViewModel.h"
#include "engines/MachineFactsModel.h"
#include "platform/desktop/PowerProfiles.h"
#include "views/dashboard/AllFiguresWhileShown.h"
#include "views/privacy/PrivacyPageState.h"

#include "core/NotificationCenter.h"
#include "core/Notifications.h"
#include "core/UserDefaults.h"
#include "records/AssistanceTracker.h"
#include "records/ThemeManager.h"
#include "ui/Clock.h"
#include "ui/Palette.h"
#include "ui/ViewSettings.h"
#include "ui/WidgetPalette.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMetaMethod>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

// Icon names and titles of the sidebar entries, in index order; the titles are marked for
// translation under the SettingsView context and translated where they are shown. kTabCount fixes
// the array's length, so more entries than that fail to compile.
const std::array<SettingsView::SidebarTab, SettingsView::kTabCount>& SettingsView::sidebarTabs()
{
    static const std::array<SidebarTab, kTabCount> tabs {{
        {"gearshape.fill", QT_TRANSLATE_NOOP("SettingsView", "General")},
        {"person.2.fill", QT_TRANSLATE_NOOP("SettingsView", "Personas")},
        {"bolt.horizontal.fill", QT_TRANSLATE_NOOP("SettingsView", "Automation")},
        {"internaldrive", QT_TRANSLATE_NOOP("SettingsView", "Storage & Caches")},
        {"hand.raised.fill", QT_TRANSLATE_NOOP("SettingsView", "Privacy")},
        {"cpu", QT_TRANSLATE_NOOP("SettingsView", "Sensors")},
        {"memorychip", QT_TRANSLATE_NOOP("SettingsView", "Memory")},
        {"link", QT_TRANSLATE_NOOP("SettingsView", "Network")},
        {"bolt.fill", QT_TRANSLATE_NOOP("SettingsView", "Power & Thermal")},
        {"clock.fill", QT_TRANSLATE_NOOP("SettingsView", "History")},
        {"info.circle.fill", QT_TRANSLATE_NOOP("SettingsView", "About")},
        {"desktopcomputer", QT_TRANSLATE_NOOP("SettingsView", "System Info")},
        {"book.fill", QT_TRANSLATE_NOOP("SettingsView", "Help Guide")},
    }};
    return tabs;
}

// begin and end index into sidebarTabs: 0 to 5 is General through Privacy, 5 to 10 is Sensors
// through History, and 10 to 13 is About, System Info and Help Guide; each run ends where the next
// begins, and the last end equals kTabCount.
const std::array<SettingsView::SidebarSection, 3>& SettingsView::sidebarSections()
{
    static const std::array<SidebarSection, 3> sections {{
        {QT_TRANSLATE_NOOP("SettingsSidebar", "PREFERENCES"), 0, 5},
        {QT_TRANSLATE_NOOP("SettingsSidebar", "SYSTEM MONITOR"), 5, 10},
        {QT_TRANSLATE_NOOP("SettingsSidebar", "TOOLS"), 10, 13},
    }};
    return sections;
}

SettingsView::SettingsView(DashboardViewModel& dashboardVM, PersonaViewModel& personaVM,
    ModelInventoryEngine& inventoryEngine, Services services, QWidget* parent)
    : QWidget(parent)
    , m_dashboardVM(dashboardVM)
    , m_personaVM(personaVM)
    , m_inventoryEngine(inventoryEngine)
    , m_services(std::move(services))
{
    // Each empty service is replaced here, so the accessors in the header can dereference them
    // without checks.
    if (!m_services.themeManager)
        m_services.themeManager = &ThemeManager::shared();
    if (!m_services.viewSettings)
        m_services.viewSettings = &ViewSettings::shared();
    if (!m_services.clock)
        m_services.clock = &Clock::system();
    if (!m_services.assistanceTracker)
        m_services.assistanceTracker = &AssistanceTracker::shared();
    if (!m_services.loginItem)
        m_services.loginItem = std::make_shared<LoginItem>();
    if (!m_services.powerProfiles)
        m_services.powerProfiles = &PowerProfiles::system();
    if (!m_services.machineFacts)
        m_services.machineFacts = std::make_shared<MachineFactsModel>();

    // Made before any page is built, since privacyServices hands it to the privacy page and it
    // must outlive each rebuild of that page.
    m_privacyPageState = new PrivacyPageState(this);
    // 780 wide; 540 high where the screen has the room, else the sidebar's entries and the page scroll in
    // what is left, the quit button staying in sight.
    setFixedWidth(kWidth);
    setMaximumHeight(kHeight);
    resize(kWidth, kHeight);
    setAutoFillBackground(true);
    buildColumns();
    buildTour();
    // Its system monitor pages show every figure of the dashboard model: the model reads them only while
    // this is shown.
    new AllFiguresWhileShown(this, m_dashboardVM);

    // rowClicked carries the row index straight to setActiveTab, which rebuilds the page and
    // highlights the row.
    connect(m_sidebar, &SettingsSidebar::rowClicked, this, &SettingsView::setActiveTab);
    connect(m_sidebar, &SettingsSidebar::quitClicked, this, &SettingsView::quit);
    followTheme(themeManager(), this, [this](const Palette& palette) {
        applyPalette(palette);
        // The theme may have been chosen on the page itself, which must outlive its own click.
        QMetaObject::invokeMethod(this, &SettingsView::rebuildPage, Qt::QueuedConnection);
    });
    // followTheme reacts only to later changes; this applies the current theme once, before the
    // first page is built.
    applyPalette(Palette::forTheme(themeManager().currentTheme()));
    m_sidebar->setActiveTab(m_activeTab);
    rebuildPage();
}

void SettingsView::buildColumns()
{
    auto* columns = new QHBoxLayout(this);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    m_sidebar = new SettingsSidebar(this);
    columns->addWidget(m_sidebar);
    // applyPalette finds the divider again by this object name and colours its Window role, which
    // fills its 1-pixel width because autoFillBackground is on.
    auto* divider = new QWidget(this);
    divider->setObjectName(QStringLiteral("sidebarDivider"));
    divider->setFixedWidth(1);
    divider->setAutoFillBackground(true);
    columns->addWidget(divider);
    m_scroll = new QScrollArea(this);
    // Resizable so the page's column takes the viewport's width; with the horizontal bar off, only
    // vertical scrolling remains.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Stretch 1 gives the scroll area all the width left after the sidebar and the divider.
    columns->addWidget(m_scroll, 1);
}

void SettingsView::buildTour()
{
    m_tour = new SettingsTour(clock(), this);
    m_tourCard = new TourCard(*m_tour, this);
    m_tourCard->hide();
    m_tourTimer = new QTimer(this);
    // One tick per second drives SettingsTour::advance; the tour itself reads time from the clock
    // service.
    m_tourTimer->setInterval(1000);
    m_tourTimer->setTimerType(Qt::PreciseTimer);
    connect(m_tourTimer, &QTimer::timeout, m_tour, &SettingsTour::advance);
    // The tour can switch entries itself; it goes through setActiveTab as a click does, so the
    // sidebar highlight and activeTabChanged follow.
    connect(m_tour, &SettingsTour::tabRequested, this, &SettingsView::setActiveTab);
    connect(m_tour, &SettingsTour::changed, this, [this] {
        m_tourCard->setVisible(m_tour->isActive());
        placeTourCard();
        // The timer runs only while a tour does: the window lives all day, mostly hidden.
        if (!m_tour->isActive())
            m_tourTimer->stop();
        else if (!m_tourTimer->isActive())
            m_tourTimer->start();
    });
    // Any part of the program can start the tour by posting startSettingsTour; the payload is
    // ignored.
    NotificationCenter::defaultCenter().observe(
        Notifications::startSettingsTour, this, [this](const QVariantMap&) { m_tour->start(); });
    // What the tour may say of the background work and the sensors.
    const auto showFacts = [this] {
        m_tour->setFacts({m_personaVM.canPause(), m_personaVM.configuration().autonomousModeEnabled,
            m_dashboardVM.measured().socTemperature});
    };
    // Connected with the tour as context, so these connections end when the tour goes; any of the
    // three changes sends all three facts again.
    connect(&m_personaVM, &PersonaViewModel::helperAccessChanged, m_tour, showFacts);
    connect(&m_personaVM, &PersonaViewModel::configurationChanged, m_tour, showFacts);
    connect(&m_dashboardVM, &DashboardViewModel::figuresChanged, m_tour, showFacts);
    // Sets the facts once now, before any of those signals fires.
    showFacts();
}

SettingsView::~SettingsView() = default;

bool SettingsView::notificationsEnabled() const
{
    return viewSettings().boolValue(notificationsEnabledKey, true);
}

void SettingsView::setNotificationsEnabled(bool enabled)
{
    viewSettings().setBool(notificationsEnabledKey, enabled);
}

PrivacyServices SettingsView::privacyServices() const
{
    // An explicit privacy bundle wins; otherwise the standard one is built from the helper service
    // and pool given here.
    PrivacyServices services = m_services.privacy
        ? *m_services.privacy
        : PrivacyServices::standard(m_services.helperService, m_services.pool);
    // Always this view's own state, even over an explicit bundle, so what the erasure and
    // uninstall cards did survives a rebuild of the page.
    services.pageState = m_privacyPageState;
    // Replaces the bundle's reason only when one was given here; an empty one keeps the bundle's
    // own.
    if (!m_services.helperSetupUnavailable.isEmpty())
        services.helperSetupUnavailable = m_services.helperSetupUnavailable;
    return services;
}

void SettingsView::setActiveTab(int tab)
{
    // Store, highlight and rebuild before emitting, so a listener that reads currentPage sees the
    // new page.
    m_activeTab = tab;
    m_sidebar->setActiveTab(tab);
    rebuildPage();
    emit activeTabChanged(tab);
}

void SettingsView::rebuildPage()
{
    // The column the page sits in: 24 px at the top (the window has a real title bar), 24 at the
    // sides, 60 at the bottom.
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(24, 24, 24, 60);
    layout->setSpacing(16);
    // m_page is a QPointer, so it reads null once the page's column is deleted.
    m_page = SettingsPages::create(m_activeTab, *this);
    PageScrollFlattener::flattenPage(m_page);
    layout->addWidget(m_page);
    layout->addStretch(1);
    // The old page, and any work it started that delivers to it, goes with the old column.
    if (QWidget* old = m_scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    m_scroll->setWidget(column);
    // Keeps the card above the content after the swap.
    m_tourCard->raise();
}

void SettingsView::applyPalette(const Palette& palette)
{
    // WidgetPalette::of merges the theme into the view's current palette; the divider gets its
    // colour on its own palette afterwards.
    setPalette(WidgetPalette::of(palette, this->palette()));
    if (auto* divider = findChild<QWidget*>(QStringLiteral("sidebarDivider"))) {
        QPalette line = divider->palette();
        line.setColor(QPalette::Window, palette.divider);
        divider->setPalette(line);
    }
    // The viewport then fills the area behind the page with the palette's Window colour.
    m_scroll->viewport()->setAutoFillBackground(true);
    m_sidebar->applyPalette(palette);
    m_tourCard->applyPalette(palette);
}

void SettingsView::placeTourCard()
{
    // adjustSize comes first so the size matches the card's current text; the card then sits flush
    // in the bottom-right corner, for example a 300 x 120 card in a 780 x 540 view at (480, 420).
    m_tourCard->adjustSize();
    m_tourCard->move(width() - m_tourCard->width(), height() - m_tourCard->height());
    m_tourCard->raise();
}

void SettingsView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Keeps the card in the corner when the window is shorter than 540.
    placeTourCard();
}

void SettingsView::quit()
{
    // The application decides how to quit (it resumes what it suspended first); alone, the view
    // asks the application directly.
    if (isSignalConnected(QMetaMethod::fromSignal(&SettingsView::quitRequested)))
        emit quitRequested();
    else
        QCoreApplication::quit();
}
