#include "activationreader.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace cb {

ActivationReader::ActivationReader(QWidget* window, std::function<void()> read, When when)
    : QObject(window)
    , m_window(window)
    , m_read(std::move(read))
    , m_when(when)
{
    window->installEventFilter(this);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &ActivationReader::onFocusWindowChanged);
}

bool ActivationReader::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::WindowActivate:
        ask();
        break;
    case QEvent::Show:
        if (m_when == When::ShownOrActivated)
            ask();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void ActivationReader::ask()
{
    // The reading runs once the window is on screen and active, not inside the event: a box it
    // opens then takes the activation from a window that has it. By then the focus change that
    // tells where the activation came from is in too. An activation while the reading runs (the
    // window's first one may come in while the reading's box is up) asks for nothing.
    if (m_asked || m_reading)
        return;
    m_asked = true;
    QMetaObject::invokeMethod(this, &ActivationReader::read, Qt::QueuedConnection);
}

void ActivationReader::read()
{
    m_asked = false;
    const bool backFromOwnBox = m_backFromOwnBox;
    m_backFromOwnBox = false;
    if (backFromOwnBox || m_reading)
        return;
    m_reading = true;
    m_read();
    m_reading = false;
}

void ActivationReader::onFocusWindowChanged(QWindow* focused)
{
    if (!focused)
        return;
    if (focused == m_window->windowHandle()) {
        m_backFromOwnBox = m_focusOnOwnBox;
        m_focusOnOwnBox = false;
        return;
    }
    m_backFromOwnBox = false;
    m_focusOnOwnBox = false;
    const auto windows = QApplication::topLevelWidgets();
    for (const QWidget* w : windows) {
        if (w->windowHandle() == focused) {
            m_focusOnOwnBox = isOwnBox(w);
            return;
        }
    }
}

bool ActivationReader::isOwnBox(const QWidget* widget) const
{
    // A box holds the user until it is closed; a modeless window of ours is a window of its own.
    if (!widget || !widget->isModal())
        return false;
    for (const QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (parent == m_window)
            return true;
    }
    return false;
}

} // namespace cb
