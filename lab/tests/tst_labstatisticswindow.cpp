#include "labserver.h"
#include "messageboxwatcher.h"
#include "messages.h"
#include "questionanalysismodel.h"
#include "questionanalysiswindow.h"
#include "resultstore.h"
#include "schema.h"
#include "statisticsmodel.h"
#include "statisticswindow.h"
#include "windowflow.h"
#include "workbookreader.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>

using namespace cb;

namespace {
// Answers the statistics window's password box with the passwords given, one per box, and keeps
// the labels and echo modes it saw.
class PasswordAnswerer : public QObject
{
public:
    explicit PasswordAnswerer(QStringList answers)
        : m_answers(std::move(answers))
    {
        connect(&m_timer, &QTimer::timeout, this, &PasswordAnswerer::poll);
        m_timer.start(20);
    }
    int asked() const { return m_labels.size(); }
    QStringList labels() const { return m_labels; }
    bool allMasked() const { return m_masked; }

private:
    void poll()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QInputDialog*>(w);
            // A mark on the box itself: a later box may be made at the address of a deleted one.
            if (!box || !box->isVisible() || box->property("answeredByTest").toBool())
                continue;
            box->setProperty("answeredByTest", true);
            m_labels << box->labelText();
            m_masked = m_masked && box->textEchoMode() == QLineEdit::Password;
            box->setTextValue(m_answers.value(m_labels.size() - 1));
            box->accept();
        }
    }
    QTimer m_timer;
    QStringList m_answers;
    QStringList m_labels;
    bool m_masked = true;
};
} // namespace

// The statistics window of a lab: it reads the server of Data/lab.conf as the reading role.
class LabStatisticsWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void asksOnceShowsTheServerAndExportsIt();
    void refusedPasswordIsAskedForAgain();
    void questionAnalysisReadsTheServer();
    void stoppedServerEndsInAMessage_data();
    void stoppedServerEndsInAMessage();
    void closesAtOnceWhileAReadWaits();

private:
    void activate(StatisticsWindow* window);
    void store(const QString& fio, int correct, const QList<quiz::GivenAnswer>& answers = {});

    LabServer m_server;
    QTemporaryDir m_store; // the PC that stores
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Anchors> m_anchors;
    std::unique_ptr<QWidget> m_other;
    QList<QUrl> m_opened;
};

void LabStatisticsWindowTest::initTestCase()
{
    LAB_SERVER_OR_SKIP();
    QString error;
    QVERIFY2(m_server.create(&error), qPrintable(error));
    QDir(m_store.path()).mkpath(QStringLiteral("Data"));
    QVERIFY2(schema::ensureResultsDatabase(m_store.filePath(QStringLiteral("Data/Base.mdb")), &error),
             qPrintable(error));
    store(QStringLiteral("Дана Омарова"), 40);
    store(QStringLiteral("Ерлан Беков"), 12);
}

void LabStatisticsWindowTest::store(const QString& fio, int correct, const QList<quiz::GivenAnswer>& answers)
{
    QList<QVector<int>> given;
    for (const quiz::GivenAnswer& a : answers)
        given.append({a.question, a.choice, a.key});
    QString error;
    QVERIFY2(m_server.insertResult(fio, correct, correct > 30 ? 4 : 2, QDate(2026, 12, 12), given, &error),
             qPrintable(error));
}

void LabStatisticsWindowTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    const QString root = m_dir->filePath(QStringLiteral("root"));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/Data")));
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("tmp"))));
    m_anchors = std::make_unique<Anchors>(root, root + QLatin1Char('/'), root);
    QFile conf(m_anchors->labSettingsFile());
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write(m_server.labConf());
    conf.close();
    m_other = std::make_unique<QWidget>();
    m_other->setGeometry(700, 600, 100, 100);
    m_opened.clear();
}

void LabStatisticsWindowTest::cleanup()
{
    m_other.reset();
    m_dir.reset();
}

