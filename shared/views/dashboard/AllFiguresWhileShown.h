#pragma once

#include <QObject>

class DashboardViewModel;
class QWidget;

// Holds every figure of the dashboard model (DashboardViewModel::retainAllFigures) while a view is on
// screen, and lets them go when it is hidden, minimised or gone: with no window open the model's ticks
// read only what the tray shows.
class AllFiguresWhileShown : public QObject
{
public:
    // Owned by `view`; `model` outlives it.
    AllFiguresWhileShown(QWidget* view, DashboardViewModel& model);
    ~AllFiguresWhileShown() override;

    bool holds() const { return m_held; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void hold(bool held);

    QWidget* m_view;
    DashboardViewModel& m_model;
    bool m_held = false;
};
