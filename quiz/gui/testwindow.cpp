/*
 * Runs the test on screen. The constructor lays out a fixed window with a banner, title, letters,
 * five exclusive choice buttons and one hidden picture label per question, then opens the question
 * file through the engine. After that, each press of the start/next button or Enter calls
 * nextStep. nextStep passes the checked choice to TestEngine::step and then either shows the new
 * block with the picture its title names, or emits testFinished. The window and the engine share
 * the engine's state: keyed choices are taken only while it reports a question. Pictures are read
 * lazily, once per number.
 */
#include "testwindow.h"

#include "errorbox.h"
#include "messages.h"
#include "windowgeometry.h"

#include <QButtonGroup>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyleHints>

#include <algorithm>

namespace cb::quiz {

namespace {
constexpr int kWidth = 696;
constexpr int kHeight = 480;
} // namespace

TestWindow::TestWindow(const Anchors& anchors, TestEngine& engine, QWidget* parent)
    : QWidget(parent)
    , m_anchors(anchors)
    , m_engine(engine)
{
    setObjectName(QStringLiteral("TForm3"));
    setWindowTitle(QStringLiteral("Тестілеу"));
    // Centred on the primary screen's free area; with no screen the window sits at 0,0. With 696
    // by 480 the top-left corner is the centre minus (348, 240).
    QPoint place(0, 0);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        place = screen->availableGeometry().center() - QPoint(kWidth / 2, kHeight / 2);
    setFixedWindow(this, place.x(), place.y(), kWidth, kHeight);
    // White whatever the skin gives the other windows.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setStyleSheet(QStringLiteral("#TForm3 { background-color: white; }"));

    m_banner = new QLabel(QStringLiteral("Тестті бастау батырмасын басыныз"), this);
    m_banner->setObjectName(QStringLiteral("sLabel2"));
    m_banner->setGeometry(0, 0, kWidth, 37);
    m_banner->setAlignment(Qt::AlignCenter);
    m_banner->setFont(pixelFont(QStringLiteral("Times New Roman"), 32, true));

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("Label1"));
    m_title->setGeometry(25, 40, 130, 16);
    m_title->hide();
    m_extra = new QLabel(this);
    m_extra->setObjectName(QStringLiteral("Label2"));
    m_extra->move(24, 88);
    m_extra->hide();

    const int letterLeft[5] = {161, 217, 273, 328, 377};
    const QString letterText[5] = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                   QStringLiteral("D"), QStringLiteral("E")};
    const QString letterName[5] = {QStringLiteral("Label3"), QStringLiteral("Label4"),
                                   QStringLiteral("Label5"), QStringLiteral("Label6"),
                                   QStringLiteral("Label7")};
    for (int i = 0; i < 5; ++i) {
        m_letters[i] = new QLabel(letterText[i], this);
        m_letters[i]->setObjectName(letterName[i]);
        m_letters[i]->setGeometry(letterLeft[i], 40, 12, 14);
        m_letters[i]->hide();
    }
    m_secondE = new QLabel(QStringLiteral("E"), this);
    m_secondE->setObjectName(QStringLiteral("sLabel1"));
    m_secondE->setGeometry(377, 39, 12, 14);
    m_secondE->hide();

    // The choice buttons are only as wide as their mark, so their captions never show.
    const int choiceLeft[5] = {157, 213, 270, 325, 374};
    // The ids 1 to 5 are the choice numbers the engine expects, and selectedChoice relies on them.
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    for (int i = 0; i < 5; ++i) {
        m_choices[i] = new QRadioButton(QStringLiteral("RadioButton%1").arg(i + 1), this);
        m_choices[i]->setObjectName(QStringLiteral("RadioButton%1").arg(i + 1));
        m_choices[i]->setGeometry(choiceLeft[i], i == 1 ? 55 : 54, 15, 17);
        m_choices[i]->hide();
        m_group->addButton(m_choices[i], i + 1);
    }

    // Created in number order, so a higher-numbered picture lies above a lower-numbered one.
    for (int n = 1; n <= kQuestionCount; ++n) {
        QLabel* image = new QLabel(this);
        image->setObjectName(QStringLiteral("Image%1").arg(n));
        image->setGeometry(59, n == kQuestionCount ? 93 : 101, 477, 253);
        image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        image->setScaledContents(false);
        image->hide();
        m_pictures[n - 1] = image;
    }

    m_next = new QPushButton(QStringLiteral("Тетті бастау"), this);
    m_next->setObjectName(QStringLiteral("Button1"));
    m_next->setGeometry(488, 392, 145, 33);
    m_next->installEventFilter(this);
    connect(m_next, &QPushButton::clicked, this, &TestWindow::nextStep);

    // Runs while the window is still being built, so any error or fault notice appears before the
    // window is first shown.
    openQuestionFile();
}

