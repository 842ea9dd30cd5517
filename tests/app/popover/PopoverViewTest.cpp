/*
 * Widget tests for the popover view and the first-run flow it can show, driven through real Qt
 * events against the shared PopoverFixture's dashboard, persona view model, settings, themes and
 * clock. Each view reads the stored tab and the onboarding flag when it is built, so tests set
 * settings first and build views afterwards. Views built from the same fixture share its settings
 * and dashboard, which is how the two-host tests see one view's click reach the other. Several
 * tests shrink the view to check that the header and dock stay whole while the panel or flow
 * scrolls, and the storage and onboarding tests wait with qWaitFor on work that finishes later.
 */
#include "PopoverTestSupport.h"

#include "support/MenuColor.h"

#include "popover/PopoverHeader.h"
#include "popover/PopoverState.h"
#include "popover/PopoverTabPanel.h"
#include "popover/PopoverView.h"
#include "popover/ProcessListView.h"
#include "popover/ScrollIndicator.h"
#include "popover/SymbolButton.h"
#include "popover/TabDock.h"
#include "popover/TourOverlay.h"

#include "records/HelperService.h"
#include "records/ThemeManager.h"
#include "settings/NotificationPermission.h"
#include "settings/ProOnboardingView.h"
#include "storage/DeveloperCacheEngine.h"
#include "storage/ModelInventoryEngine.h"
#include "ui/ColorDot.h"
#include "ui/Contrast.h"
#include "ui/ElidedLabel.h"
#include "ui/Palette.h"
#include "ui/PillButton.h"
#include "views/dashboard/ThermalIndicatorView.h"
#include "views/privacy/OnboardingSteps.h"
#include "views/privacy/OnboardingView.h"
#include "views/storage/ModelInventoryView.h"
#include "views/storage/ModelRow.h"
#include "views/storage/ModelsTab.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <map>

using popovertest::PopoverFixture;
using Page = PopoverTabPanel::Page;

namespace {

// Fixture that builds views whose hooks only count calls, so the shortcut and menu tests can check
// which hook ran and how often.
class PopoverViewTest : public PopoverFixture
{
protected:
    // Each call builds an independent view over the fixture's dashboard, settings, themes and
    // clock. An empty PopoverEngines leaves the storage tab without its inventory, and the test
    // near the end checks exactly that.
    std::unique_ptr<PopoverView> makeView()
    {
        PopoverHooks hooks;
        hooks.openSettings = [this] { ++settingsOpened; };
        hooks.requestQuit = [this] { ++quitRequested; };
        return std::make_unique<PopoverView>(
            *dashboard, *personaVM, hooks, PopoverEngines {}, settings, themes, clock, nullptr);
    }

    // GoogleTest builds a fresh fixture for each test, so both counters start at zero in every
    // test.
    int settingsOpened = 0;
    int quitRequested = 0;
};

} // namespace

// As the cases show, the second argument asks for telemetry charts and the third says whether a
// memory sample has arrived. Any tab value outside 0..4 falls back to the CPU page.
TEST(PopoverTabDispatchTest, EveryTabValueHasItsPage)
{
    // Tab 0 with a sample and no telemetry gives the split bar. Without a sample it gives the
    // loading page.
    EXPECT_EQ(PopoverTabPanel::pageFor(0, false, true), Page::memorySplit);
    EXPECT_EQ(PopoverTabPanel::pageFor(0, false, false), Page::memoryLoading);
    // The charts show even before the first memory sample.
    EXPECT_EQ(PopoverTabPanel::pageFor(0, true, false), Page::telemetry);
    EXPECT_EQ(PopoverTabPanel::pageFor(1, false, true), Page::cpu);
    EXPECT_EQ(PopoverTabPanel::pageFor(2, false, true), Page::actions);
    EXPECT_EQ(PopoverTabPanel::pageFor(3, false, true), Page::storage);
    EXPECT_EQ(PopoverTabPanel::pageFor(4, false, true), Page::network);
    // For out-of-range values such as 7 and -1 the flags play no part: 7 with (false, true) and -1
    // with (true, true) both land on cpu.
    EXPECT_EQ(PopoverTabPanel::pageFor(7, false, true), Page::cpu);
    EXPECT_EQ(PopoverTabPanel::pageFor(-1, true, true), Page::cpu);
}

// A stored tab outside 0..4 is handled at display time only: the panel falls back to cpu, the dock
// highlights nothing, and settings keep the bad value.
TEST_F(PopoverViewTest, StoredTabOutsideTheDockShowsCpuAndSelectsNoButton)
{
    for (int stored : {7, -1}) {
        settings.setPopoverSelectedTab(stored);
        auto view = makeView();
        EXPECT_EQ(view->tabPanel()->currentPage(), Page::cpu) << stored;
        // -1 is the dock's "no button selected" value.
        EXPECT_EQ(view->dock()->selectedButton(), -1) << stored;
        // The stored value is left as it is.
        EXPECT_EQ(settings.popoverSelectedTab(), stored);
    }
}

