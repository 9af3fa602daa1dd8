#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <functional>

class QWidget;
class QWindow;

namespace cb {

// Reads a window's data again each time the window becomes the active window, but not when the
// activation only comes back from one of the window's own boxes (a modal window with this window
// among its parents: an error box, a question, a password prompt): a reading that fails and says
// so in a box would otherwise report itself over and over. The reading runs just after the event
// that asks for it; a showing and an activation that come together read once. (A modeless window
// of its own shares the window's activation: going to it and back is no activation at all.) One reading runs
// at a time: activations that come while it runs ask for nothing. A box the reading opened and
// that closed before the focus reached it (closed at once, or on a slow display) still counts: the
// activation that follows it soon after is its return, not the user's. Owned by the window.
class ActivationReader : public QObject
{
    Q_OBJECT
public:
    enum class When {
        Activated,        // each activation
        ShownOrActivated, // also each showing, where the window system sends no activation
                          // because the window never lost it
    };

    ActivationReader(QWidget* window, std::function<void()> read, When when = When::Activated);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ask();
    void read();
    void onFocusWindowChanged(QWindow* focused);
    bool isOwnBox(const QWidget* widget) const;

    QWidget* m_window;
    std::function<void()> m_read;
    When m_when;
    bool m_asked = false;            // a reading is asked for and has not run yet
    bool m_reading = false;          // the reading runs (a box of its own may be open)
    bool m_focusOnOwnBox = false;    // the last window that took the focus was one of our boxes
    bool m_backFromOwnBox = false;   // the focus came back to the window from such a box
    bool m_readingBoxShown = false;  // the running reading opened one of our boxes
    QElapsedTimer m_sinceReadingBox; // runs from the end of a reading that opened a box
};

} // namespace cb