void LabStatisticsWindowTest::activate(StatisticsWindow* window)
{
    showModeless(m_other.get());
    QVERIFY(QTest::qWaitForWindowActive(m_other.get()));
    showModeless(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
}

void LabStatisticsWindowTest::asksOnceShowsTheServerAndExportsIt()
{
    PasswordAnswerer answerer({m_server.readPassword});
    cbtest::MessageBoxWatcher boxes;
    StatisticsWindow window(*m_anchors);
    window.setTemporaryFolder(m_dir->filePath(QStringLiteral("tmp")));
    window.setOpener([this](const QUrl& url) {
        m_opened << url;
        return true;
    });
    activate(&window);
    QTRY_COMPARE(window.model()->rowCount(), 2);
    QCOMPARE(answerer.asked(), 1);
    QVERIFY(answerer.allMasked());
    QVERIFY2(answerer.labels().at(0).contains(m_server.readRole), qPrintable(answerer.labels().at(0)));
    QVERIFY2(window.windowTitle().contains(m_server.settings().serverName()),
             qPrintable(window.windowTitle()));
    QCOMPARE(window.model()->index(0, StatisticsModel::FIO).data().toString(),
             QStringLiteral("Дана Омарова"));
    QCOMPARE(window.model()->index(0, StatisticsModel::Data).data().toString(),
             StatisticsModel::dateText(QDate(2026, 12, 12)));

    // Read again at each activation, without asking again.
    store(QStringLiteral("Айгерим Нурлан"), 47);
    activate(&window);
    QTRY_COMPARE(window.model()->rowCount(), 3);
    QCOMPARE(answerer.asked(), 1);

    QSignalSpy finished(&window, &StatisticsWindow::exportFinished);
    window.exportStatistics();
    QVERIFY(finished.size() == 1 || finished.wait(30000));
    QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('\n'))));
    QCOMPARE(m_opened.size(), 1);
    const Workbook book = Workbook::read(m_opened.at(0).toLocalFile());
    QVERIFY2(book.ok, qPrintable(book.error));
    QCOMPARE(book.rows.size(), 3);
    QCOMPARE(book.cells.value(QStringLiteral("A1")).value, QStringLiteral("Дана Омарова"));
    QCOMPARE(book.cells.value(QStringLiteral("D1")).value, QStringLiteral("40"));
    QCOMPARE(book.cells.value(QStringLiteral("E1")).value, QStringLiteral("10"));
    QVERIFY(!book.cells.value(QStringLiteral("B1")).hasValue);
    QCOMPARE(book.cells.value(QStringLiteral("A3")).value, QStringLiteral("Айгерим Нурлан"));
    // The date goes in as a date cell, as from Base.mdb.
    QCOMPARE(book.styleOf(QStringLiteral("G1")).numberFormat, 14);
    QCOMPARE(book.cells.value(QStringLiteral("G1")).type, QString());
}

void LabStatisticsWindowTest::refusedPasswordIsAskedForAgain()
{
    // The server speaks Russian, as a lab's does: the refusal is told by its code.
    PasswordAnswerer answerer({QStringLiteral("wrong"), m_server.readPassword});
    cbtest::MessageBoxWatcher boxes;
    StatisticsWindow window(*m_anchors);
    activate(&window);
    // At once a new prompt, which says why.
    QTRY_VERIFY(window.model()->rowCount() >= 2);
    QCOMPARE(answerer.asked(), 2);
    const db::ServerLogin login = m_server.readLogin();
    const QString second = answerer.labels().at(1);
    QVERIFY2(second.startsWith(msg::text(msg::Id::ServerPasswordRefused).arg(login.serverName(), login.role)),
             qPrintable(second));
    QVERIFY2(second.contains(msg::text(msg::Id::StatsPasswordPrompt).arg(login.role, login.serverName())),
             qPrintable(second));
    QVERIFY(!second.contains(QStringLiteral("wrong")));
    QVERIFY(!answerer.labels().at(0).contains(QStringLiteral("не принял")));
    QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
    QVERIFY(answerer.allMasked());
}

void LabStatisticsWindowTest::questionAnalysisReadsTheServer()
{
    // Two runs with answers (the others were stored without): question 1 keyed A, question 2 C.
    store(QStringLiteral("Ади Сапаров"), 45, {{1, 1, 1}, {2, 2, 3}});
    store(QStringLiteral("Бота Ким"), 10, {{1, 2, 1}, {2, 0, 3}});
    PasswordAnswerer answerer({m_server.readPassword});
    cbtest::MessageBoxWatcher boxes;
    StatisticsWindow window(*m_anchors);
    activate(&window);
    QTRY_VERIFY(window.model()->rowCount() >= 5);
    window.showQuestionAnalysis();
    QuestionAnalysisWindow* analysis = window.questionAnalysis();
    QVERIFY(analysis);
    QVERIFY(analysis->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!analysis->isAnalysing() && analysis->model()->rowCount() == 2, 30000);
    QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('\n'))));
    const QuestionAnalysis& a = analysis->model()->analysis();
    QCOMPARE(a.runs, 2);
    QCOMPARE(a.bestGroup, 1);
    QCOMPARE(a.worstGroup, 1);
    // Hardest first: nobody got question 2 right.
    QCOMPARE(a.questions.at(0).question, 2);
    QCOMPARE(a.questions.at(0).unanswered, 1);
    QCOMPARE(a.questions.at(1).right, 1);
    QCOMPARE(a.questions.at(1).discrimination, 1.0);
    QCOMPARE(answerer.asked(), 1); // the window's password, not asked again

    // It follows the filter, read on the server.
    StatisticsFilter filter;
    filter.name = QStringLiteral("бота");
    window.setFilter(filter);
    QTRY_VERIFY_WITH_TIMEOUT(!analysis->isAnalysing() && analysis->model()->analysis().runs == 1, 30000);
    QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('\n'))));
}

