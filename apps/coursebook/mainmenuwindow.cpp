#include "mainmenuwindow.h"

#include "anchors.h"
#include "edition.h"
#include "hubwindow.h"
#include "independentworkviewer.h"
#include "programstart.h"
#include "registrationwindow.h"
#include "shellwindows.h"
#include "supplementaryviewer.h"
#include "theoryviewer.h"
#include "titlewindow.h"
#include "windowflow.h"
#include "windowgeometry.h"
#include "windowparts.h"

#include <QCloseEvent>
#include <QEvent>
#include <QPushButton>

namespace cb {

MainMenuWindow::MainMenuWindow(const Edition& edition, const ShellWindows& windows, QWidget* parent)
    : QWidget(parent)
    , m_windows(windows)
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

    connect(b1, &QPushButton::clicked, this, &MainMenuWindow::BitBtn1Click);
    connect(b2, &QPushButton::clicked, this, &MainMenuWindow::BitBtn2Click);
    connect(b3, &QPushButton::clicked, this, &MainMenuWindow::BitBtn3Click);
    connect(b5, &QPushButton::clicked, this, &MainMenuWindow::BitBtn5Click);
}

void MainMenuWindow::FileCaption(quint8 selector)
{
    m_windows.theory->mainMenuFileCaption(selector);
}

void MainMenuWindow::BitBtn1Click()
{
    FileCaption(1);
    m_windows.theory->setWindowTitle(QStringLiteral("Теориялык болім"));
    showModal(m_windows.theory);
}

void MainMenuWindow::BitBtn2Click()
{
    showModal(m_windows.independentWork);
}
void MainMenuWindow::BitBtn5Click()
{
    showModal(m_windows.supplementary);
}

void MainMenuWindow::BitBtn3Click()
{
    startProgram(Anchors::testProgram()); // nothing is reported when it cannot start
}

void MainMenuWindow::FormActivate()
{
    setVisibleFlag(m_windows.hub, false);
    setVisibleFlag(m_windows.title, false);
    setVisibleFlag(m_windows.registration, false);
}

void MainMenuWindow::FormClose()
{
    setVisibleFlag(m_windows.title, true);
    setVisibleFlag(m_windows.hub, true);
}

bool MainMenuWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QWidget::event(event);
}

void MainMenuWindow::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
}

} // namespace cb