// Each dock click writes its tab value through settings to the backing defaults, so a view built
// later opens on the last tab clicked.
TEST_F(PopoverViewTest, DockClicksStoreTheTabAndSurviveARestart)
{
    auto view = makeView();
    // A fresh fixture stores tab 1, which shows the cpu page.
    EXPECT_EQ(view->tabPanel()->currentPage(), Page::cpu); // the default, 1
    // Dock order is not tab order. Button 0 is tab 1 (cpu), button 1 is tab 4 (network), button 2
    // is tab 3 (storage), button 3 is tab 0 (memory) and button 4 is tab 2 (actions).
    const QList<int> order {1, 4, 3, 0, 2};
    for (int i = 0; i < order.size(); ++i) {
        QTest::mouseClick(view->dock()->buttons()[i], Qt::LeftButton);
        EXPECT_EQ(settings.popoverSelectedTab(), order[i]);
        // Checks the raw defaults entry as well, so the value must reach persistent storage and
        // not just the settings object.
        EXPECT_EQ(defaults.value(ViewSettings::popoverSelectedTabKey).toInt(), order[i]);
        EXPECT_EQ(view->dock()->selectedButton(), i);
    }
    // The last click was button 4, which is tab 2 and shows the actions page.
    EXPECT_EQ(view->tabPanel()->currentPage(), Page::actions);

    // Clicking the selected button again still renews the tour's step time.
    clock.advance(5000);
    // Button 4 is already selected, and the click must still stamp the tour's step time with the
    // advanced clock.
    QTest::mouseClick(view->dock()->buttons()[4], Qt::LeftButton);
    EXPECT_EQ(view->state().lastStepTime(), clock.now());

    // Destroying the first view before building the second shows that the tab comes back from
    // settings, not from a live view.
    view.reset();
    auto reopened = makeView();
    EXPECT_EQ(reopened->tabPanel()->currentPage(), Page::actions);
}

TEST_F(PopoverViewTest, TwoHostsShareTheSelectedTab)
{
    auto one = makeView();
    auto two = makeView();
    // Button 1 on the first view stores tab 4, and the second view follows through the shared
    // settings without being clicked.
    QTest::mouseClick(one->dock()->buttons()[1], Qt::LeftButton);
    EXPECT_EQ(two->tabPanel()->currentPage(), Page::network);
    EXPECT_EQ(two->dock()->selectedButton(), 1);
}

// The view asks the dashboard for every figure only while it is visible. Hiding it, or destroying
// it while shown, must release that request.
TEST_F(PopoverViewTest, HoldsEveryFigureOfTheModelOnlyWhileShown)
{
    auto view = makeView();
    EXPECT_FALSE(dashboard->readsAllFigures());
    view->show();
    EXPECT_TRUE(dashboard->readsAllFigures());
    view->hide();
    EXPECT_FALSE(dashboard->readsAllFigures());
    view->show();
    // The destructor must undo what show() did, even though hide() was never called.
    view.reset(); // gone while shown
    EXPECT_FALSE(dashboard->readsAllFigures());
}

// The memory tab switches page live, with no rebuild, when the first sample arrives and when the
// telemetry setting changes.
TEST_F(PopoverViewTest, MemoryTabTurnsFromLoadingToSplitBarOnTheFirstSample)
{
    settings.setPopoverSelectedTab(0);
    auto view = makeView();
    view->show();
    EXPECT_EQ(view->tabPanel()->currentPage(), Page::memoryLoading);
    dashboard->publishSample(sample());
    EXPECT_EQ(view->tabPanel()->currentPage(), Page::memorySplit);
    // Telemetry wins over the split bar once enabled, matching pageFor(0, true, ...).
    settings.setUseTelemetryCharts(true);
    EXPECT_EQ(view->tabPanel()->currentPage(), Page::telemetry);
}

TEST_F(PopoverViewTest, ActionsTabShowsTheThermalStripOnlyWithAState)
{
    settings.setPopoverSelectedTab(2);
    auto view = makeView();
    view->show();
    // Before any sample there is nothing to judge the heat by, so the panel builds no thermal
    // strip.
    EXPECT_EQ(view->tabPanel()->thermalIndicator(), nullptr);
    dashboard->publishSample(sample());
    ASSERT_NE(view->tabPanel()->thermalIndicator(), nullptr);
}

