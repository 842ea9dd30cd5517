#include "AllFiguresWhileShown.h"

#include "engines/DashboardViewModel.h"

#include <QEvent>
#include <QWidget>

AllFiguresWhileShown::AllFiguresWhileShown(QWidget* view, DashboardViewModel& model)
    : QObject(view)
    , m_view(view)
    , m_model(model)
{
    view->installEventFilter(this);
    hold(view->isVisible());
}

AllFiguresWhileShown::~AllFiguresWhileShown()
{
    hold(false);
}

bool AllFiguresWhileShown::eventFilter(QObject* watched, QEvent* event)
{
    // A minimised window gets a hide event of its own and a show event when it is restored.
    if (watched == m_view && event->type() == QEvent::Show)
        hold(true);
    else if (watched == m_view && event->type() == QEvent::Hide)
        hold(false);
    return QObject::eventFilter(watched, event);
}

void AllFiguresWhileShown::hold(bool held)
{
    if (held == m_held)
        return;
    m_held = held;
    if (held)
        m_model.retainAllFigures();
    else
        m_model.releaseAllFigures();
}