void TestWindow::openQuestionFile()
{
    // In a lab the questions come from the server; no question file is read on this PC.
    if (m_engine.isServerGraded())
        return;
    QString error;
    if (!m_engine.openQuestionFile(m_anchors.questionFile(), &error)) {
        showError(this, error);
        return;
    }
    // The test goes on as the file stands; the notice tells whoever looks after the file once.
    const QString notice = faultNotice(m_engine.faults(), m_anchors.questionFile());
    // The constructor calls openQuestionFile once, so the notice appears once per run.
    if (!notice.isEmpty())
        showNotice(this, notice);
}

QString TestWindow::faultNotice(const QuestionFileFaults& faults, const QString& path)
{
    if (!faults.any())
        return {};
    // Parts come in a fixed order (empty file, UTF-8, bad keys) and are separated by a blank line.
    // Bad blocks 3 and 17 read "3, 17" in the last part.
    QStringList parts;
    const QString name = QDir::toNativeSeparators(path);
    if (faults.empty)
        parts << msg::text(msg::Id::QuizEmptyQuestionFile).arg(name);
    if (faults.utf8) {
        parts << msg::text(msg::Id::QuizFileInUtf8).arg(name);
    }
    if (!faults.badKeys.isEmpty()) {
        QStringList numbers;
        for (int block : faults.badKeys)
            numbers << QString::number(block);
        parts << msg::text(msg::Id::QuizBadKeys).arg(name, numbers.join(QStringLiteral(", ")));
    }
    return parts.join(QStringLiteral("\n\n"));
}

QString TestWindow::picturePath(const Anchors& anchors, int number)
{
    // The program folder is joined without a separator, so it must end with one. A folder
    // ".../Тест/" and number 7 give ".../Тест/pictures/7.jpg".
    return anchors.programFolder() + QStringLiteral("pictures/") + QString::number(number) +
           QStringLiteral(".jpg");
}

int TestWindow::selectedChoice() const
{
    const int id = m_group->checkedId();
    // checkedId is -1 when no button is checked, which becomes 0, meaning no answer.
    return id >= 1 && id <= 5 ? id : 0;
}

void TestWindow::clearChoice()
{
    // An exclusive group keeps one button checked; lift that for a moment to clear it.
    m_group->setExclusive(false);
    for (QRadioButton* choice : m_choices)
        choice->setChecked(false);
    m_group->setExclusive(true);
}

void TestWindow::loadPicture(int number)
{
    // A number is marked as loaded even when the read fails, so each file is tried at most once
    // and later changes on disk are never seen. The number must be 1 to kQuestionCount.
    if (m_loaded[number - 1])
        return;
    m_loaded[number - 1] = true;
    // A missing or unreadable picture leaves the box empty.
    const QPixmap pixmap(picturePath(m_anchors, number));
    if (!pixmap.isNull())
        m_pictures[number - 1]->setPixmap(pixmap);
}