TEST_F(PopoverViewTest, ActionsTabOfAMachineWithoutThermalZonesClaimsNoState)
{
    // The fixture's /sys has no thermal zones: a real tick reads nothing to judge the heat by.
    settings.setPopoverSelectedTab(2);
    auto view = makeView();
    view->show();
    // updateAll returns a QFuture. The loop pumps events in 10 ms slices until it finishes, so
    // results delivered through the event loop reach the view before the checks.
    const QFuture<void> tick = dashboard->updateAll();
    while (!tick.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ThermalIndicatorView* strip = view->tabPanel()->thermalIndicator();
    ASSERT_NE(strip, nullptr);
    // With no thermal reading the strip shows a dash instead of claiming a state.
    EXPECT_EQ(strip->stateText(), QStringLiteral("Thermal state: —"));
    EXPECT_FALSE(strip->showsWarning());
    // The level dot must not show the all-clear green when the state is unknown.
    EXPECT_NE(static_cast<TintedWidget*>(strip->levelDot())->color(), Palette::statusGreen());
}

TEST_F(PopoverViewTest, ItsMenusAreDrawnInTheThemeNotTheSystemsLightStyle)
{
    // A menu is a window of its own: what it shows is its own pixels, whatever its parent's palette says.
    // The menus follow the program's theme, dark and then light; the gear in the settings menus follows it too.
    auto view = makeView();
    // findChildren is recursive, so this collects the menus of the header and the dock alike.
    const QList<QMenu*> menus = view->findChildren<QMenu*>();
    ASSERT_GE(menus.size(), 3); // the header's settings and theme menus, the dock's settings menu
    // Switches through the shared ThemeManager. The theme is reset to standard at the end so later
    // tests do not start in light.
    for (const AppTheme shown : {AppTheme::standard, AppTheme::light}) {
        ThemeManager::shared().setCurrentTheme(shown);
        const Palette theme = Palette::current();
        for (QMenu* menu : menus) {
            // A contrast ratio under 1.5 against the theme background means the opened menu is
            // painted close to the theme's own background colour.
            const QColor color = openedMenuColor(*menu);
            EXPECT_LT(Contrast::ratio(color, theme.background), 1.5)
                << color.name().toStdString() << " against " << theme.background.name().toStdString();
            for (QAction* action : menu->actions()) {
                if (!action->text().startsWith("Settings"))
                    continue;
                // Renders the Settings action's icon at 16 px. Only pixels with alpha above 200
                // count, so faint anti-aliased edges cannot pass or fail it.
                const QImage gear = action->icon().pixmap(16).toImage();
                // The search starts at 1, the ratio of a colour with itself, so an icon with no
                // opaque pixels fails the 3.0 check.
                double best = 1;
                for (int y = 0; y < gear.height(); ++y)
                    for (int x = 0; x < gear.width(); ++x)
                        if (gear.pixelColor(x, y).alpha() > 200)
                            best = std::max(best, Contrast::ratio(gear.pixelColor(x, y), theme.background));
                EXPECT_GE(best, 3.0) << action->text().toStdString();
            }
        }
    }
    ThemeManager::shared().setCurrentTheme(AppTheme::standard);
}

TEST_F(PopoverViewTest, ShortcutsReachTheirHooks)
{
    auto view = makeView();
    view->show();
    // Key events reach window shortcuts only in the active window, so the test activates it and
    // waits until it is active.
    QApplication::setActiveWindow(view.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    QTest::keyClick(view.get(), Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(settingsOpened, 1);
    QTest::keyClick(view.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quitRequested, 1);

    // The quit button and the menus run the same actions.
    QTest::mouseClick(view->header()->quitButton(), Qt::LeftButton);
    EXPECT_EQ(quitRequested, 2);
    ASSERT_NE(view->dock()->menuButton()->menu(), nullptr);
    const auto items = view->dock()->menuButton()->menu()->actions();
    // Exactly three entries: settings, a separator and quit.
    ASSERT_EQ(items.size(), 3);
    // As the menu shows it: a lone "&" would be taken for a mnemonic and dropped from the text.
    EXPECT_EQ(items[0]->iconText(), QStringLiteral("Settings & Preferences"));
    EXPECT_TRUE(QKeySequence::mnemonic(items[0]->text()).isEmpty());
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2]->text(), QStringLiteral("Quit Quorvane"));
    items[0]->trigger();
    EXPECT_EQ(settingsOpened, 2);
    // The tooltip names the shortcut in the platform's native notation, so the expected string is
    // built the same way.
    EXPECT_EQ(view->header()->quitButton()->toolTip(),
        QStringLiteral("Quit Quorvane (%1)")
            .arg(QKeySequence(Qt::CTRL | Qt::Key_Q).toString(QKeySequence::NativeText)));
}

// The history button toggles between tab 2 (actions) and tab 1 (cpu) from any starting tab,
// including out-of-range 7. Its foreground takes the theme accent only while on actions.
TEST_F(PopoverViewTest, HeaderHistoryToggleAndStatus)
{
    auto view = makeView();
    SymbolButton* history = view->header()->historyButton();
    for (int from : {0, 1, 3, 4, 7}) {
        settings.setPopoverSelectedTab(from);
        QTest::mouseClick(history, Qt::LeftButton);
        EXPECT_EQ(settings.popoverSelectedTab(), 2) << from;
        EXPECT_EQ(history->look().foreground, Palette::forTheme(themes.currentTheme()).accent);
        QTest::mouseClick(history, Qt::LeftButton);
        // The second click always lands on 1, not back on the starting tab.
        EXPECT_EQ(settings.popoverSelectedTab(), 1);
        EXPECT_NE(history->look().foreground, Palette::forTheme(themes.currentTheme()).accent);
    }

    // With no persona modes active, the header shows the balanced message.
    EXPECT_EQ(view->header()->statusText(), QStringLiteral("System balanced ✓"));
    // Active modes are listed after an "Active: " prefix and joined with ", ". The test checks the
    // pieces, not their order.
    const QString two = PopoverHeader::statusText({AutoPersona::compileMode, AutoPersona::batteryMode});
    EXPECT_TRUE(two.startsWith(QStringLiteral("Active: ")));
    EXPECT_TRUE(two.contains(QStringLiteral("Compile Mode")));
    EXPECT_TRUE(two.contains(QStringLiteral(", ")));
    EXPECT_TRUE(two.contains(QStringLiteral("Battery Mode")));
    EXPECT_TRUE(view->header()->hasLogoImage()); // the program carries its logo
}

TEST_F(PopoverViewTest, TourButtonStartsTheTourAndClosingEndsIt)
{
    auto view = makeView();
    view->show();
    // The clock is advanced first, so a step time equal to now proves the tour stamped it at the
    // click.
    clock.advance(3000);
    QTest::mouseClick(view->header()->tourButton(), Qt::LeftButton);
    EXPECT_TRUE(view->state().tourActive());
    EXPECT_EQ(view->state().tourStep(), 0);
    EXPECT_EQ(view->state().lastStepTime(), clock.now());
    // Hiding the popover ends a running tour.
    view->hide();
    EXPECT_FALSE(view->state().tourActive());
}

TEST_F(PopoverViewTest, OnAShortScreenThePanelScrollsAndTheHeaderAndDockStayWhole)
{
    // The actions page is the longest, so it is the one most likely to be cut.
    settings.setPopoverSelectedTab(2); // the actions, the longest page
    auto view = makeView();
    view->show();
    // 1080 pixels at scale 2, less a panel and a title bar.
    view->resize(PopoverView::kSize.width(), 440);
    QApplication::processEvents();
    ASSERT_EQ(view->size(), QSize(PopoverView::kSize.width(), 440));
    // Maps the widget's origin into view coordinates and checks that its full rectangle lies
    // inside the view.
    const auto whole
        = [&view](QWidget* w) { return view->rect().contains(QRect(w->mapTo(view.get(), QPoint()), w->size())); };
    EXPECT_TRUE(whole(view->header()));
    EXPECT_TRUE(whole(view->dock()->menuButton()));
    for (SymbolButton* tab : view->dock()->buttons())
        EXPECT_TRUE(whole(tab));
    // The tab's panel takes what is left; the tour's overlay covers the shorter popover.
    EXPECT_TRUE(whole(view->tabPanel()));
    // The tour overlay tracks the view's current rectangle, not the fixed kSize.
    EXPECT_EQ(view->tourOverlay()->geometry(), view->rect());
    // Given the room, it is 620 high again, and never more.
    view->resize(PopoverView::kSize + QSize(0, 200));
    // Resizing taller than kSize is clamped back to kSize.
    EXPECT_EQ(view->size(), PopoverView::kSize);
}

TEST_F(PopoverViewTest, OnAShortScreenACutPageShowsThatItScrollsAndReachesItsLastRow)
{
    // Twelve measured cores and four processes make the CPU page taller than 500 px. The sample is
    // published before the view exists, so the view starts with it.
    DashboardSample s;
    s.cpuKind = DashboardSample::CpuKind::measured;
    s.cpuLoad.perCore = std::vector<double>(12, 0.4);
    s.processorCount = 12;
    s.processes = std::vector<RunningProcess> {{1200, "code", 420, 80.0, {}}, {1300, "xterm", 30, 40.0, {}},
        {1400, "ninja", 20, 20.0, {}}, {1500, "cc1plus", 90, 10.0, {}}};
    dashboard->publishSample(s);
    settings.setPopoverSelectedTab(1);
    auto view = makeView();
    view->show();
    view->resize(PopoverView::kSize.width(), 500);
    QApplication::processEvents();
    auto* list = view->findChild<ProcessListView*>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->rowCount(), 4);
    auto* scroll = view->tabPanel()->findChild<QScrollArea*>();
    // True only when the whole process list lies inside the scroll area's viewport.
    const auto listShown = [&] {
        return scroll->viewport()->rect().contains(QRect(list->mapTo(scroll->viewport(), QPoint()), list->size()));
    };
    // At 500 px high the list is cut off.
    ASSERT_FALSE(listShown());

    // The page is cut: the indicator says so, beside the panel in the popover's padding, over none of it.
    auto* indicator = view->findChild<ScrollIndicator*>();
    ASSERT_NE(indicator, nullptr);
    EXPECT_TRUE(indicator->isVisible());
    // The indicator sits inside the view but outside the panel's geometry, in the padding beside
    // it.
    EXPECT_TRUE(view->rect().contains(indicator->geometry()));
    EXPECT_FALSE(indicator->geometry().intersects(view->tabPanel()->geometry()));
    // The indicator and the scroll bar drive each other: moving the indicator scrolls the page,
    // and moving the bar moves the indicator.
    indicator->setValue(indicator->maximum());
    EXPECT_TRUE(listShown());
    scroll->verticalScrollBar()->setValue(0);
    EXPECT_EQ(indicator->value(), 0);

    // Given the room, nothing is cut and it goes.
    view->resize(PopoverView::kSize);
    QApplication::processEvents();
    EXPECT_TRUE(listShown());
    // Once nothing is cut, the indicator hides itself.
    EXPECT_FALSE(indicator->isVisible());
}

