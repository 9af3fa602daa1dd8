#pragma once

#include <QObject>

class QWidget;

namespace cb {

class ReaderPlaces;

// Keeps a window's size and place in the reader's places: the kept ones are given back when it
// starts keeping (before the window is first shown), and the window's are kept each time it is
// hidden and when the keeper goes. A kept place that lies off the screens (a smaller screen, a
// screen gone) is brought back onto the screen the window would show on, shrunk to fit.
class WindowPlaceKeeper : public QObject
{
    Q_OBJECT
public:
    WindowPlaceKeeper(QWidget* window, ReaderPlaces* places);
    ~WindowPlaceKeeper() override;

    void keep();
    // Gives the kept place back; false when none is kept or it cannot be read.
    bool restore();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    ReaderPlaces* m_places;
};

} // namespace cb
