#include "mainmenuwindow.h"

#include "edition.h"
#include "windowgeometry.h"
#include "windowparts.h"

#include <QCloseEvent>
#include <QEvent>
#include <QPushButton>

namespace cb {

MainMenuWindow::MainMenuWindow(const Edition& edition, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TForm4"));
    setWindowTitle(QStringLiteral("Жумысты бастау"));
    setFixedWindow(this, 355, 130, 313, 257);

    // In tab order.
    const auto buttons = makePictureButtons(
        addFillingPanel(this),
        {{"BitBtn1",
          QStringLiteral("Теориялык болім"),
          QStyle::SP_FileDialogContentsView,
          {24, 24, 249, 33},
          true},
         {"BitBtn2", edition.mainMenu.independentWorkButton, QStyle::SP_FileIcon, {24, 152, 249, 33}, true},
         {"BitBtn3", QStringLiteral("Тестілеу"), QStyle::SP_DialogApplyButton, {24, 72, 249, 33}, true},
         {"BitBtn5", QStringLiteral("Косымша"), QStyle::SP_FileDialogInfoView, {24, 112, 249, 33}, true}},
        pixelFont(QStringLiteral("Georgia"), 13, true, true));
    QPushButton *b1 = buttons[0], *b2 = buttons[1], *b3 = buttons[2], *b5 = buttons[3];
    setTabOrder(b1, b2);
    setTabOrder(b2, b3);
    setTabOrder(b3, b5);

    connect(b1, &QPushButton::clicked, this, &MainMenuWindow::theoryRequested);
    connect(b2, &QPushButton::clicked, this, &MainMenuWindow::independentWorkRequested);
    connect(b3, &QPushButton::clicked, this, &MainMenuWindow::testRequested);
    connect(b5, &QPushButton::clicked, this, &MainMenuWindow::supplementaryRequested);
}

bool MainMenuWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        emit activated();
    return QWidget::event(event);
}

void MainMenuWindow::closeEvent(QCloseEvent* event)
{
    emit closed();
    event->accept();
}

} // namespace cb
