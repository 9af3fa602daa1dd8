/*
 * Builds the title window: a panel filling the fixed-size window, a large centred word-wrapped
 * caption taken from the edition, and three picture buttons whose clicks become the window's
 * signals. Both the exit button and the close box end in closeEvent, which emits closed().
 */
#include "titlewindow.h"

#include "edition.h"
#include "windowgeometry.h"
#include "windowparts.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace cb {

TitleWindow::TitleWindow(const Edition& edition, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TForm2"));
    setEmptyCaption(this);
    setFixedWindow(this, 192, 108, 485, 586);

    QFrame* panel = addFillingPanel(this);

    auto* title = new QLabel(edition.title.label, panel);
    title->setObjectName(QStringLiteral("Label1"));
    title->setGeometry(8, 8, 469, 233);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    title->setFont(pixelFont(QStringLiteral("Times New Roman"), 35, true, true));
    title->setStyleSheet(QStringLiteral("QLabel#Label1 { color: black; }"));

    const auto buttons = makePictureButtons(
        panel,
        {{"BitBtn3", edition.title.aboutButton, QStyle::SP_MessageBoxInformation, {112, 360, 249, 73}, true},
         {"BitBtn1", QStringLiteral("Тіркелу"), QStyle::SP_FileDialogNewFolder, {112, 272, 249, 73}, true},
         {"BitBtn4", edition.title.exitButton, QStyle::SP_DialogCloseButton, {112, 448, 249, 65}, true}},
        pixelFont(QStringLiteral("Times New Roman"), 27, true, true), QStringLiteral("#000080"));
    // makePictureButtons returns the buttons in list order, so these indices follow the list
    // above; reorder both together.
    QPushButton *aboutButton = buttons[0], *registerButton = buttons[1], *exitButton = buttons[2];
    // Every button is reachable with the Tab key; the exit comes last.
    setTabOrder(aboutButton, registerButton);
    setTabOrder(registerButton, exitButton);

    connect(registerButton, &QPushButton::clicked, this, &TitleWindow::registrationRequested);
    connect(aboutButton, &QPushButton::clicked, this, &TitleWindow::aboutRequested);
    // Exit goes through close() rather than emitting closed() itself, so both ways out pass
    // through closeEvent.
    connect(exitButton, &QPushButton::clicked, this, &QWidget::close);
}

void TitleWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    emit closed();
}

} // namespace cb
