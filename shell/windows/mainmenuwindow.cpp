#include "mainmenuwindow.h"

#include "anchors.h"
#include "edition.h"
#include "hubwindow.h"
#include "independentworkviewer.h"
#include "picturebutton.h"
#include "programstart.h"
#include "registrationwindow.h"
#include "shellwindows.h"
#include "supplementaryviewer.h"
#include "theoryviewer.h"
#include "titlewindow.h"
#include "windowflow.h"
#include "windowgeometry.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFrame>
#include <QVBoxLayout>

namespace cb {

// The main menu window opens the theory, independent-work and supplementary viewers modally and
// starts the test as a separate program. Its activation and closing toggle the other shell
// windows. While it is active, the hub, title and registration windows are hidden; closing it
// shows the title and hub again. Every window it reaches comes from the ShellWindows set given at
// construction.
MainMenuWindow::MainMenuWindow(const Edition& edition, const ShellWindows& windows, QWidget* parent)
    : QWidget(parent)
    , m_windows(windows)
{
    setObjectName(QStringLiteral("TForm4"));
    setWindowTitle(QStringLiteral("Жумысты бастау"));
    setFixedWindow(this, 355, 130, 313, 257);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("sPanel1"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);

    const QFont font = pixelFont(QStringLiteral("Georgia"), 13, true, true);
    auto* b1 = makePictureButton(panel, QStringLiteral("BitBtn1"), QStringLiteral("Теориялык болім"),
                                 QStyle::SP_FileDialogContentsView, QRect(24, 24, 249, 33), font, {}, true);
    auto* b3 = makePictureButton(panel, QStringLiteral("BitBtn3"), QStringLiteral("Тестілеу"),
                                 QStyle::SP_DialogApplyButton, QRect(24, 72, 249, 33), font, {}, true);
    auto* b5 = makePictureButton(panel, QStringLiteral("BitBtn5"), QStringLiteral("Косымша"),
                                 QStyle::SP_FileDialogInfoView, QRect(24, 112, 249, 33), font, {}, true);
    // This is the only caption that varies with the edition. The button is fourth on screen but is
    // named BitBtn2.
    auto* b2 = makePictureButton(panel, QStringLiteral("BitBtn2"), edition.mainMenu.independentWorkButton,
                                 QStyle::SP_FileIcon, QRect(24, 152, 249, 33), font, {}, true);
    // Tab order is b1, b2, b3, b5, so focus jumps from the top button to the bottom one and then
    // back up.
    setTabOrder(b1, b2);
    setTabOrder(b2, b3);
    setTabOrder(b3, b5);

    connect(b1, &QPushButton::clicked, this, &MainMenuWindow::BitBtn1Click);
    connect(b2, &QPushButton::clicked, this, &MainMenuWindow::BitBtn2Click);
    connect(b3, &QPushButton::clicked, this, &MainMenuWindow::BitBtn3Click);
    connect(b5, &QPushButton::clicked, this, &MainMenuWindow::BitBtn5Click);
}

// Passes the selector straight to the theory viewer; the menu keeps no state of its own about it.
void MainMenuWindow::FileCaption(quint8 selector)
{
    m_windows.theory->mainMenuFileCaption(selector);
}

void MainMenuWindow::BitBtn1Click()
{
    // Selector 1 and the title are set before showModal, so the viewer already has them when it
    // appears.
    FileCaption(1);
    m_windows.theory->setWindowTitle(QStringLiteral("Теориялык болім"));
    showModal(m_windows.theory);
}

void MainMenuWindow::BitBtn2Click() { showModal(m_windows.independentWork); }
void MainMenuWindow::BitBtn5Click() { showModal(m_windows.supplementary); }

void MainMenuWindow::BitBtn3Click()
{
    // The test is a separate program located through Anchors, not a window of this shell.
    startProgram(Anchors::testProgram());  // nothing is reported when it cannot start
}

// Runs on every activation, not only the first, so windows shown again elsewhere are hidden each
// time the menu regains focus.
void MainMenuWindow::FormActivate()
{
    setVisibleFlag(m_windows.hub, false);
    setVisibleFlag(m_windows.title, false);
    setVisibleFlag(m_windows.registration, false);
}

// Reverses FormActivate for the title and hub only; the registration window stays hidden.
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

// The close is always accepted, so FormClose runs on every close.
void MainMenuWindow::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
}

} // namespace cb
