/*
 * Lays out the hub window at a fixed geometry with five picture buttons on a filling panel. Tab
 * order follows where the buttons stand on screen. Four of the buttons turn their clicks into
 * request signals that the owner routes to other windows, and the exit button closes the window.
 * Every window activation is also passed on as the activated signal.
 */
#include "hubwindow.h"

#include "windowgeometry.h"
#include "windowparts.h"

#include <QEvent>
#include <QPushButton>

namespace cb {

HubWindow::HubWindow(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TForm3"));
    setWindowTitle(QStringLiteral("Тіркелу"));
    setFixedWindow(this, 229, 149, 412, 259);

    // In tab order.
    const auto buttons = makePictureButtons(
        addFillingPanel(this),
        {{"BitBtn1", QStringLiteral("Тіркелу"), QStyle::SP_FileDialogNewFolder, {81, 19, 211, 33}, true},
         {"BitBtn2",
          QStringLiteral("Статистика"),
          QStyle::SP_FileDialogDetailedView,
          {82, 60, 211, 33},
          true},
         {"BitBtn3", QStringLiteral("Кері"), QStyle::SP_ArrowBack, {82, 100, 210, 33}, true},
         {"BitBtn4", QStringLiteral("Шыгу"), QStyle::SP_DialogCloseButton, {100, 183, 177, 33}, true},
         {"BitBtn5", QStringLiteral("Жумысты бастау"), QStyle::SP_MediaPlay, {82, 141, 209, 32}, false}},
        pixelFont(QStringLiteral("Georgia"), 16, true, true));
    // b4 and b5 are taken from positions 3 and 4 of the list above, which are BitBtn4 (Шыгу) and
    // BitBtn5 (Жумысты бастау).
    QPushButton *b1 = buttons[0], *b2 = buttons[1], *b3 = buttons[2], *b4 = buttons[3], *b5 = buttons[4];
    setTabOrder(b1, b2);
    setTabOrder(b2, b3);
    // Tab goes as the eye reads, top to bottom: "Жумысты бастау" before "Шыгу".
    setTabOrder(b3, b5);
    setTabOrder(b5, b4);

    connect(b1, &QPushButton::clicked, this, &HubWindow::registrationRequested);
    connect(b2, &QPushButton::clicked, this, &HubWindow::statisticsRequested);
    connect(b3, &QPushButton::clicked, this, &HubWindow::adminSignInRequested);
    connect(b4, &QPushButton::clicked, this, &QWidget::close); // closing only hides it
    connect(b5, &QPushButton::clicked, this, &HubWindow::mainMenuRequested);
}

bool HubWindow::event(QEvent* event)
{
    // This is emitted on every activation, before the base class handles the event; the owner uses
    // it to hide the registration window.
    if (event->type() == QEvent::WindowActivate)
        emit activated();
    return QWidget::event(event);
}

} // namespace cb
