/*
 * Builds the frame the page viewers share from a Design: a page view, a list panel that sits
 * either at a fixed width beside the view or behind a splitter, a bottom panel with optional back
 * and forward buttons, and a menu bar whose commands act on the page view. Each menu and button
 * handler is a thin wrapper that calls one PageView method or closes the window. Zoom is tied to
 * the ReaderPlaces given to setPlaces. Each zoom change is written there, and each showing of the
 * window reads it back, so viewers that share one ReaderPlaces show the same zoom.
 */
#include "viewerwindow.h"

#include "messages.h"
#include "pageview.h"
#include "readerplaces.h"
#include "windowgeometry.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QVBoxLayout>

namespace cb {

Panel::Panel(const QString& objectName, QWidget* parent)
    : QFrame(parent)
{
    setObjectName(objectName);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
}

void Panel::setCaption(const QString& caption)
{
    // update() schedules a repaint so the new caption appears; setting the same text again still
    // repaints.
    m_caption = caption;
    update();
}

void Panel::paintEvent(QPaintEvent* event)
{
    // The frame is painted first so the caption is drawn on top of it; an empty caption skips the
    // painter entirely.
    QFrame::paintEvent(event);
    if (m_caption.isEmpty())
        return;
    QPainter painter(this);
    painter.drawText(contentsRect(), Qt::AlignCenter, m_caption);
}

ViewerWindow::ViewerWindow(const Design& design, QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(design.objectName);
    setWindowTitle(design.caption);
    setFont(pixelFont(QStringLiteral("MS Sans Serif"), 11));

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("ClientArea"));
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_pageView = new PageView(central);
    m_listPanel = new Panel(QStringLiteral("sPanel2"), central);
    // This replaces the Raised Panel frame set by the Panel constructor with a styled panel, which
    // is drawn the way the current style draws one.
    m_listPanel->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    auto* listLayout = new QVBoxLayout(m_listPanel);
    listLayout->setContentsMargins(2, 2, 2, 2);

    // With a splitter the reader can drag the border. The page view takes all extra width (stretch
    // 1 against 0), and neither side can be collapsed to nothing.
    if (design.splitter) {
        m_splitter = new QSplitter(Qt::Horizontal, central);
        m_splitter->setObjectName(QStringLiteral("sSplitter1"));
        m_splitter->addWidget(m_pageView);
        m_splitter->addWidget(m_listPanel);
        m_splitter->setStretchFactor(0, 1);
        m_splitter->setStretchFactor(1, 0);
        m_splitter->setCollapsible(0, false);
        m_splitter->setCollapsible(1, false);
        // The list gets its designed width and the page view the rest of the designed window
        // width; for example, a design 800 wide with a 200 list starts as 600 and 200.
        m_splitter->setSizes({design.geometry.width() - design.listPanelWidth, design.listPanelWidth});
        column->addWidget(m_splitter, 1);
    } else {
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        // Without a splitter the list width is fixed, and only the page view (stretch 1) grows or
        // shrinks with the window.
        m_listPanel->setFixedWidth(design.listPanelWidth);
        row->addWidget(m_pageView, 1);
        row->addWidget(m_listPanel);
        column->addLayout(row, 1);
    }

    auto* bottom = new Panel(QStringLiteral("sPanel1"), central);
    bottom->setFixedHeight(41);
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    // The stretch pushes sPanel3 against the right edge of the 41-pixel bottom strip, at its
    // designed width.
    bottomLayout->addStretch(1);
    auto* bottomRight = new Panel(QStringLiteral("sPanel3"), bottom);
    bottomRight->setFixedWidth(design.bottomRightWidth);
    bottomLayout->addWidget(bottomRight);
    column->addWidget(bottom);
    setCentralWidget(central);

    if (design.buttons) {
        auto* back = new QPushButton(QStringLiteral("<<"), bottomRight);
        back->setObjectName(QStringLiteral("sButton1"));
        // The buttons have no layout: each is placed at an absolute 75×25 rectangle inside
        // sPanel3, at the point the design gives.
        back->setGeometry(QRect(design.backButton, QSize(75, 25)));
        auto* forward = new QPushButton(QStringLiteral(">>"), bottomRight);
        forward->setObjectName(QStringLiteral("sButton2"));
        forward->setGeometry(QRect(design.forwardButton, QSize(75, 25)));
        connect(back, &QPushButton::clicked, this, &ViewerWindow::goBack);
        connect(forward, &QPushButton::clicked, this, &ViewerWindow::goForward);
    }