TEST_F(PopoverViewTest, ThemeChangeRepaintsAtOnce)
{
    auto view = makeView();
    view->show();
    // Pixel (2, 2) is near the corner, where only the popover's background is drawn.
    const QImage dark = view->grab().toImage();
    EXPECT_EQ(dark.pixel(2, 2), QColor::fromRgbF(0.06f, 0.07f, 0.10f).rgb());

    // Choosing "Light" from the theme menu.
    QMenu* menu = view->header()->themeMenu();
    // aboutToShow is emitted by hand, as opening the menu would do, before its actions are read.
    emit menu->aboutToShow();
    QAction* light = nullptr;
    for (QAction* a : menu->actions()) {
        if (a->text() == QStringLiteral("Light"))
            light = a;
    }
    ASSERT_NE(light, nullptr);
    light->trigger();
    EXPECT_EQ(themes.currentTheme(), AppTheme::light);
    const QImage bright = view->grab().toImage();
    EXPECT_EQ(bright.pixel(2, 2), QColor::fromRgbF(0.98f, 0.98f, 1.0f).rgb());
    // The view's own palette switches too, so plain child text turns black on the light
    // background.
    EXPECT_EQ(view->QWidget::palette().color(QPalette::WindowText), QColor(Qt::black));
    // The selected dock button stays white on the theme's accent.
    const SymbolButton* selected = view->dock()->buttons()[0];
    EXPECT_EQ(selected->look().foreground, QColor(Qt::white));
    EXPECT_EQ(selected->look().background, Palette::forTheme(AppTheme::light).accent);
    EXPECT_EQ(view->header()->themeButton()->toolTip(), QStringLiteral("Theme: Light"));
}

