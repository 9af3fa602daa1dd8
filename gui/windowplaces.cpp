/*
 * Saves a window's geometry under its object name in ReaderPlaces each time the window is hidden,
 * unless it is minimized. The constructor restores the geometry before installing the event
 * filter. restore() then shrinks and moves the window so that its whole frame fits the available
 * area of the screen under the window's centre.
 */
#include "windowplaces.h"

#include "readerplaces.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace cb {

WindowPlaceKeeper::WindowPlaceKeeper(QWidget* window, ReaderPlaces* places)
    : QObject(window)
    , m_window(window)
    , m_places(places)
{
    restore();
    window->installEventFilter(this);
}

WindowPlaceKeeper::~WindowPlaceKeeper() = default;

bool WindowPlaceKeeper::restore()
{
    const QByteArray kept = m_places->windowPlace(m_window->objectName());
    if (kept.isEmpty() || !m_window->restoreGeometry(kept))
        return false;
    // restoreGeometry keeps a window on a screen of the same size; a place from a larger screen is
    // moved and shrunk onto the one the window now lies on.
    QScreen* screen = QGuiApplication::screenAt(m_window->geometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return true;
    const QRect free = screen->availableGeometry();
    const QRect frame = m_window->frameGeometry();
    // frameExtra is the title bar and borders, so the clamp works on the outer frame. Example:
    // free area 0,0 1920x1040, frame extra 0x30, restored 2000x1200 at 5000,4000. The size becomes
    // 1920x1010 and the outer size 1920x1040, so both bounds are 0 and the window moves to 0,0.
    const QSize frameExtra = frame.size() - m_window->geometry().size();
    QSize size = m_window->size().boundedTo(free.size() - frameExtra);
    size = size.expandedTo(m_window->minimumSize());
    if (size != m_window->size())
        m_window->resize(size);
    QPoint place = m_window->pos();
    const QSize outer = size + frameExtra;
    // qMax keeps the upper bound from falling below the lower one when the frame is still larger
    // than the free area (a minimum size larger than the screen); the window then sits at the left
    // or top edge.
    place.setX(qBound(free.left(), place.x(), qMax(free.left(), free.right() + 1 - outer.width())));
    place.setY(qBound(free.top(), place.y(), qMax(free.top(), free.bottom() + 1 - outer.height())));
    if (place != m_window->pos())
        m_window->move(place);
    return true;
}

void WindowPlaceKeeper::keep()
{
    m_places->setWindowPlace(m_window->objectName(), m_window->saveGeometry());
}

bool WindowPlaceKeeper::eventFilter(QObject* watched, QEvent* event)
{
    // Skipping minimized hides keeps a minimize from overwriting the last normal place.
    if (watched == m_window && event->type() == QEvent::Hide && !m_window->isMinimized())
        keep();
    return QObject::eventFilter(watched, event);
}

} // namespace cb
