#include "hubwindow.h"

#include "adminsigninwindow.h"
#include "mainmenuwindow.h"
#include "registrationwindow.h"
#include "shellwindows.h"
#include "statisticswindow.h"
#include "windowflow.h"
#include "windowgeometry.h"
#include "windowparts.h"

#include <QEvent>
#include <QPushButton>

namespace cb {

HubWindow::HubWindow(const ShellWindows& windows, QWidget* parent)
    : QWidget(parent)
    , m_windows(windows)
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
    QPushButton *b1 = buttons[0], *b2 = buttons[1], *b3 = buttons[2], *b4 = buttons[3], *b5 = buttons[4];
    setTabOrder(b1, b2);
    setTabOrder(b2, b3);
    setTabOrder(b3, b4);
    setTabOrder(b4, b5);

    connect(b1, &QPushButton::clicked, this, &HubWindow::BitBtn1Click);
    connect(b2, &QPushButton::clicked, this, &HubWindow::BitBtn2Click);
    connect(b3, &QPushButton::clicked, this, &HubWindow::BitBtn3Click);
    connect(b4, &QPushButton::clicked, this, &HubWindow::BitBtn4Click);
    connect(b5, &QPushButton::clicked, this, &HubWindow::BitBtn5Click);
}

void HubWindow::BitBtn1Click()
{
    setVisibleFlag(m_windows.registration, true);
}
void HubWindow::BitBtn2Click()
{
    showModeless(m_windows.statistics);
}
void HubWindow::BitBtn3Click()
{
    showModal(m_windows.adminSignIn);
}
void HubWindow::BitBtn4Click()
{
    close();
}
void HubWindow::BitBtn5Click()
{
    showModal(m_windows.mainMenu);
}

void HubWindow::FormActivate()
{
    setVisibleFlag(m_windows.registration, false);
}

bool HubWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QWidget::event(event);
}

} // namespace cb