TEST_F(PopoverViewTest, TheSelectedDockButtonAndTheMenuButtonReadOnEveryAccent)
{
    // The contrast ratio of two colours, as the accessibility guidelines measure it.
    const auto contrast = [](const QColor& a, const QColor& b) {
        const auto luminance = [](const QColor& c) {
            // Linearises an sRGB channel. For example, 0.5 becomes ((0.5 + 0.055) / 1.055)^2.4,
            // about 0.214.
            const auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
            return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
        };
        const double x = luminance(a) + 0.05;
        const double y = luminance(b) + 0.05;
        return std::max(x, y) / std::min(x, y);
    };
    auto view = makeView();
    for (AppTheme theme : {AppTheme::standard, AppTheme::cyberpunk, AppTheme::nordic, AppTheme::ink, AppTheme::light}) {
        themes.setCurrentTheme(theme);
        // Both the selected dock button and the menu button are drawn on the accent, so both must
        // stay readable on every theme.
        for (const SymbolButton* button : {view->dock()->buttons()[0], view->dock()->menuButton()}) {
            const SymbolButton::Look look = button->look();
            EXPECT_EQ(look.background, Palette::forTheme(theme).accent);
            // rawValue names the failing theme in the test output.
            EXPECT_GE(contrast(look.foreground, look.background), 3.0) << rawValue(theme);
        }
    }
}

TEST_F(PopoverViewTest, StatusLineFitsItsTextUpToItsLimit)
{
    auto view = makeView();
    view->show();
    QApplication::processEvents();
    auto* status = view->header()->findChild<ElidedLabel*>();
    ASSERT_NE(status, nullptr);
    // The width is printed on failure to show how much room the label got.
    EXPECT_FALSE(status->isElided()) << status->width();
    EXPECT_LE(status->width(), PopoverHeader::kStatusMaxWidth);
}