    // Menu bar MainMenu1.
    menuBar()->setObjectName(QStringLiteral("MainMenu1"));
    const ViewerMenuTexts& t = design.menu;
    QMenu* file = menuBar()->addMenu(t.n1);
    file->setObjectName(QStringLiteral("N1"));
    QMenu* view = menuBar()->addMenu(t.n5);
    view->setObjectName(QStringLiteral("N5"));
    // Adds a named action to a menu and connects it to a ViewerWindow command on this window; the
    // default empty key sequence leaves the action without a shortcut.
    auto item = [this](QMenu* menu, const char* name, const QString& text, void (ViewerWindow::*handler)(),
                       const QKeySequence& shortcut = {}) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(shortcut);
        connect(action, &QAction::triggered, this, handler);
    };
    item(file, "N2", t.n2, &ViewerWindow::printPreview);
    item(file, "N3", t.n3, &ViewerWindow::print, QKeySequence::Print);
    item(file, "N4", t.n4, &ViewerWindow::closeViewer);
    item(view, "N6", t.n6, &ViewerWindow::goBack, QKeySequence::Back);
    item(view, "N7", t.n7, &ViewerWindow::goForward, QKeySequence::Forward);
    item(view, "N8", t.n8, &ViewerWindow::refresh, QKeySequence::Refresh);
    // Ctrl+F searches from anywhere in the window, the tree or list included.
    item(view, "N9", t.n9, &ViewerWindow::search, QKeySequence::Find);

    // Zoom, as readers know it: Ctrl++ (also Ctrl+= on keyboards without a plus key), Ctrl+-, Ctrl+0.
    view->addSeparator();
    // Unlike item, this connects straight to a PageView slot and takes several shortcuts.
    // Ctrl+Shift+Plus also catches keyboards where plus needs Shift.
    auto zoomItem = [this, view](const char* name, msg::Id text, const QList<QKeySequence>& keys,
                                 void (PageView::*handler)()) {
        QAction* action = view->addAction(msg::text(text));
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcuts(keys);
        connect(action, &QAction::triggered, m_pageView, handler);
    };
    zoomItem("zoomIn", msg::Id::ViewerZoomIn,
             {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal),
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Plus)},
             &PageView::zoomIn);
    zoomItem("zoomOut", msg::Id::ViewerZoomOut, {QKeySequence(Qt::CTRL | Qt::Key_Minus)}, &PageView::zoomOut);
    zoomItem("zoomReset", msg::Id::ViewerZoomReset, {QKeySequence(Qt::CTRL | Qt::Key_0)},
             &PageView::resetZoom);
    // Every zoom the page view reports is stored when places are set; with none set, it is
    // dropped.
    connect(m_pageView, &PageView::zoomChanged, this, [this](double factor) {
        if (m_places)
            m_places->setZoom(factor);
    });

    // F10 opens the menu bar from the keyboard; the arrow keys go on from there.
    auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    // Activating the file menu's title action opens the menu bar at its first menu.
    connect(menuKey, &QShortcut::activated, this,
            [this, file] { menuBar()->setActiveAction(file->menuAction()); });

    // The designed place and size are applied last, after every child widget and menu has been
    // created.
    setDesignedWindow(this, design.geometry.left(), design.geometry.top(), design.geometry.width(),
                      design.geometry.height());
}

void ViewerWindow::setPlaces(ReaderPlaces* places)
{
    m_places = places;
}

void ViewerWindow::setVisible(bool visible)
{
    // The kept zoom is read on each show, not only the first, and hiding the window reads nothing.
    if (visible && m_places)
        m_pageView->setZoomFactor(m_places->zoom()); // another viewer may have changed it
    // The engine is started before the base class shows the window, so it already exists when the
    // window first appears.
    if (visible)
        m_pageView->ensureEngine();
    QMainWindow::setVisible(visible);
}

void ViewerWindow::setListWidget(QWidget* widget)
{
    // Each widget is appended to the list panel's vertical layout, below any added earlier, inside
    // its 2-pixel margins.
    m_listPanel->layout()->addWidget(widget);
}

void ViewerWindow::printPreview()
{
    m_pageView->printPreview();
}
void ViewerWindow::print()
{
    m_pageView->print();
}
// closeViewer closes the window itself; every other command forwards unchanged to the page view.
void ViewerWindow::closeViewer()
{
    close();
}
void ViewerWindow::goBack()
{
    m_pageView->goBack();
}
void ViewerWindow::goForward()
{
    m_pageView->goForward();
}
void ViewerWindow::refresh()
{
    m_pageView->refresh();
}
void ViewerWindow::search()
{
    m_pageView->find();
}

} // namespace cb
