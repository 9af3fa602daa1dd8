#include "activationreader.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace cb {

ActivationReader::ActivationReader(QWidget* window, std::function<void()> read, When when)
    : QObject(window)
    , m_window(window)
    , m_read(std::move(read))
    , m_when(when)
{
    window->installEventFilter(this);
}

bool ActivationReader::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::WindowDeactivate:
        // The window that takes the activation is the active one by now (none: another program).
        m_leftForOwnBox = isOwnBox(QApplication::activeWindow());
        break;
    case QEvent::WindowActivate:
        if (m_leftForOwnBox)
            m_leftForOwnBox = false;
        else
            read();
        break;
    case QEvent::Show:
        if (m_when == When::ShownOrActivated && !m_asked) {
            m_asked = true;
            QMetaObject::invokeMethod(this, &ActivationReader::readIfStillAsked, Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void ActivationReader::readIfStillAsked()
{
    if (m_asked)
        read();
}

void ActivationReader::read()
{
    m_asked = false;
    if (m_reading)
        return;
    m_reading = true;
    m_read();
    m_reading = false;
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