TEST_F(PopoverViewTest, ThemeMenuListsEveryThemeAndMarksTheCurrentOne)
{
    themes.setCurrentTheme(AppTheme::nordic);
    auto view = makeView();
    QMenu* menu = view->header()->themeMenu();
    emit menu->aboutToShow();
    QStringList names;
    QStringList marked;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            continue;
        names << a->text();
        // Only the current theme carries an icon, its check mark, so names with icons are the
        // marked ones.
        if (!a->icon().isNull())
            marked << a->text();
    }
    // The header is a separator action that carries text: the loop above skips it, so names holds
    // only the five themes.
    EXPECT_EQ(menu->actions().value(0)->text(), QStringLiteral("Theme Selection"));
    // The header keeps clear of the menu's border.
    const QRect header = menu->actionGeometry(menu->actions().value(0));
    // The header must keep at least 4 px from the top and left edges and 5 px from the right edge
    // of the menu.
    EXPECT_GE(header.top(), 4);
    EXPECT_GE(header.left(), 4);
    EXPECT_LE(header.right(), menu->sizeHint().width() - 5);
    EXPECT_EQ(names,
        (QStringList {QStringLiteral("Standard"), QStringLiteral("Cyberpunk"), QStringLiteral("Nordic"),
            QStringLiteral("Ink"), QStringLiteral("Light")}));
    EXPECT_EQ(marked, QStringList {QStringLiteral("Nordic")});
    // Choosing the current theme again changes nothing visible.
    const QImage before = view->grab().toImage();
    for (QAction* a : menu->actions()) {
        if (a->text() == QStringLiteral("Nordic") && !a->isSeparator())
            a->trigger();
    }
    EXPECT_EQ(view->grab().toImage(), before);
}

namespace {

// A helper service whose install and uninstall always succeed, with an empty status.
class NoHelper : public HelperService
{
public:
    PrivacyMetricsEngine::HelperStatus status() override { return {}; }
    Outcome install() override { return {true, {}}; }
    Outcome uninstall() override { return {true, {}}; }
};

// A helper service whose install always fails with a message, for the failure-line test.
class MissingSetupProgram : public HelperService
{
public:
    PrivacyMetricsEngine::HelperStatus status() override { return {}; }
    Outcome install() override
    {
        return {false, QStringLiteral("the setup program is missing: /usr/libexec/quorvane/quorvane-helper-setup")};
    }
    Outcome uninstall() override { return {true, {}}; }
};

// A notification permission that always refuses.
class NoNotifications : public NotificationPermission
{
public:
    bool request() override { return false; }
};

class PopoverOnboardingTest : public PopoverViewTest
{
protected:
    // Runs after the base fixture's constructor and clears the flag, so every view built here
    // opens on the first-run flow.
    PopoverOnboardingTest() { settings.setHasFinishedOnboarding(false); }

    // Builds a view with no hooks, the given helper (the succeeding one by default) and
    // notifications that are always refused.
    std::unique_ptr<PopoverView> makeFirstRunView(std::shared_ptr<HelperService> helper = std::make_shared<NoHelper>())
    {
        PopoverEngines engines;
        engines.helperService = std::move(helper);
        engines.notificationPermission = std::make_shared<NoNotifications>();
        return std::make_unique<PopoverView>(
            *dashboard, *personaVM, PopoverHooks {}, engines, settings, themes, clock, nullptr);
    }

    // Searches the page's descendants for the first button whose text matches exactly. Returns
    // nullptr when none does.
    static QAbstractButton* button(QWidget* page, const QString& text)
    {
        for (auto* b : page->findChildren<QAbstractButton*>()) {
            if (b->text() == text)
                return b;
        }
        return nullptr;
    }
};

} // namespace

TEST_F(PopoverOnboardingTest, FirstLaunchShowsOnlyTheFlowAndItsCardFitsThePopover)
{
    auto view = makeFirstRunView();
    view->show();
    OnboardingView* flow = view->onboarding();
    ASSERT_NE(flow, nullptr);
    // During first run the dashboard parts are never built, not merely hidden: the next check
    // finds no tab panel among the children.
    EXPECT_EQ(view->header(), nullptr);
    EXPECT_EQ(view->tabPanel(), nullptr);
    EXPECT_EQ(view->dock(), nullptr);
    EXPECT_TRUE(view->findChildren<PopoverTabPanel*>().isEmpty());

    // The 380-point card shrinks into the 340-point popover; no page is wider than what is left of it.
    EXPECT_TRUE(view->rect().contains(flow->geometry()));
    // On steps 1 to 5, each card stays inside the flow and at most 380 wide, and the page fills
    // the card's width without needing more.
    for (int step = 1; step <= 5; ++step) {
        flow->setCurrentStep(step);
        QApplication::processEvents();
        QWidget* page = flow->page();
        ASSERT_NE(page, nullptr) << step;
        QWidget* card = page->parentWidget();
        EXPECT_TRUE(flow->rect().contains(card->geometry())) << step;
        EXPECT_LE(card->width(), 380) << step;
        EXPECT_LE(page->minimumSizeHint().width(), card->width()) << step;
        EXPECT_EQ(page->width(), card->width()) << step;
    }
    // The last step offers the finishing button.
    EXPECT_TRUE(button(flow->page(), QStringLiteral("Finish Setup")));
}

