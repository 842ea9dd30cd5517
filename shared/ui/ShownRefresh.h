#pragma once

#include <QObject>

#include <functional>

class QWidget;

// A view's refresh from its models, done only while the view is on screen. A request while it is hidden
// (a closed window, a tab not chosen) does nothing but note that the view is behind; the view catches
// up once, as it is next shown. Connect the models' change signals to request().
class ShownRefresh : public QObject
{
public:
    // Owned by `view`.
    ShownRefresh(QWidget* view, std::function<void()> refresh);

    void request();
    // Whether a request waits for the view to be shown.
    bool isBehind() const { return m_behind; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_view;
    std::function<void()> m_refresh;
    bool m_behind = false;
};
