/*
 * A widget that shows the menu-bar strip and supplies the tray's pixmap, icon and tool tip from
 * one stored MenuBarFigures. readFigures rebuilds the figures from the dashboard model, persona
 * tracker and settings on any of their signals. It then eases the ring toward the new CPU
 * fraction, updates geometry and the tool tip, and emits drawingChanged for whoever draws the
 * tray. While the widget is hidden it only stores the figures and sets m_behind; showEvent clears
 * that flag by catching up geometry and the tool tip. paintEvent fits the strip into the widget
 * and paints it with the animated ring fraction.
 */
#include "MenuBarView.h"

#include "MenuBarDrawing.h"
#include "MenuBarFigures.h"
#include "engines/DashboardViewModel.h"
#include "records/ActivePersonaTracker.h"
#include "records/ThemeManager.h"
#include "ui/ViewSettings.h"

#include <QPainter>

#include <utility>

// Delegates with the shared settings, persona tracker and theme manager.
MenuBarView::MenuBarView(DashboardViewModel& dashboardVM, bool hideCpuRing, QWidget* parent)
    : MenuBarView(dashboardVM, hideCpuRing, ViewSettings::shared(), ActivePersonaTracker::shared(),
        ThemeManager::shared(), parent)
{
}

MenuBarView::MenuBarView(DashboardViewModel& dashboardVM, bool hideCpuRing, ViewSettings& settings,
    ActivePersonaTracker& personaTracker, ThemeManager& themes, QWidget* parent)
    : QWidget(parent)
    , m_dashboardVM(dashboardVM)
    , m_settings(settings)
    , m_personaTracker(personaTracker)
    , m_hideCpuRing(hideCpuRing)
    , m_figures(std::make_unique<MenuBarFigures>())
    , m_palette(Palette::forTheme(themes.currentTheme()))
{
    // With a translucent background, only the strip's own pixels cover whatever hosts the label.
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(tr("Quorvane Pro status"));

    // SwiftUI's ease-in-out timing curve.
    QEasingCurve easeInOut(QEasingCurve::BezierSpline);
    // Control points (0.42, 0) and (0.58, 1) give a slow start and a slow finish.
    easeInOut.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    m_ringAnimation.setEasingCurve(easeInOut);
    m_ringAnimation.setDuration(kRingAnimationMs);
    // Each animation step stores the fraction and repaints; only paintEvent reads m_ringFraction.
    connect(&m_ringAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_ringFraction = v.toDouble();
        update();
    });

    // Once a tick, after every figure it changed (the CPU load, memory, the thermal state, the AI history).
    connect(&m_dashboardVM, &DashboardViewModel::figuresChanged, this, &MenuBarView::readFigures);
    connect(&m_personaTracker, &ActivePersonaTracker::activePersonasChanged, this, &MenuBarView::readFigures);
    connect(&m_settings, &ViewSettings::menuBarSettingsChanged, this, &MenuBarView::readFigures);
    // A theme change touches only the palette, so it repaints and tells listeners without
    // rereading the figures.
    followTheme(themes, this, [this](const Palette& palette) {
        m_palette = palette;
        update();
        emit drawingChanged();
    });

    readFigures();
    // The first readFigures may start easing from the default figures. Stopping it and setting the
    // fraction directly shows the current load at once.
    m_ringAnimation.stop();
    m_ringFraction = MenuBarDrawing::ringFraction(m_figures->cpuUsage);
}

MenuBarView::~MenuBarView() = default;

void MenuBarView::readFigures()
{
    MenuBarFigures f;
    // Each optional source is copied only when present; otherwise the field keeps its
    // MenuBarFigures default.
    if (const auto& thermal = m_dashboardVM.thermalState())
        f.thermalLevel = thermal->level;
    if (const auto& memory = m_dashboardVM.memoryState())
        f.headroomGB = MenuBarFigures::headroomOf(*memory);
    f.cpuUsage = m_dashboardVM.cpuUsage();
    f.aiMemoryHistory = m_dashboardVM.aiMemoryHistory();
    f.activePersonas = m_personaTracker.activePersonas();
    f.showSparkline = m_settings.showMenuBarSparkline();
    f.showCPURing = m_settings.showMenuBarCPURing();
    f.showTextReadouts = m_settings.showMenuBarTextReadouts();
    f.hideCpuRing = m_hideCpuRing;

    const double target = MenuBarDrawing::ringFraction(f.cpuUsage);
    // The loads are compared as ring fractions, so a move from 120 to 150, both 1.0, starts no
    // animation.
    const bool ringMoves = target != MenuBarDrawing::ringFraction(m_figures->cpuUsage);
    if (!isVisible()) {
        // A label that is not on screen (the tray paints from the figures) spends nothing on easing,
        // measuring or repainting; it catches up when it is shown.
        *m_figures = std::move(f);
        m_ringAnimation.stop();
        m_ringFraction = target;
        m_behind = true;
        emit drawingChanged();
        return;
    }
    // Both layouts are measured before the figures are replaced; only a change of size calls
    // updateGeometry.
    const bool resized = MenuBarDrawing::layout(f).size != MenuBarDrawing::layout(*m_figures).size;
    *m_figures = std::move(f);
    if (ringMoves) {
        m_ringAnimation.stop();
        // The animation starts from the current eased value, not the old target, so an interrupted
        // ease carries on without a jump.
        m_ringAnimation.setStartValue(m_ringFraction);
        m_ringAnimation.setEndValue(target);
        m_ringAnimation.start();
    }
    if (resized)
        updateGeometry();
    setToolTip(trayToolTip());
    update();
    emit drawingChanged();
}

void MenuBarView::showEvent(QShowEvent* event)
{
    // std::exchange reads and clears the flag in one step, so the catch-up runs only after updates
    // that came while hidden.
    if (std::exchange(m_behind, false)) {
        updateGeometry();
        setToolTip(trayToolTip());
    }
    QWidget::showEvent(event);
}

QPixmap MenuBarView::trayPixmap(int size, qreal devicePixelRatio) const
{
    return MenuBarDrawing::trayPixmap(*m_figures, size, devicePixelRatio);
}

QIcon MenuBarView::trayIcon() const
{
    return MenuBarDrawing::trayIcon(*m_figures);
}

QString MenuBarView::trayToolTip() const
{
    return MenuBarDrawing::toolTip(*m_figures);
}

QSize MenuBarView::sizeHint() const
{
    // The hint is the strip's natural size, rounded by toSize.
    return MenuBarDrawing::layout(*m_figures).size.toSize();
}

void MenuBarView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QSizeF natural = MenuBarDrawing::layout(*m_figures).size;
    // A host shorter or narrower than the strip gets the strip shrunk to fit, never cut off.
    const double scale = std::min({1.0, width() / natural.width(), height() / natural.height()});
    // The scaled strip is centred; in the example above it is offset 2.2 px down.
    p.translate((width() - natural.width() * scale) / 2, (height() - natural.height() * scale) / 2);
    p.scale(scale, scale);
    MenuBarDrawing::paint(p, *m_figures, m_palette, m_ringFraction);
}