TEST_F(PopoverOnboardingTest, OnAScreenTooShortForTheCardTheFlowScrollsRatherThanBeingCut)
{
    auto view = makeFirstRunView();
    view->show();
    OnboardingView* flow = view->onboarding();
    // Measures the height the flow needs at the view's width before the view is shrunk.
    const int needed = flow->heightForWidth(view->width());
    // A 768-pixel screen at twice the scale leaves the popover 384 points: it may be that short, and the
    // card keeps its height inside it.
    view->resize(view->width(), 384);
    QApplication::processEvents();
    ASSERT_GT(needed, 384);
    EXPECT_EQ(view->height(), 384);
    // The flow keeps its full height inside a scroll area instead of being squeezed to the view.
    EXPECT_EQ(flow->height(), needed);
    auto* scroll = view->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    ASSERT_TRUE(view->findChild<ScrollIndicator*>()->isVisible());
    // Scrolling to the bottom must bring the Get Started button fully into the view.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QApplication::processEvents();
    QAbstractButton* start = button(flow->page(), QStringLiteral("Get Started →"));
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(view->rect().contains(QRect(start->mapTo(view.get(), QPoint()), start->size())));
    // The next step's page is shown from its top.
    start->click();
    QApplication::processEvents();
    // Moving to the next step resets the scroll to the top.
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
}

TEST_F(PopoverOnboardingTest, SetupFailureLinesAreShownWholeAndTheCardGrowsForThem)
{
    auto view = makeFirstRunView(std::make_shared<MissingSetupProgram>());
    view->show();
    OnboardingView* flow = view->onboarding();
    // Step 4 carries the helper install and notification buttons.
    flow->setCurrentStep(4);
    QApplication::processEvents();
    const int before = flow->height();
    button(flow->page(), QStringLiteral("Install Helper Daemon"))->click();
    button(flow->page(), QStringLiteral("Allow Notifications"))->click();
    auto* page = static_cast<ProOnboardingView*>(flow->page());
    // Both outcomes arrive later, so the test waits up to five seconds for both state texts.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !page->helperStateText().isEmpty() && !page->notificationStateText().isEmpty(); }, 5000));
    // The new lines' layout requests travel up from the page to the card, one posted event each.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();

    EXPECT_GT(flow->height(), before);
    EXPECT_TRUE(view->rect().contains(flow->geometry()));
    int failures = 0;
    for (QLabel* label : page->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(page) || label->text().isEmpty())
            continue;
        // Each bool adds 0 or 1, counting the helper failure line and the refused-notification
        // line.
        failures += label->text().startsWith("Helper installation failed") || label->text().startsWith("No notif");
        // Wrapped labels are measured at their actual width with heightForWidth, the others by
        // their size hint. Every label must have at least that height.
        const int needed = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
        EXPECT_GE(label->height(), needed) << label->text().toStdString();
        EXPECT_TRUE(page->rect().contains(QRect(label->mapTo(page, QPoint()), label->size())))
            << label->text().toStdString();
    }
    // Exactly two failure lines: one from the failed install and one from the refusal.
    EXPECT_EQ(failures, 2);
}

TEST_F(PopoverOnboardingTest, FinishingStoresTheChosenStyleThenBothHostsShowTheDashboard)
{
    // Lion acts on its own and hard, fox only suggests and gently.
    for (const auto& [index, autonomous, aggressiveness] :
        std::vector<std::tuple<int, bool, double>> {{0, true, 0.9}, {2, false, 0.2}}) {
        // Reset on each pass, since the previous pass ended with the flag set.
        settings.setHasFinishedOnboarding(false);
        auto popover = makeFirstRunView();
        // A second view on the same settings and persona model stands in for the dashboard window,
        // so both hosts must leave the flow.
        auto window = makeFirstRunView(); // the dashboard window's copy
        OnboardingView* flow = popover->onboarding();
        flow->setCurrentStep(2);
        // Workspace choice 1 becomes softwareEngineer, as checked below.
        static_cast<WorkspaceStepView*>(flow->page())->choices()->press(1);
        flow->setCurrentStep(3);
        // The style index is used directly as the flavour persona. Index 0 gives autonomous with
        // 0.9, index 2 gives suggest-only with 0.2.
        static_cast<StyleStepView*>(flow->page())->choices()->press(index);
        flow->setCurrentStep(5);
        button(flow->page(), QStringLiteral("Finish Setup"))->click();
        // The flag is set only once the configuration is stored and shown.
        EXPECT_FALSE(settings.hasFinishedOnboarding());
        ASSERT_TRUE(QTest::qWaitFor([&] { return settings.hasFinishedOnboarding(); }, 5000)) << index;

        const PersonaConfiguration& c = personaVM->configuration();
        EXPECT_EQ(c.flavorPersona, static_cast<PersonaConfiguration::FlavorPersona>(index));
        EXPECT_EQ(c.workspacePersona, PersonaConfiguration::WorkspacePersona::softwareEngineer);
        EXPECT_EQ(c.autonomousModeEnabled, autonomous);
        EXPECT_DOUBLE_EQ(c.aggressivenessLevel, aggressiveness);
        // The persona engine receives the same level as the view model.
        EXPECT_EQ(personaEngine->configuration().aggressivenessLevel, aggressiveness);
        // Once the flag is set, both views tear down the flow and build the header and tab panel.
        for (PopoverView* v : {popover.get(), window.get()}) {
            EXPECT_EQ(v->onboarding(), nullptr);
            EXPECT_NE(v->tabPanel(), nullptr);
            EXPECT_NE(v->header(), nullptr);
        }
    }
}

