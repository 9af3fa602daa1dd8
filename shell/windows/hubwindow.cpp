/*
 * A fixed hub window whose five picture buttons move the user between the shell's other windows.
 * Registration is shown by its visibility flag, statistics opens modeless, the admin sign-in and
 * the main menu open modal, and the fourth button closes the hub. The windows it opens come from
 * the shared ShellWindows set given at construction. Each time the hub becomes active, it hides
 * the registration window again.
 */
#include "hubwindow.h"

#include "adminsigninwindow.h"
#include "mainmenuwindow.h"
#include "picturebutton.h"
#include "registrationwindow.h"
#include "shellwindows.h"
#include "statisticswindow.h"
#include "windowflow.h"
#include "windowgeometry.h"

#include <QEvent>
#include <QFrame>
#include <QVBoxLayout>

namespace cb {

HubWindow::HubWindow(const ShellWindows& windows, QWidget* parent)
    : QWidget(parent)
    , m_windows(windows)
{
    setObjectName(QStringLiteral("TForm3"));
    setWindowTitle(QStringLiteral("Тіркелу"));
    setFixedWindow(this, 229, 149, 412, 259);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("sPanel1"));
    panel->setFrameShape(QFrame::StyledPanel);
    // A layout without margins makes the panel fill the whole window, so the button geometries are
    // positions inside the panel.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);

    const QFont font = pixelFont(QStringLiteral("Georgia"), 16, true, true);
    auto* b1 = makePictureButton(panel, QStringLiteral("BitBtn1"), QStringLiteral("Тіркелу"),
                                 QStyle::SP_FileDialogNewFolder, QRect(81, 19, 211, 33), font, {}, true);
    auto* b2 = makePictureButton(panel, QStringLiteral("BitBtn2"), QStringLiteral("Статистика"),
                                 QStyle::SP_FileDialogDetailedView, QRect(82, 60, 211, 33), font, {}, true);
    auto* b3 = makePictureButton(panel, QStringLiteral("BitBtn3"), QStringLiteral("Кері"),
                                 QStyle::SP_ArrowBack, QRect(82, 100, 210, 33), font, {}, true);
    // Unlike the other four buttons, this one gets no pointing-hand cursor.
    auto* b5 = makePictureButton(panel, QStringLiteral("BitBtn5"), QStringLiteral("Жумысты бастау"),
                                 QStyle::SP_MediaPlay, QRect(82, 141, 209, 32), font, {}, false);
    auto* b4 = makePictureButton(panel, QStringLiteral("BitBtn4"), QStringLiteral("Шыгу"),
                                 QStyle::SP_DialogCloseButton, QRect(100, 183, 177, 33), font, {}, true);
    // Tab order follows the numbers b1 to b5, not the screen order, in which b5 sits above b4.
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

// Registration is shown only through its flag, and FormActivate clears that flag again whenever
// the hub is reactivated.
void HubWindow::BitBtn1Click() { setVisibleFlag(m_windows.registration, true); }
void HubWindow::BitBtn2Click() { showModeless(m_windows.statistics); }
void HubWindow::BitBtn3Click() { showModal(m_windows.adminSignIn); }
void HubWindow::BitBtn4Click() { close(); }
void HubWindow::BitBtn5Click() { showModal(m_windows.mainMenu); }

void HubWindow::FormActivate()
{
    setVisibleFlag(m_windows.registration, false);
}

// Activation is caught here, and the event still goes on to QWidget::event, so normal activation
// handling also runs.
bool HubWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QWidget::event(event);
}

} // namespace cb
