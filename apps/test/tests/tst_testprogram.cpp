#include "messageboxwatcher.h"
#include "messages.h"
#include "quizfixture.h"
#include "quizprogram.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using cb::quiz::QuizProgram;

namespace {
template <typename T> T* child(QWidget* window, const QString& name)
{
    T* w = window->findChild<T*>(name);
    if (!w)
        qWarning("no control %s on %s", qPrintable(name), qPrintable(window->objectName()));
    return w;
}

QPushButton* button(QWidget* window, const QString& name)
{
    return child<QPushButton>(window, name);
}
QLabel* label(QWidget* window, const QString& name)
{
    return child<QLabel>(window, name);
}
QRadioButton* choice(QWidget* window, int n)
{
    return child<QRadioButton>(window, QStringLiteral("RadioButton%1").arg(n));
}

int checkedChoice(QWidget* test)
{
    for (int n = 1; n <= 5; ++n) {
        if (choice(test, n)->isChecked())
            return n;
    }
    return 0;
}

QList<int> visiblePictures(QWidget* test)
{
    QList<int> shown;
    for (int n = 1; n <= cb::quiz::kQuestionCount; ++n) {
        if (!label(test, QStringLiteral("Image%1").arg(n))->isHidden())
            shown << n;
    }
    return shown;
}

bool activate(QWidget* w)
{
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

QByteArray encoded(const QString& text)
{
    QByteArray bytes;
    cb::codec::encode(text, &bytes);
    return bytes;
}
} // namespace

class TestQuizWindows : public QObject
{
    Q_OBJECT

private slots:
    void normalStart()
    {
        quiztest::Installation inst;
        QVERIFY(inst.makeDatabase());
        QVERIFY(inst.writeQuestions(quiztest::questionBlocks(50)));
        QVERIFY(inst.writeIdentity(QStringLiteral("Айгул Серікова")));
        cbtest::MessageBoxWatcher boxes;
        QuizProgram program(inst.anchors());
        QWidget* start = program.startWindow();
        QVERIFY(activate(start));
        QVERIFY(boxes.texts().isEmpty());
        QCOMPARE(start->objectName(), QStringLiteral("TForm1"));
        QCOMPARE(start->windowTitle(), QString());
        QCOMPARE(start->size(), QSize(233, 223));
        QCOMPARE(button(start, QStringLiteral("Button1"))->text(), QStringLiteral("Тестке кошу"));
        QCOMPARE(button(start, QStringLiteral("Button2"))->text(), QStringLiteral("Шыгу"));
        QVERIFY(!program.testWindow()->isVisible());
        QVERIFY(!program.resultsWindow()->isVisible());
        QCOMPARE(program.startWindow()->identity(), QStringLiteral("Айгул Серікова"));

        start->resize(400, 400);
        program.testWindow()->resize(100, 100);
        QCOMPARE(start->size(), QSize(233, 223));
        QCOMPARE(program.testWindow()->size(), QSize(696, 480));
        QCOMPARE(program.resultsWindow()->size(), QSize(696, 480));
    }