void TestWindow::showTitledPicture()
{
    // A title that names no picture gives 0, and every picture stays as it was. A title naming 7
    // shows Image7 and hides Image6; pictures shown earlier for other numbers stay visible.
    const int n = pictureForTitle(m_title->text());
    if (n == 0)
        return;
    loadPicture(n);
    m_pictures[n - 1]->show();
    if (n >= 2)
        m_pictures[n - 2]->hide();
}

bool TestWindow::eventFilter(QObject* watched, QEvent* event)
{
    const bool press =
        event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    // Only left presses and double-clicks on the start/next button are checked here; every other
    // event goes on as usual.
    if (watched != m_next || !press || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
        return QWidget::eventFilter(watched, event);
    // The second press of a double click arrives as a press, a double-click event, or both, with
    // the same time stamp: all of it is swallowed, so the button never goes down for it.
    const quint64 at = static_cast<QMouseEvent*>(event)->timestamp();
    // A negative interval is raised to 0, which swallows nothing. With 400 ms and presses at 1000
    // and 1250, the second is swallowed. A swallowed press does not move m_lastPress, so a third
    // press at 1450 is measured from 1000 (450 ms) and goes through. The at >= m_lastPress test
    // keeps an earlier time stamp from wrapping the unsigned difference.
    const auto interval = quint64(std::max(0, QGuiApplication::styleHints()->mouseDoubleClickInterval()));
    if (m_pressedBefore && at >= m_lastPress && at - m_lastPress < interval)
        return true;
    m_pressedBefore = true;
    m_lastPress = at;
    return false;
}

void TestWindow::keyPressEvent(QKeyEvent* event)
{
    // Shift and the keypad flag are allowed, so keypad Enter and keypad digits count. Any other
    // modifier, such as Ctrl+A, is passed on and never taken as a choice.
    if (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Holding Enter down must not run through the questions.
        if (!event->isAutoRepeat())
            nextStep();
        return;
    }
    int choice = 0;
    // Qt's codes for letters and for digits are consecutive, so Key_C gives 3 and Key_4 gives 4.
    if (key >= Qt::Key_A && key <= Qt::Key_E)
        choice = key - Qt::Key_A + 1;
    else if (key >= Qt::Key_1 && key <= Qt::Key_5)
        choice = key - Qt::Key_1 + 1;
    // Choices are taken only while a question is on display.
    if (choice == 0 || m_engine.state() != TestEngine::State::Question) {
        QWidget::keyPressEvent(event);
        return;
    }
    // The exclusive group unchecks whichever button was checked before.
    m_choices[choice - 1]->setChecked(true);
}

void TestWindow::nextStep()
{
    // The first press turns the start caption into ">>>" and reveals the title, letters and
    // choices. Later steps repeat this with no visible change.
    m_next->setText(QStringLiteral(">>>"));
    m_title->show();
    for (int i = 0; i < 5; ++i) {
        m_choices[i]->show();
        m_letters[i]->show();
    }
    m_secondE->hide();

    QString error;
    // The choice is read before the step, so it scores the question still on display.
    switch (m_engine.step(selectedChoice(), &error)) {
    // The controls just revealed stay, and no signal is sent.
    case TestEngine::Step::FileError:
        showError(this, error);
        return;
    case TestEngine::Step::NextQuestion: {
        const QuestionBlock& block = m_engine.question();
        m_title->setText(block.title);
        m_extra->setText(block.extra);
        for (int i = 0; i < 4; ++i)
            m_choices[i]->setText(block.choices[i]);
        // Cleared after the step, so each new question starts unanswered; moving on without a
        // choice scores 0.
        clearChoice();
        showTitledPicture();
        emit stepFinished();
        return;
    }
    // stepFinished is sent as well so the counts update. A finished engine keeps reporting
    // Finished, so every later press sends both signals again.
    case TestEngine::Step::Finished:
        emit stepFinished();
        emit testFinished();
        return;
    }
}

} // namespace cb::quiz
