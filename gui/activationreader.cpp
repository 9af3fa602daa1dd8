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

namespace {
// How long after a reading's box closed an activation of the window still counts as coming back
// from it: the window system's answer to the closing may come late, never a user's switch.
constexpr qint64 kBoxReturnMs = 2000;
} // namespace

bool ActivationReader::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window) {
        // Installed on the application while a reading runs: notes the boxes it opens.
        if (m_reading && event->type() == QEvent::Show && watched->isWidgetType() &&
            isOwnBox(static_cast<QWidget*>(watched)))
            m_readingBoxShown = true;
        return QObject::eventFilter(watched, event);
    }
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
    const bool soonAfterReadingBox =
        m_sinceReadingBox.isValid() && m_sinceReadingBox.elapsed() < kBoxReturnMs;
    m_sinceReadingBox.invalidate();
    if (backFromOwnBox || soonAfterReadingBox || m_reading)
        return;
    m_reading = true;
    m_readingBoxShown = false;
    qApp->installEventFilter(this);
    m_read();
    qApp->removeEventFilter(this);
    m_reading = false;
    if (m_readingBoxShown)
        m_sinceReadingBox.start();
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
            break;
        }
    }
    if (!m_focusOnOwnBox)
        m_sinceReadingBox.invalidate(); // the user went elsewhere: coming back is theirs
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