    // The whole test through the windows: fifty questions, the results, clicks after the end,
    // storing, and the program's end.
    void wholeTest()
    {
        quiztest::Installation inst;
        QVERIFY(inst.makeDatabase());
        QVERIFY(inst.writeQuestions(quiztest::questionBlocks(50, QStringLiteral("35142"))));
        QVERIFY(inst.writeIdentity(QStringLiteral("Айгул Серікова")));
        for (int n = 1; n <= 50; ++n)
            QVERIFY(inst.writePicture(n, 242 + n, 81 + n));
        cbtest::MessageBoxWatcher boxes;
        QuizProgram program(inst.anchors());
        QSignalSpy finished(&program, &QuizProgram::finished);
        QVERIFY(activate(program.startWindow()));

        QTest::mouseClick(button(program.startWindow(), QStringLiteral("Button1")), Qt::LeftButton);
        QWidget* test = program.testWindow();
        QWidget* results = program.resultsWindow();
        QVERIFY(QTest::qWaitForWindowExposed(test));
        QPushButton* next = button(test, QStringLiteral("Button1"));
        QCOMPARE(next->text(), QStringLiteral("Тетті бастау"));
        QVERIFY(label(test, QStringLiteral("Label1"))->isHidden());
        QVERIFY(visiblePictures(test).isEmpty());

        const QString keys = QStringLiteral("35142");
        next->click();
        QCOMPARE(next->text(), QStringLiteral(">>>"));
        QVERIFY(label(test, QStringLiteral("sLabel1"))->isHidden());
        for (int q = 1; q <= 50; ++q) {
            QCOMPARE(label(test, QStringLiteral("Label1"))->text(), cb::quiz::questionTitle(q));
            QVERIFY(label(test, QStringLiteral("Label1"))->isVisible());
            // The picture follows the title at once, alone, at its natural size.
            QCOMPARE(visiblePictures(test), QList<int>{q});
            QCOMPARE(label(test, QStringLiteral("Image%1").arg(q))->pixmap().size(), QSize(242 + q, 81 + q));
            QCOMPARE(checkedChoice(test), 0);
            const int key = keys.at((q - 1) % 5).digitValue();
            // 46 right answers, then wrong ones.
            const int pick = q <= 46 ? key : key % 5 + 1;
            QTest::mouseClick(choice(test, pick), Qt::LeftButton);
            QCOMPARE(checkedChoice(test), pick);
            QVERIFY(!results->isVisible());
            next->click();
        }
        QVERIFY(QTest::qWaitForWindowExposed(results));
        QVERIFY(test->isVisible());
        QVERIFY(program.startWindow()->isVisible());
        QCOMPARE(label(results, QStringLiteral("Label1"))->text(), QStringLiteral("46"));
        QCOMPARE(label(results, QStringLiteral("Label2"))->text(), QStringLiteral("5"));
        QCOMPARE(label(test, QStringLiteral("Label1"))->text(), QStringLiteral("Сурак №50"));

        // After the end a click only brings the results back, whatever is chosen.
        results->hide();
        QTest::mouseClick(choice(test, 2), Qt::LeftButton); // the key of question 50
        next->click();
        next->click();
        QVERIFY(results->isVisible());
        QCOMPARE(program.engine().correctCount(), 46);
        QCOMPARE(label(results, QStringLiteral("Label1"))->text(), QStringLiteral("46"));

        QVERIFY(boxes.texts().isEmpty());
        button(results, QStringLiteral("Button1"))->click();
        QCOMPARE(finished.count(), 1);
        QVERIFY(!results->isVisible() && !test->isVisible() && !program.startWindow()->isVisible());
        const auto rows = quiztest::statisticsRows(inst.anchors().resultsDatabase());
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().mid(0, 5), (QVariantList{QStringLiteral("Айгул Серікова"), 46, 4, 5,
                                                       QDate::currentDate().toString(Qt::ISODate)}));
        QVERIFY(rows.first().at(5).isNull() && rows.first().at(6).isNull());
        // Each question's answer is kept beside the row, tied to it by the row's id.
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("answers"));
            db.setDatabaseName(inst.anchors().resultsDatabase());
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(
                QStringLiteral("select count(*), count(distinct Question), min(Question), max(Question)"
                               " from Answers join Statistics on Answers.RunId = Statistics.rowid")));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 50);
            QCOMPARE(q.value(1).toInt(), 50);
            QCOMPARE(q.value(2).toInt(), 1);
            QCOMPARE(q.value(3).toInt(), 50);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("answers"));
    }

    // A choice does not carry over to the next question, and a question left without a choice
    // scores nothing.
    void choiceDoesNotCarryOver()
    {
        quiztest::Installation inst;
        QVERIFY(inst.makeDatabase());
        QVERIFY(inst.writeQuestions(quiztest::questionBlocks(3, QStringLiteral("1"))));
        cbtest::MessageBoxWatcher boxes;
        QuizProgram program(inst.anchors());
        QWidget* test = program.testWindow();
        QPushButton* next = button(test, QStringLiteral("Button1"));
        next->click();
        choice(test, 1)->click();
        next->click();
        QCOMPARE(program.engine().correctCount(), 1);
        QCOMPARE(checkedChoice(test), 0);
        next->click(); // question 2 left without a choice
        QCOMPARE(program.engine().correctCount(), 1);
        next->click();
        QCOMPARE(program.engine().correctCount(), 1);
        QVERIFY(program.resultsWindow()->isVisible());
        QCOMPARE(label(program.resultsWindow(), QStringLiteral("Label1"))->text(), QStringLiteral("1"));
        QCOMPARE(label(program.resultsWindow(), QStringLiteral("Label2"))->text(), QStringLiteral("2"));
    }

    // Closing the test window hides it; shown again it goes on where it was.
    void closedTestWindowGoesOn()
    {
        quiztest::Installation inst;
        QVERIFY(inst.makeDatabase());
        QVERIFY(inst.writeQuestions(quiztest::questionBlocks(5, QStringLiteral("1"))));
        cbtest::MessageBoxWatcher boxes;
        QuizProgram program(inst.anchors());
        QSignalSpy finished(&program, &QuizProgram::finished);
        QWidget* test = program.testWindow();
        button(program.startWindow(), QStringLiteral("Button1"))->click();
        QPushButton* next = button(test, QStringLiteral("Button1"));
        next->click();
        choice(test, 1)->click();
        next->click();
        QVERIFY(test->close());
        QVERIFY(!test->isVisible());
        QCOMPARE(finished.count(), 0);
        button(program.startWindow(), QStringLiteral("Button1"))->click();
        QVERIFY(test->isVisible());
        QCOMPARE(label(test, QStringLiteral("Label1"))->text(), QStringLiteral("Сурак №2"));
        choice(test, 1)->click();
        next->click();
        QCOMPARE(label(test, QStringLiteral("Label1"))->text(), QStringLiteral("Сурак №3"));
        QCOMPARE(program.engine().correctCount(), 2);
        QVERIFY(test->close());
        QVERIFY(boxes.texts().isEmpty());
    }

    void picturePlaces()
    {
        quiztest::Installation inst;
        QVERIFY(inst.makeDatabase());
        const QString titles[] = {QStringLiteral("Сурак №5"), QStringLiteral("Сурак №7"),
                                  QStringLiteral("Сурак № 8"), QStringLiteral("Сурак №51"),
                                  QStringLiteral("Сурак №6")};
        QString text;
        for (const QString& t : titles)
            text += t + QStringLiteral("\r\n\r\n\r\n\r\n\r\n\r\n1\r\n");
        QVERIFY(inst.writeQuestions(encoded(text)));
        QVERIFY(inst.writePicture(5, 300, 150));
        cbtest::MessageBoxWatcher boxes;
        QuizProgram program(inst.anchors());
        QWidget* test = program.testWindow();
        // Every box lies below the title, inside the window and above the start/next button, and
        // holds the largest question picture (474 x 218) whole; the boxes share one place, but
        // the last lies 8 pixels higher.
        const QRect title = label(test, QStringLiteral("Label1"))->geometry();
        const QRect firstBox = label(test, QStringLiteral("Image1"))->geometry();
        const int nextTop = button(test, QStringLiteral("Button1"))->y();
        for (int n = 1; n <= cb::quiz::kQuestionCount; ++n) {
            const QRect box = label(test, QStringLiteral("Image%1").arg(n))->geometry();
            QVERIFY2(box.top() > title.bottom() && test->rect().contains(box),
                     qPrintable(QString::number(n)));
            QVERIFY(box.width() >= 474 && box.top() + 218 < nextTop);
            const int lift = n == cb::quiz::kQuestionCount ? 8 : 0;
            QCOMPARE(box.topLeft(), firstBox.topLeft() - QPoint(0, lift));
        }
        QPushButton* next = button(test, QStringLiteral("Button1"));
        next->click();
        QCOMPARE(visiblePictures(test), QList<int>{5});
        QCOMPARE(label(test, QStringLiteral("Image5"))->pixmap().size(), QSize(300, 150));
        next->click(); // 7 after 5: 6 hidden (it was), 5 stays beneath 7
        QCOMPARE(visiblePictures(test), (QList<int>{5, 7}));
        QVERIFY(label(test, QStringLiteral("Image7"))->pixmap().isNull()); // no file: empty, no error
        next->click();                                                     // a blank after the sign
        QCOMPARE(visiblePictures(test), (QList<int>{5, 7}));
        next->click(); // 51
        QCOMPARE(visiblePictures(test), (QList<int>{5, 7}));
        next->click(); // 6 hides 5
        QCOMPARE(visiblePictures(test), (QList<int>{6, 7}));
        // A higher-numbered picture lies above a lower-numbered one.
        const QObjectList order = test->children();
        QVERIFY(order.indexOf(label(test, QStringLiteral("Image7"))) >
                order.indexOf(label(test, QStringLiteral("Image6"))));
        QVERIFY(boxes.texts().isEmpty());
    }

    // The test window stays white under a skin that colours every window.
    void testWindowWhiteUnderSkin()
    {
        quiztest::Installation inst;
        QVERIFY(inst.makeDatabase());
        QVERIFY(inst.writeQuestions(QByteArray()));
        QFile skin(inst.anchors().skinFile());
        QVERIFY(skin.open(QIODevice::WriteOnly));
        skin.write("#TForm1, #TForm3, #TForm4 { background-color: #e8edf4; }");
        skin.close();
        cbtest::MessageBoxWatcher boxes;
        QuizProgram program(inst.anchors());
        QVERIFY(qApp->styleSheet().contains(QStringLiteral("#e8edf4")));
        const QImage shot = program.testWindow()->grab().toImage();
        qApp->setStyleSheet(QString());
        QCOMPARE(shot.pixelColor(600, 300), QColor(Qt::white));
        QCOMPARE(shot.pixelColor(10, 460), QColor(Qt::white));
    }

    // A question file with blocks that cannot be asked as written is named once, at start; the
    // test then runs as the file stands and the result is stored.
    void questionFileFaultsAreShownOnce_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("says");
        QTest::newRow("bad keys") << quiztest::questionBlocks(3, QStringLiteral("1C7"))
                                  << QStringLiteral("в блоках 2, 3");
        QTest::newRow("UTF-8")
            << cb::codec::decode(quiztest::questionBlocks(2, QStringLiteral("12"))).toUtf8()
            << QStringLiteral("UTF-8");
    }
    void questionFileFaultsAreShownOnce()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, says);
        quiztest::Installation inst;
        QVERIFY(inst.makeDatabase());
        QVERIFY(inst.writeQuestions(bytes));
        QVERIFY(inst.writeIdentity(QStringLiteral("A B")));
        cbtest::MessageBoxWatcher boxes;
        QuizProgram program(inst.anchors());
        QTRY_COMPARE(boxes.texts().size(), 1);
        QVERIFY2(boxes.texts().first().contains(says), qPrintable(boxes.texts().first()));
        QVERIFY2(boxes.texts().first().contains(QStringLiteral("test.txt")),
                 qPrintable(boxes.texts().first()));

        QWidget* test = program.testWindow();
        QPushButton* next = button(test, QStringLiteral("Button1"));
        for (int i = 0; i < 5 && !program.resultsWindow()->isVisible(); ++i) {
            next->click();
            choice(test, 1)->click();
        }
        QVERIFY(program.resultsWindow()->isVisible());
        QCOMPARE(program.engine().correctCount(), 1);
        button(program.resultsWindow(), QStringLiteral("Button1"))->click();
        QCOMPARE(quiztest::statisticsRows(inst.anchors().resultsDatabase()).size(), 1);
        QCOMPARE(boxes.texts().size(), 1);
    }

    // In a lab whose setting is damaged the result is kept in this PC's queue, not in Statistics,
    // and the student is told so, with the file and key at fault, before the program ends.
    void labResultKeptOnThisPcIsToldToTheStudent()
    {
        quiztest::Installation inst;
        QVERIFY(inst.makeDatabase());
        QVERIFY(inst.writeQuestions(QByteArray()));
        QVERIFY(inst.writeIdentity(QStringLiteral("A B")));
        QFile conf(inst.anchors().labSettingsFile());
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("[server]\ndatabase=results\nstore_role=lab_store\n");
        conf.close();
        cbtest::MessageBoxWatcher boxes;
        QuizProgram program(inst.anchors());
        QSignalSpy finished(&program, &QuizProgram::finished);
        QTest::mouseClick(button(program.testWindow(), QStringLiteral("Button1")), Qt::LeftButton);
        QVERIFY(program.resultsWindow()->isVisible());
        boxes.clear();
        button(program.resultsWindow(), QStringLiteral("Button1"))->click();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY2(boxes.texts().at(0).contains(QStringLiteral("сохранён на этом компьютере")),
                 qPrintable(boxes.texts().at(0)));
        QVERIFY2(boxes.texts().at(0).contains(QStringLiteral("server/host")),
                 qPrintable(boxes.texts().at(0)));
        QVERIFY(quiztest::statisticsRows(inst.anchors().resultsDatabase()).isEmpty());
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("queue"));
            db.setDatabaseName(inst.anchors().resultsDatabase());
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("select count(*) from \"LabQueue\"")));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 1);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("queue"));
    }

    // Without the results database and the question file the program still starts; each
    // failure is reported, and storing fails while the results window stays.
    void startWithoutFiles()
    {
        quiztest::Installation inst;
        cbtest::MessageBoxWatcher boxes;
        QuizProgram program(inst.anchors());
        QSignalSpy finished(&program, &QuizProgram::finished);
        QVERIFY(QTest::qWaitForWindowExposed(program.startWindow()));
        QTRY_COMPARE(boxes.texts().size(), 2);
        QVERIFY2(boxes.texts().at(0).contains(QStringLiteral("Base.mdb")), qPrintable(boxes.texts().at(0)));
        QVERIFY2(boxes.texts().at(1).contains(QStringLiteral("test.txt")), qPrintable(boxes.texts().at(1)));
        boxes.clear();

        QWidget* test = program.testWindow();
        button(test, QStringLiteral("Button1"))->click();
        QCOMPARE(boxes.texts().size(), 1);
        QCOMPARE(boxes.texts().first(),
                 cb::msg::text(cb::msg::Id::QuizFileNotOpen).arg(inst.anchors().questionFile()));
        QVERIFY(label(test, QStringLiteral("Label1"))->text().isEmpty());
        QVERIFY(!program.resultsWindow()->isVisible());

        boxes.clear();
        program.resultsWindow()->show();
        button(program.resultsWindow(), QStringLiteral("Button1"))->click();
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY(program.resultsWindow()->isVisible());
        QCOMPARE(finished.count(), 0);
        button(program.resultsWindow(), QStringLiteral("Button2"))->click();
        QCOMPARE(finished.count(), 1);
        QVERIFY(!QFile::exists(inst.anchors().resultsDatabase()));
    }

    // A refused row: the database's error, nothing stored, the window stays with its numbers.
    void refusedRow()
    {
        quiztest::Installation inst;
        QVERIFY(inst.makeDatabase());
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("setup"));
            db.setDatabaseName(inst.anchors().resultsDatabase());
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("create trigger refuse before insert on Statistics "
                                          "begin select raise(abort, 'row refused'); end")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("setup"));
        QVERIFY(inst.writeQuestions(QByteArray()));
        cbtest::MessageBoxWatcher boxes;
        QuizProgram program(inst.anchors());
        QSignalSpy finished(&program, &QuizProgram::finished);
        button(program.testWindow(), QStringLiteral("Button1"))->click();
        QWidget* results = program.resultsWindow();
        QVERIFY(results->isVisible());
        QCOMPARE(label(results, QStringLiteral("Label1"))->text(), QStringLiteral("0"));
        QCOMPARE(label(results, QStringLiteral("Label2"))->text(), QStringLiteral("2"));
        button(results, QStringLiteral("Button1"))->click();
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY(boxes.texts().first().contains(QStringLiteral("row refused")));
        QVERIFY(results->isVisible());
        QCOMPARE(label(results, QStringLiteral("Label1"))->text(), QStringLiteral("0"));
        QCOMPARE(finished.count(), 0);
    }

    void leavingStoresNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("leave button") << "leave";
        QTest::newRow("results close box") << "results close";
        QTest::newRow("start window Шыгу") << "start button";
        QTest::newRow("start window close box") << "start close";
    }
    void leavingStoresNothing()
    {
        QFETCH(QString, how);
        quiztest::Installation inst;
        QVERIFY(inst.makeDatabase());
        QVERIFY(inst.writeQuestions(QByteArray()));
        QVERIFY(inst.writeIdentity(QStringLiteral("A B")));
        cbtest::MessageBoxWatcher boxes;
        QuizProgram program(inst.anchors());
        QSignalSpy finished(&program, &QuizProgram::finished);
        button(program.testWindow(), QStringLiteral("Button1"))->click();
        QVERIFY(program.resultsWindow()->isVisible());
        if (how == QLatin1String("leave"))
            button(program.resultsWindow(), QStringLiteral("Button2"))->click();
        else if (how == QLatin1String("results close"))
            program.resultsWindow()->close();
        else if (how == QLatin1String("start button"))
            button(program.startWindow(), QStringLiteral("Button2"))->click();
        else
            program.startWindow()->close();
        QCOMPARE(finished.count(), 1);
        QVERIFY(!program.resultsWindow()->isVisible());
        QVERIFY(!program.testWindow()->isVisible());
        QCOMPARE(quiztest::statisticsRows(inst.anchors().resultsDatabase()).size(), 0);
        QVERIFY(boxes.texts().isEmpty());
    }

    // The identity is read again when the student comes back to the start window; an unreadable
    // file is reported once and the last text stays.
    void identityReadOnReturn()
    {
        quiztest::Installation inst;
        QVERIFY(inst.makeDatabase());
        QVERIFY(inst.writeQuestions(quiztest::questionBlocks(1)));
        QVERIFY(inst.writeIdentity(QStringLiteral("Асан Усенов")));
        cbtest::MessageBoxWatcher boxes;
        QuizProgram program(inst.anchors());
        QWidget* start = program.startWindow();
        QVERIFY(activate(start));
        QCOMPARE(program.startWindow()->identity(), QStringLiteral("Асан Усенов"));

        QVERIFY(inst.writeIdentity(QStringLiteral("Мария Ким")));
        button(start, QStringLiteral("Button1"))->click();
        QVERIFY(QTest::qWaitForWindowActive(program.testWindow()));
        QCOMPARE(program.startWindow()->identity(), QStringLiteral("Асан Усенов"));
        QVERIFY(activate(start));
        QCOMPARE(program.startWindow()->identity(), QStringLiteral("Мария Ким"));

        QVERIFY(QFile::remove(inst.anchors().candidateFile()));
        QVERIFY(activate(program.testWindow()));
        start->activateWindow(); // the error box takes the activation from here on
        QTRY_COMPARE(boxes.texts().size(), 1);
        // Coming back from the error box is no new activation: no second read, no second box.
        start->activateWindow();
        QTest::qWait(300);
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY(boxes.texts().first().contains(QStringLiteral("Users.log")));
        QCOMPARE(program.startWindow()->identity(), QStringLiteral("Мария Ким"));

        QWidget* test = program.testWindow();
        button(test, QStringLiteral("Button1"))->click();
        button(test, QStringLiteral("Button1"))->click();
        button(program.resultsWindow(), QStringLiteral("Button1"))->click();
        const auto rows = quiztest::statisticsRows(inst.anchors().resultsDatabase());
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().first().toString(), QStringLiteral("Мария Ким"));
    }
};

QTEST_MAIN(TestQuizWindows)
#include "tst_testprogram.moc"