// A server whose processes are stopped (SIGSTOP) keeps its connections open and answers nothing:
// every read from the window ends at the deadline, or at once on a connection already cut, with a
// message naming the server; and the window reads the server again once it goes on.
void LabStatisticsWindowTest::stoppedServerEndsInAMessage_data()
{
    QTest::addColumn<QString>("read");
    QTest::newRow("password box's connection") << "connect";
    QTest::newRow("grid's rows on a new filter") << "filter";
    QTest::newRow("grade chart's counts") << "chart";
}

void LabStatisticsWindowTest::stoppedServerEndsInAMessage()
{
    QFETCH(QString, read);
    // A connection that fails asks for the password again at the next activation.
    PasswordAnswerer answerer({m_server.readPassword, m_server.readPassword, m_server.readPassword});
    cbtest::MessageBoxWatcher boxes;
    StatisticsWindow window(*m_anchors);
    if (read != QLatin1String("connect")) {
        activate(&window);
        QTRY_VERIFY(window.model()->rowCount() >= 2);
        window.showGradeChart();
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('\n'))));
    }

    StoppedServer stopped;
    QString error;
    QVERIFY2(stopped.stop(&error), qPrintable(error));
    // The first read waits at most for the deadline; a read on the cut connection, or a new
    // connection, fails within the connection's own time-out.
    const qint64 bound = (db::kServerStatementTimeout + 2 + db::kServerConnectTimeout + 10) * 1000;
    QElapsedTimer clock;
    clock.start();
    if (read == QLatin1String("connect"))
        activate(&window);
    else if (read == QLatin1String("filter"))
        window.setFilter({QStringLiteral("Дана"), 0, {}, {}});
    else
        window.showGradeChart();
    QTRY_VERIFY_WITH_TIMEOUT(!boxes.texts().isEmpty(), int(bound));
    QVERIFY2(clock.elapsed() < bound, qPrintable(QString::number(clock.elapsed())));
    const QString serverName = m_server.settings().serverName();
    QVERIFY2(boxes.texts().at(0).contains(serverName), qPrintable(boxes.texts().at(0)));
    QVERIFY2(boxes.texts().at(0).contains(QStringLiteral("сервер"), Qt::CaseInsensitive),
             qPrintable(boxes.texts().at(0)));
    if (read != QLatin1String("connect"))
        QVERIFY2(boxes.texts().at(0).contains(QStringLiteral("не ответил")), qPrintable(boxes.texts().at(0)));

    // The next activation makes a new connection, which fails within its time-out too.
    boxes.clear();
    clock.restart();
    activate(&window);
    QTRY_VERIFY_WITH_TIMEOUT(!boxes.texts().isEmpty(), int(bound));
    QVERIFY2(clock.elapsed() < bound, qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(boxes.texts().at(0).contains(serverName), qPrintable(boxes.texts().at(0)));

    // The server goes on, and the window reads it again.
    stopped.resume();
    boxes.clear();
    window.setFilter({});
    activate(&window);
    QTRY_VERIFY_WITH_TIMEOUT(window.model()->rowCount() >= 2, 30000);
    QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('\n'))));
}

namespace {
// Counts the paint events a widget gets.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

// While a read waits for a server that answers nothing, the window goes on: it paints, keeps the
// rows it has, says that it waits for the server, and closes at once.
void LabStatisticsWindowTest::closesAtOnceWhileAReadWaits()
{
    PasswordAnswerer answerer({m_server.readPassword});
    cbtest::MessageBoxWatcher boxes;
    auto window = std::make_unique<StatisticsWindow>(*m_anchors);
    activate(window.get());
    QTRY_VERIFY(window->model()->rowCount() >= 2);
    const int rows = window->model()->rowCount();

    StoppedServer stopped;
    QString error;
    QVERIFY2(stopped.stop(&error), qPrintable(error));
    StatisticsFilter filter;
    filter.name = QStringLiteral("Дана");
    window->setFilter(filter);
    QVERIFY(window->model()->isWaiting());
    auto* label = window->findChild<QLabel*>(QStringLiteral("WaitingLabel"));
    QVERIFY(label);
    QTRY_VERIFY_WITH_TIMEOUT(label->isVisible(), 3000);
    QVERIFY2(label->text().contains(m_server.settings().serverName()), qPrintable(label->text()));
    QCOMPARE(window->model()->rowCount(), rows);
    // It paints meanwhile.
    PaintCounter counter;
    window->grid()->viewport()->installEventFilter(&counter);
    window->grid()->viewport()->update();
    QTRY_VERIFY_WITH_TIMEOUT(counter.paints > 0, 1000);
    QVERIFY(window->model()->isWaiting());

    QElapsedTimer clock;
    clock.start();
    window->close();
    window.reset();
    const qint64 closing = clock.elapsed();
    QVERIFY2(closing < 200, qPrintable(QString::number(closing)));
    QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('\n'))));
}

QTEST_MAIN(LabStatisticsWindowTest)
#include "tst_labstatisticswindow.moc"