TEST_F(PopoverViewTest, StorageTabHostsTheInventoryOnlyWithItsEngines)
{
    settings.setPopoverSelectedTab(3);
    auto bare = makeView();
    EXPECT_EQ(bare->tabPanel()->currentPage(), Page::storage);
    // With no engines the storage page has no inventory view.
    EXPECT_EQ(qobject_cast<ModelInventoryView*>(bare->tabPanel()->currentWidget()), nullptr);

    // The roots live under the fixture's temporary directory, so the scan sees only the models
    // made here.
    StorageRoots roots = StorageRoots::forHome(dir.filePath(QStringLiteral("home")).toStdString());
    // Seven models with long names, as a machine that runs local models has them.
    for (int i = 0; i < 7; ++i) {
        // Hub layout: models--<org>--<name>/snapshots/<revision>. Each model gets its own numbered
        // name.
        const QString snapshot = QString::fromStdString(roots.huggingFaceHub)
            + QStringLiteral("/models--some-organisation--A-Rather-Long-Model-Name-%1B-Instruct-GGUF/snapshots/abc")
                  .arg(i);
        QDir().mkpath(snapshot);
        QFile weights(snapshot + QStringLiteral("/model.safetensors"));
        ASSERT_TRUE(weights.open(QIODevice::WriteOnly));
        // 1 << 20 gives each weights file 1 MiB.
        weights.resize(qint64(1) << 20);
    }
    PopoverEngines engines;
    engines.inventoryEngine = std::make_shared<ModelInventoryEngine>(roots);
    engines.developerCacheEngine = std::make_shared<DeveloperCacheEngine>(roots);
    // A weak pointer lets the test see when every holder of the engine has let go.
    std::weak_ptr<ModelInventoryEngine> inventory = engines.inventoryEngine;
    {
        // The engines are moved into the view, and the block ends the view's life before the final
        // checks.
        PopoverView view(*dashboard, *personaVM, PopoverHooks {}, std::move(engines), settings, themes, clock, nullptr);
        view.show();
        auto* storage = qobject_cast<ModelInventoryView*>(view.tabPanel()->currentWidget());
        ASSERT_NE(storage, nullptr);
        EXPECT_TRUE(storage->isVisible());
        // The scan finishes later, so the test waits for all seven rows.
        ASSERT_TRUE(QTest::qWaitFor([&] { return storage->modelsTab().rows().size() == 7; }, 5000));
        QApplication::processEvents();
        // Every row whole in the popover's width, its delete button in reach; all seven in sight,
        // the list taking the height the tab has rather than stopping at 200 px above blank space.
        for (ModelRow* row : storage->modelsTab().rows()) {
            QWidget* remove = row->deleteButton();
            // The delete button's right edge must stay at least 12 px inside the popover's width.
            EXPECT_LE(remove->mapTo(&view, QPoint(remove->width(), 0)).x(), PopoverView::kSize.width() - 12);
            EXPECT_TRUE(remove->isVisible());
            // A visible region that equals the row's rectangle means no part of the row is clipped
            // or scrolled out of sight.
            EXPECT_EQ(row->visibleRegion().boundingRect(), row->rect()) << row->model().name;
        }
    }
    // A row with every badge, from the store with the longest name, still fits the popover's width:
    // its size and last use give way first.
    InventoryModel worst;
    worst.name = "some-organisation/A-Rather-Long-Model-Name-70B-Instruct-GGUF";
    worst.sizeGB = 139.5;
    worst.source = ModelSource::huggingFace;
    worst.path = "/m";
    worst.isArchiveCandidate = worst.isDuplicate = true;
    const Date now = Date::now();
    // 86400 seconds per day, so the last use is 400 days ago.
    worst.lastAccessed = now.addingTimeInterval(-400 * 86400.0);
    ModelRow row(
        worst, Palette::forTheme(AppTheme::standard), false, now, [] {}, [] {});
    // The fullest row must fit within the popover's width less 24 px.
    EXPECT_LE(row.minimumSizeHint().width(), PopoverView::kSize.width() - 24);
    // The popover's copies are gone with it; a scan it started may still hold the engine until it ends.
    EXPECT_TRUE(QTest::qWaitFor([&] { return inventory.expired(); }, 5000));
}
