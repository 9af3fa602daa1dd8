#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace cb {

// Reads a window's data again each time the window becomes the active window, but not when the
// activation only comes back from one of the window's own boxes (a modal window with this window
// among its parents: an error box, a question, a password prompt): a reading that fails and says
// so in a box would otherwise report itself over and over. An activation reads at once; a showing
// reads once the window is on screen, unless an activation has read meanwhile. (A modeless window
// of its own shares the window's activation: going to it and back is no activation at all.) One reading runs
// at a time: activations that come while it runs ask for nothing. Owned by the window.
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
    void read();
    void readIfStillAsked();
    bool isOwnBox(const QWidget* widget) const;

    QWidget* m_window;
    std::function<void()> m_read;
    When m_when;
    bool m_asked = false;         // a showing asked for a reading that has not run yet
    bool m_reading = false;       // the reading runs (a box of its own may be open)
    bool m_leftForOwnBox = false; // the window gave the activation to one of its own boxes
};

} // namespace cb
