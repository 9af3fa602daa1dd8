/*
 * Runs a window modal without QDialog. showModal hides a visible window, makes it
 * application-modal and shows it through showModeless. It then spins a local event loop, which a
 * HideWatcher ends when the window is hidden or destroyed.
 */
#include "windowflow.h"

#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>

namespace cb {

namespace {
// Ends a local event loop when the watched window is hidden or destroyed.
class HideWatcher : public QObject
{
public:
    HideWatcher(QWidget* window, QEventLoop* loop)
        : m_loop(loop)
    {
        window->installEventFilter(this);
        connect(window, &QObject::destroyed, loop, &QEventLoop::quit);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Minimizing also sends a Hide event while the widget still counts as visible; the
        // isVisible() check keeps that from ending the loop.
        if (event->type() == QEvent::Hide && !static_cast<QWidget*>(watched)->isVisible())
            m_loop->quit();
        return false;
    }

private:
    QEventLoop* m_loop;
};
} // namespace

void showModal(QWidget* window)
{
    if (window->isVisible())
        window->hide();
    window->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    HideWatcher watcher(window, &loop);
    // The window may be deleted while the loop runs; the guard keeps the cleanup below from
    // touching it then.
    QPointer<QWidget> guard(window);
    showModeless(window);
    loop.exec(QEventLoop::DialogExec);
    if (guard) {
        guard->removeEventFilter(&watcher);
        guard->setWindowModality(Qt::NonModal);
    }
}

void showModeless(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

void setVisibleFlag(QWidget* window, bool visible)
{
    if (visible)
        showModeless(window);
    else
        window->hide();
}

} // namespace cb
