#pragma once

#include "edition.h"

#include <QFrame>
#include <QMainWindow>
#include <QPoint>

class QPushButton;
class QSplitter;

namespace cb {

class PageView;
class ReaderPlaces;

// A skinned panel with a caption of its own (painted where no child covers it).
class Panel : public QFrame
{
    Q_OBJECT
public:
    explicit Panel(const QString& objectName, QWidget* parent = nullptr);
    void setCaption(const QString& caption);
    QString caption() const { return m_caption; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_caption;
};

// The frame the three page viewers share: the page view on the left, a list panel (sPanel2) of
// fixed width on the right (or behind a splitter), a bottom panel (sPanel1) whose right part
// (sPanel3) may hold "<<" and ">>", and the menu bar with the page commands N2..N9.
// Resizing the window changes only the page view.
class ViewerWindow : public QMainWindow
{
    Q_OBJECT
public:
    struct Design
    {
        QString objectName;
        QString caption;
        QRect geometry;       // designed place and size
        int listPanelWidth;   // sPanel2
        int bottomRightWidth; // sPanel3
        ViewerMenuTexts menu;
        bool splitter = false; // sSplitter1 between page view and list panel
        bool buttons = false;  // "<<" and ">>" in sPanel3
        QPoint backButton;     // places of sButton1 and sButton2 in sPanel3
        QPoint forwardButton;
    };

    explicit ViewerWindow(const Design& design, QWidget* parent = nullptr);

    PageView* pageView() const { return m_pageView; }
    Panel* listPanel() const { return m_listPanel; }

    // Menu commands (N2..N9); "<<" and ">>" go back and forward as well.
    void printPreview();
    void print();
    void closeViewer();
    void goBack();
    void goForward();
    void refresh();
    void search();

    // Where the zoom is kept for the account; the view takes the kept zoom each time the window
    // is shown, and every zoom the reader chooses is kept. May stay unset (nothing is kept).
    void setPlaces(ReaderPlaces* places);
    ReaderPlaces* places() const { return m_places; }

    // Starts the page view's engine before the window is first shown.
    void setVisible(bool visible) override;

protected:
    // The widget that fills the list panel.
    void setListWidget(QWidget* widget);

private:
    PageView* m_pageView;
    Panel* m_listPanel;
    QSplitter* m_splitter = nullptr;
    ReaderPlaces* m_places = nullptr;
};

} // namespace cb
