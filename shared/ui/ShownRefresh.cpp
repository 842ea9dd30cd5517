/*
 * Runs a view's refresh only while the view is visible, noting a skipped request and replaying it
 * once at the next Show event.
 */
#include "ShownRefresh.h"

#include <QEvent>
#include <QWidget>

#include <utility>

ShownRefresh::ShownRefresh(QWidget* view, std::function<void()> refresh)
    : QObject(view)
    , m_view(view)
    , m_refresh(std::move(refresh))
{
    // Parented to the view, so this filter lives exactly as long as the view.
    view->installEventFilter(this);
}

void ShownRefresh::request()
{
    if (!m_view->isVisible()) {
        m_behind = true;
        return;
    }
    m_behind = false;
    m_refresh();
}

bool ShownRefresh::eventFilter(QObject* watched, QEvent* event)
{
    // Before the view's own show handling and its first paint.
    if (watched == m_view && event->type() == QEvent::Show && std::exchange(m_behind, false))
        m_refresh();
    // Returning the base result lets the Show event still reach the view.
    return QObject::eventFilter(watched, event);
}
