#include "resultswindow.h"

#include "candidate.h"
#include "errorbox.h"
#include "messages.h"
#include "windowgeometry.h"

#include <QCloseEvent>
#include <QDate>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace cb::quiz {

namespace {
constexpr int kWidth = 696;
constexpr int kHeight = 480;

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, int left, int top, int px,
                  const char* colour)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(pixelFont(QStringLiteral("Times New Roman"), px, true));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(colour)));
    label->move(left, top);
    label->adjustSize();
    return label;
}
} // namespace

ResultsWindow::ResultsWindow(const TestEngine& engine, ResultsDatabase& results,
                             std::function<QString()> identity, QWidget* parent)
    : QWidget(parent)
    , m_engine(engine)
    , m_results(results)
    , m_identity(std::move(identity))
{
    setObjectName(QStringLiteral("TForm4"));
    setWindowTitle(QStringLiteral("Тест натижелері"));
    QPoint place(0, 0);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        place = screen->availableGeometry().center() - QPoint(kWidth / 2, kHeight / 2);
    setFixedWindow(this, place.x(), place.y(), kWidth, kHeight);

    makeLabel(this, QStringLiteral("Label3"), QStringLiteral("Дурыс жауаптар саны"), 40, 40, 16, "green");
    makeLabel(this, QStringLiteral("Label4"), QStringLiteral("Сіздін баганыз"), 448, 40, 16, "green");
    m_count = makeLabel(this, QStringLiteral("Label1"), QStringLiteral("0"), 128, 176, 24, "blue");
    m_grade = makeLabel(this, QStringLiteral("Label2"), QStringLiteral("0"), 496, 176, 24, "blue");
    m_count->setMinimumWidth(80);
    m_grade->setMinimumWidth(80);

    m_store = new QPushButton(QStringLiteral("Жауаптарын сактау"), this);
    m_store->setObjectName(QStringLiteral("Button1"));
    m_store->setGeometry(96, 368, 145, 25);
    m_leave = new QPushButton(QStringLiteral("Багдарламадан ныгу"), this);
    m_leave->setObjectName(QStringLiteral("Button2"));
    m_leave->setGeometry(448, 368, 129, 33);
    // Captions are long for the designed button widths: a slightly smaller font and narrow side
    // padding keep them whole, also under the skin.
    for (QPushButton* b : {m_store, m_leave}) {
        b->setAutoDefault(true); // Enter presses the focused button, as Space does
        QFont f = b->font();
        f.setPixelSize(11);
        b->setFont(f);
        b->setStyleSheet(QStringLiteral("QPushButton { padding-left: 2px; padding-right: 2px; }"));
    }
    connect(m_store, &QPushButton::clicked, this, &ResultsWindow::storeResult);
    connect(m_leave, &QPushButton::clicked, this, &ResultsWindow::leave);
}

void ResultsWindow::setServerGraded()
{
    m_serverGraded = true;
}

void ResultsWindow::showServerScore(int count, int grade)
{
    m_count->setText(QString::number(count));
    m_grade->setText(QString::number(grade));
}

void ResultsWindow::showPending()
{
    m_count->setText(msg::text(msg::Id::LabGradePending));
    m_grade->setText(msg::text(msg::Id::LabGradePending));
}

void ResultsWindow::showScore()
{
    if (m_serverGraded)
        return;
    m_count->setText(QString::number(m_engine.correctCount()));
    m_grade->setText(QString::number(m_engine.grade()));
}

void ResultsWindow::storeResult()
{
    if (m_serverGraded) {
        m_ending = true;
        emit endProgram();
        return;
    }
    CandidateIdentity candidate;
    candidate.text = m_identity ? m_identity() : QString();
    // A result under no name could never be found again: nothing is stored until the student
    // has registered and the start window has read the name.
    if (!candidate.hasName()) {
        showNotice(this, msg::text(msg::Id::QuizStoreNeedsName));
        return;
    }
    ResultRow row;
    row.fio = candidate.text;
    row.correctCount = m_engine.correctCount();
    row.grade = m_engine.grade();
    row.date = QDate::currentDate();
    row.answers = m_engine.answers();
    QString error;
    if (!m_results.store(row, &error)) {
        showError(this, error);
        return;
    }
    m_ending = true;
    emit endProgram();
}

void ResultsWindow::leave()
{
    m_ending = true;
    emit endProgram();
}

void ResultsWindow::closeEvent(QCloseEvent* e)
{
    // Closing while the program ends is part of that end. The close box leaves without storing,
    // so it asks first; No keeps the window and the result. A lab's run went to the server when
    // the test finished: there is nothing left to lose.
    if (m_ending || m_serverGraded) {
        e->accept();
        return;
    }
    if (!askYesNo(this, msg::text(msg::Id::QuizLeaveWithoutStoring))) {
        e->ignore();
        return;
    }
    e->accept();
    m_ending = true;
    emit endProgram();
}

} // namespace cb::quiz
