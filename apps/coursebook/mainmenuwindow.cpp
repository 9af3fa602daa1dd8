/*
 * Builds the main menu window with four picture buttons that emit requests for the theory,
 * independent work, test and supplementary views. A small arrow button beside the theory button
 * holds a drop-down list that emits a request for one of five theory parts. Tab order follows the
 * buttons' vertical positions, not their names. Activation and closing are passed on as signals,
 * so the owner can hide the other shell windows while the menu is in front and show them again
 * when it closes.
 */
#include "mainmenuwindow.h"

#include "edition.h"
#include "messages.h"
#include "windowgeometry.h"
#include "windowparts.h"

#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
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
    // The list order fixes which index is which: index 1 is BitBtn2, which stands lowest at y 152,
    // and index 3 is BitBtn5.
    QPushButton *b1 = buttons[0], *b2 = buttons[1], *b3 = buttons[2], *b5 = buttons[3];

    // Beside "Теориялык болім": the list of the theory's five parts (lectures, laboratory works,
    // glossary, exam questions, bibliography), opened by a click, Space or Enter.
    m_parts = makePictureButtons(b1->parentWidget(),
                                 {{"TheoryParts", QString(), QStyle::SP_ArrowDown, {276, 24, 26, 33}, true}},
                                 font())
                  .first();
    m_parts->setToolTip(msg::text(msg::Id::MainMenuParts));
    m_parts->setAccessibleName(msg::text(msg::Id::MainMenuParts));
    m_parts->installEventFilter(this); // Enter opens the list rather than clicking
    auto* parts = new QMenu(m_parts);
    parts->setObjectName(QStringLiteral("TheoryPartsMenu"));
    // Pairs each menu text with the part it opens; the array order is the order of the entries in
    // the list.
    const struct
    {
        msg::Id text;
        PageKind kind;
    } items[] = {{msg::Id::MainMenuPartLectures, PageKind::Lectures},
                 {msg::Id::MainMenuPartLabs, PageKind::LaboratoryWorks},
                 {msg::Id::MainMenuPartGlossary, PageKind::Glossary},
                 {msg::Id::MainMenuPartExamQuestions, PageKind::ExamQuestions},
                 {msg::Id::MainMenuPartBibliography, PageKind::Bibliography}};
    for (const auto& item : items) {
        // The part is copied out so that each lambda captures its own value.
        const PageKind kind = item.kind;
        parts->addAction(msg::text(item.text), this, [this, kind] { emit theoryPartRequested(kind); });
    }
    // Because a menu is attached, a click or Space on the arrow button opens the list.
    m_parts->setMenu(parts);

    // Tab goes as the eye reads, top to bottom.
    setTabOrder(b1, m_parts);
    setTabOrder(m_parts, b3);
    setTabOrder(b3, b5);
    // b2 comes last because it stands lowest (y 152), below b5 (y 112).
    setTabOrder(b5, b2);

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

bool MainMenuWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_parts && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            m_parts->showMenu();
            // Returning true stops the key here, so Return or Enter only opens the list.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MainMenuWindow::closeEvent(QCloseEvent* event)
{
    // This is emitted on every close, before the event is accepted; the owner uses it to show the
    // title and hub windows again.
    emit closed();
    event->accept();
}

} // namespace cb
