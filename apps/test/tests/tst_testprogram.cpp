#include "messageboxwatcher.h"
#include "messages.h"
#include "quizfixture.h"
#include "quizprogram.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStyleHints>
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

// What the window system sends a widget for one press and release of the left button at the given
// time; the second press of a double click comes with a double-click event.
void leftClickAt(QWidget* w, quint64 at, bool secondOfDouble = false)
{
    const QPointF pos = w->rect().center();
    const QPointF global = w->mapToGlobal(pos);
    auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        QMouseEvent e(type, pos, global, Qt::LeftButton, buttons, Qt::NoModifier);
        e.setTimestamp(at);
        QApplication::sendEvent(w, &e);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    if (secondOfDouble)
        send(QEvent::MouseButtonDblClick, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
}

QString candidateText(QuizProgram& program)
{
    return label(program.startWindow(), QStringLiteral("CandidateLabel"))->text();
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
        // The name stands above the buttons, inside the window, clear of both.
        QLabel* name = label(start, QStringLiteral("CandidateLabel"));
        QVERIFY(name->isVisible());
        const QRect nameBox(name->mapTo(start, QPoint(0, 0)), name->size());
        QVERIFY(start->rect().contains(nameBox));
        for (const char* b : {"Button1", "Button2"}) {
            QPushButton* pb = button(start, QString::fromLatin1(b));
            QVERIFY(!nameBox.intersects(QRect(pb->mapTo(start, QPoint(0, 0)), pb->size())));
        }
        QCOMPARE(button(start, QStringLiteral("Button1"))->geometry(), QRect(51, 56, 122, 25));
        QCOMPARE(button(start, QStringLiteral("Button2"))->geometry(), QRect(78, 120, 75, 25));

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

    // A question file with blocks that cannot be asked as written, or with no block at all, is
    // named once, at start; the test then runs as the file stands and the result is stored (an
    // empty file gives 0 and grade 2).
    void questionFileFaultsAreShownOnce_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("says");
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("grade");
        QTest::newRow("bad keys") << quiztest::questionBlocks(3, QStringLiteral("1C7"))
                                  << QStringLiteral("в блоках 2, 3") << 1 << 2;
        QTest::newRow("UTF-8")
            << cb::codec::decode(quiztest::questionBlocks(2, QStringLiteral("12"))).toUtf8()
            << QStringLiteral("UTF-8") << 1 << 2;
        QTest::newRow("empty file") << QByteArray() << QStringLiteral("пуст") << 0 << 2;
    }
    void questionFileFaultsAreShownOnce()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, says);
        QFETCH(int, right);
        QFETCH(int, grade);
        quiztest::Installation inst;
        QVERIFY(inst.makeDatabase());
        QVERIFY(inst.writeQuestions(bytes));
        QVERIFY(inst.writeIdentity(QStringLiteral("A B")));
        cbtest::MessageBoxWatcher boxes;
        QuizProgram program(inst.anchors());
        QVERIFY(activate(program.startWindow())); // reads the identity, as at every start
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
        QCOMPARE(program.engine().correctCount(), right);
        QCOMPARE(label(program.resultsWindow(), QStringLiteral("Label1"))->text(), QString::number(right));
        QCOMPARE(label(program.resultsWindow(), QStringLiteral("Label2"))->text(), QString::number(grade));
        button(program.resultsWindow(), QStringLiteral("Button1"))->click();
        QCOMPARE(quiztest::statisticsRows(inst.anchors().resultsDatabase()).size(), 1);
        QCOMPARE(boxes.texts().size(), 1);
    }

    // In a lab the server stores the run under the name it starts with: with nobody registered the
    // run is not started (the server is not even asked), and the student is asked to register.
    void labRunNeedsARegisteredName()
    {
        quiztest::Installation inst;
        QVERIFY(inst.makeDatabase());
        QVERIFY(inst.writeIdentity(QString()));
        QFile conf(inst.anchors().labSettingsFile());
        QVERIFY(conf.open(QIODevice::WriteOnly));
        // A port nothing listens on: a connection attempt would end in "Тест не начат" instead.
        conf.write("[server]\nhost=127.0.0.1\nport=1\ndatabase=results\nstore_role=lab_store\n"
                   "read_role=teacher\n");
        conf.close();
        cbtest::MessageBoxWatcher boxes;
        QuizProgram program(inst.anchors());
        // The empty identity is said once, on the start window's first activation; the box then
        // holds the activation, so the box is what shows the window was activated.
        program.startWindow()->activateWindow();
        QTRY_COMPARE(boxes.texts().size(), 1);
        boxes.clear();
        QTest::mouseClick(button(program.startWindow(), QStringLiteral("Button1")), Qt::LeftButton);
        QTRY_COMPARE(boxes.texts().size(), 1);
        QCOMPARE(boxes.texts().at(0), cb::msg::text(cb::msg::Id::LabTestNeedsName));
        QVERIFY(!program.testWindow()->isVisible());
    }

    // In a lab the server holds the questions: with a damaged lab setting the test does not start,
    // the student is told why, and nothing is graded or stored on the PC.
    void damagedLabSettingDoesNotStartTheTest()
    {
        quiztest::Installation inst;
        QVERIFY(inst.makeDatabase());
        QVERIFY(inst.writeQuestions(quiztest::questionBlocks(50)));
        QVERIFY(inst.writeIdentity(QStringLiteral("A B")));
        QFile conf(inst.anchors().labSettingsFile());
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("[server]\ndatabase=results\nstore_role=lab_store\n");
        conf.close();
        cbtest::MessageBoxWatcher boxes;
        QuizProgram program(inst.anchors());
        QVERIFY(activate(program.startWindow()));
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('\n'))));
        QTest::mouseClick(button(program.startWindow(), QStringLiteral("Button1")), Qt::LeftButton);
        QTRY_COMPARE(boxes.texts().size(), 1);
        QVERIFY2(boxes.texts().at(0).contains(QStringLiteral("Тест не начат")),
                 qPrintable(boxes.texts().at(0)));
        QVERIFY2(boxes.texts().at(0).contains(QStringLiteral("server/host")),
                 qPrintable(boxes.texts().at(0)));
        QVERIFY(!program.testWindow()->isVisible());
        QVERIFY(quiztest::statisticsRows(inst.anchors().resultsDatabase()).isEmpty());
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
        QVERIFY(inst.writeIdentity(QStringLiteral("A B")));
        cbtest::MessageBoxWatcher boxes;
        QuizProgram program(inst.anchors());
        QSignalSpy finished(&program, &QuizProgram::finished);
        QVERIFY(activate(program.startWindow())); // reads the identity, as at every start
        boxes.clear();                            // the empty question file was told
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

    // Every way out without storing stores nothing; the results window's close box asks first,
    // and No keeps the window with the result still to be stored.
    void leavingStoresNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("ends");
        QTest::addColumn<int>("questions");
        QTest::newRow("leave button") << "leave" << int(QMessageBox::Yes) << true << 0;
        QTest::newRow("results close box, Yes") << "results close" << int(QMessageBox::Yes) << true << 1;
        QTest::newRow("results close box, No") << "results close" << int(QMessageBox::No) << false << 1;
        QTest::newRow("start window Шыгу") << "start button" << int(QMessageBox::Yes) << true << 0;
        QTest::newRow("start window close box") << "start close" << int(QMessageBox::Yes) << true << 0;
    }
    void leavingStoresNothing()
    {
        QFETCH(QString, how);
        QFETCH(int, answer);
        QFETCH(bool, ends);
        QFETCH(int, questions);
        quiztest::Installation inst;
        QVERIFY(inst.makeDatabase());
        QVERIFY(inst.writeQuestions(quiztest::questionBlocks(1)));
        QVERIFY(inst.writeIdentity(QStringLiteral("A B")));
        cbtest::MessageBoxWatcher boxes;
        boxes.setAnswer(QMessageBox::StandardButton(answer));
        QuizProgram program(inst.anchors());
        QSignalSpy finished(&program, &QuizProgram::finished);
        QVERIFY(activate(program.startWindow())); // reads the identity, as at every start
        QPushButton* next = button(program.testWindow(), QStringLiteral("Button1"));
        next->click();
        next->click();
        QVERIFY(program.resultsWindow()->isVisible());
        if (how == QLatin1String("leave"))
            button(program.resultsWindow(), QStringLiteral("Button2"))->click();
        else if (how == QLatin1String("results close"))
            QCOMPARE(program.resultsWindow()->close(), ends);
        else if (how == QLatin1String("start button"))
            button(program.startWindow(), QStringLiteral("Button2"))->click();
        else
            program.startWindow()->close();
        QCOMPARE(finished.count(), ends ? 1 : 0);
        QCOMPARE(program.resultsWindow()->isVisible(), !ends);
        QCOMPARE(program.testWindow()->isVisible(), false);
        QCOMPARE(quiztest::statisticsRows(inst.anchors().resultsDatabase()).size(), 0);
        QCOMPARE(boxes.texts().size(), questions);
        if (questions > 0) {
            QCOMPARE(boxes.texts().first(), cb::msg::text(cb::msg::Id::QuizLeaveWithoutStoring));
        }
        if (!ends) {
            // The result kept is still stored as usual.
            button(program.resultsWindow(), QStringLiteral("Button1"))->click();
            QCOMPARE(finished.count(), 1);
            QCOMPARE(quiztest::statisticsRows(inst.anchors().resultsDatabase()).size(), 1);
        }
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

    // The start window names whose result the test will store; an identity file without a name
    // is told once, at the first reading, and the window says nobody is registered.
    void startWindowNamesTheCandidate_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("identity");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("notices");
        QTest::newRow("registered") << true << QStringLiteral("Айгул Серікова")
                                    << QStringLiteral("Айгул Серікова") << 0;
        QTest::newRow("lines joined")
            << true << QStringLiteral("Асан\r\nУсенов\r\n") << QStringLiteral("Асан Усенов") << 0;
        QTest::newRow("markup shown as text")
            << true << QStringLiteral("<b>Ли</b>") << QStringLiteral("&lt;b&gt;Ли") << 0;
        const QString nobody = cb::msg::text(cb::msg::Id::QuizNoCandidate);
        QTest::newRow("empty Users.log") << true << QString() << nobody << 1;
        QTest::newRow("blanks only") << true << QStringLiteral(" \r\n ") << nobody << 1;
        // An unreadable file is reported at each reading, as before.
        QTest::newRow("no Users.log") << false << QString() << nobody << 1;
    }
    void startWindowNamesTheCandidate()
    {
        QFETCH(bool, present);
        QFETCH(QString, identity);
        QFETCH(QString, shown);
        QFETCH(int, notices);
        quiztest::Installation inst;
        QVERIFY(inst.makeDatabase());
        QVERIFY(inst.writeQuestions(quiztest::questionBlocks(2)));
        if (present)
            QVERIFY(inst.writeIdentity(identity));
        cbtest::MessageBoxWatcher boxes;
        QuizProgram program(inst.anchors());
        QWidget* start = program.startWindow();
        start->activateWindow(); // a notice may take the activation at once
        QTRY_VERIFY2(candidateText(program).contains(shown), qPrintable(candidateText(program)));
        QVERIFY(candidateText(program).contains(cb::msg::text(cb::msg::Id::QuizCandidateCaption)));
        QTRY_COMPARE(boxes.texts().size(), notices);
        if (notices > 0)
            QVERIFY2(boxes.texts().first().contains(QStringLiteral("Users.log")),
                     qPrintable(boxes.texts().first()));

        // Read again on the way back from the test window: an empty file is said no second time.
        button(start, QStringLiteral("Button1"))->click();
        QVERIFY(QTest::qWaitForWindowActive(program.testWindow()));
        start->activateWindow(); // an error box may take the activation from here on
        QTest::qWait(300);
        QTRY_COMPARE(boxes.texts().size(), present ? notices : notices + 1);
        QVERIFY(candidateText(program).contains(shown));
    }

    // A result without a name is not stored: the student is asked to register first, the window
    // stays, and once the start window has read a name the same result is stored under it.
    void resultWithoutNameIsNotStored()
    {
        quiztest::Installation inst;
        QVERIFY(inst.makeDatabase());
        QVERIFY(inst.writeQuestions(quiztest::questionBlocks(1, QStringLiteral("2"))));
        QVERIFY(inst.writeIdentity(QString()));
        cbtest::MessageBoxWatcher boxes;
        QuizProgram program(inst.anchors());
        QSignalSpy finished(&program, &QuizProgram::finished);
        QWidget* start = program.startWindow();
        start->activateWindow(); // the notice takes the activation at once
        QTRY_COMPARE(boxes.texts().size(), 1);
        boxes.clear();

        button(start, QStringLiteral("Button1"))->click();
        QWidget* test = program.testWindow();
        button(test, QStringLiteral("Button1"))->click();
        choice(test, 2)->click();
        button(test, QStringLiteral("Button1"))->click();
        QWidget* results = program.resultsWindow();
        QVERIFY(results->isVisible());
        button(results, QStringLiteral("Button1"))->click();
        QCOMPARE(boxes.texts(), QStringList{cb::msg::text(cb::msg::Id::QuizStoreNeedsName)});
        QCOMPARE(finished.count(), 0);
        QVERIFY(results->isVisible());
        QVERIFY(quiztest::statisticsRows(inst.anchors().resultsDatabase()).isEmpty());

        // The student registers in the textbook and comes back to the start window.
        QVERIFY(inst.writeIdentity(QStringLiteral("Мария Ким")));
        QVERIFY(activate(results));
        QVERIFY(activate(start));
        QTRY_VERIFY(candidateText(program).contains(QStringLiteral("Мария Ким")));
        button(results, QStringLiteral("Button1"))->click();
        QCOMPARE(finished.count(), 1);
        const auto rows = quiztest::statisticsRows(inst.anchors().resultsDatabase());
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().mid(0, 4), (QVariantList{QStringLiteral("Мария Ким"), 1, 49, 2}));
        QCOMPARE(boxes.texts().size(), 1);
    }

    // A double click on the start/next button is one step: the second press within the
    // double-click interval is ignored, a press after it counts. Holding Enter down is one step too.
    void doubleClickAnswersOneQuestion()
    {
        quiztest::Installation inst;
        QVERIFY(inst.makeDatabase());
        QVERIFY(inst.writeQuestions(quiztest::questionBlocks(5, QStringLiteral("1"))));
        cbtest::MessageBoxWatcher boxes;
        QuizProgram program(inst.anchors());
        QWidget* test = program.testWindow();
        program.startWindow()->hide();
        test->show();
        QVERIFY(QTest::qWaitForWindowExposed(test));
        QPushButton* next = button(test, QStringLiteral("Button1"));
        QLabel* title = label(test, QStringLiteral("Label1"));

        const quint64 interval = quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval());
        quint64 at = 1000000;
        leftClickAt(next, at);
        QCOMPARE(title->text(), cb::quiz::questionTitle(1));
        choice(test, 1)->click();
        at += 5000;
        leftClickAt(next, at);
        leftClickAt(next, at + interval / 4, true); // the second half of a double click
        QCOMPARE(title->text(), cb::quiz::questionTitle(2));
        QCOMPARE(program.engine().correctCount(), 1);
        QCOMPARE(program.engine().answers().size(), 1);
        // Measured from the press that counted: just inside the interval is ignored, just after
        // it counts.
        leftClickAt(next, at + interval - 1);
        QCOMPARE(title->text(), cb::quiz::questionTitle(2));
        leftClickAt(next, at + interval + 1);
        QCOMPARE(title->text(), cb::quiz::questionTitle(3));
        next->click(); // a click without the mouse (Space, or a program) is never held back
        QCOMPARE(title->text(), cb::quiz::questionTitle(4));
        leftClickAt(next, at + 3 * interval);
        QCOMPARE(title->text(), cb::quiz::questionTitle(5));

        // Enter held down: the repeats are ignored.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(next, &press);
        QVERIFY(program.resultsWindow()->isVisible());
        QCOMPARE(program.engine().questionsAsked(), 5);
        program.resultsWindow()->hide();
        QApplication::sendEvent(next, &repeat);
        QVERIFY(!program.resultsWindow()->isVisible());
        QVERIFY(boxes.texts().isEmpty());
    }

    // A to E and 1 to 5 choose an answer while a question is on display, whichever control has
    // the focus; Enter moves on and scores the choice.
    void answerKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("choice");
        QTest::newRow("A") << int(Qt::Key_A) << 1;
        QTest::newRow("C") << int(Qt::Key_C) << 3;
        QTest::newRow("E") << int(Qt::Key_E) << 5;
        QTest::newRow("1") << int(Qt::Key_1) << 1;
        QTest::newRow("4") << int(Qt::Key_4) << 4;
        QTest::newRow("5") << int(Qt::Key_5) << 5;
        QTest::newRow("F chooses nothing") << int(Qt::Key_F) << 0;
        QTest::newRow("6 chooses nothing") << int(Qt::Key_6) << 0;
    }
    void answerKeys()
    {
        QFETCH(int, key);
        QFETCH(int, choice);
        quiztest::Installation inst;
        QVERIFY(inst.makeDatabase());
        const int keyOfFirst = choice == 0 ? 1 : choice;
        QVERIFY(inst.writeQuestions(quiztest::questionBlocks(2, QString::number(keyOfFirst))));
        cbtest::MessageBoxWatcher boxes;
        QuizProgram program(inst.anchors());
        QWidget* test = program.testWindow();
        QPushButton* next = button(test, QStringLiteral("Button1"));
        // Before the first question a choice key does nothing; Enter starts the test.
        QTest::keyClick(next, Qt::Key(key));
        QCOMPARE(checkedChoice(test), 0);
        QTest::keyClick(next, Qt::Key_Return);
        QCOMPARE(label(test, QStringLiteral("Label1"))->text(), cb::quiz::questionTitle(1));

        QTest::keyClick(next, Qt::Key(key));
        QCOMPARE(checkedChoice(test), choice);
        // From a choice button too, and the keypad's Enter moves on.
        QRadioButton* other = ::choice(test, choice == 2 ? 3 : 2);
        QTest::keyClick(other, Qt::Key(key));
        QCOMPARE(checkedChoice(test), choice);
        QTest::keyClick(other, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(label(test, QStringLiteral("Label1"))->text(), cb::quiz::questionTitle(2));
        QCOMPARE(program.engine().correctCount(), choice == 0 ? 0 : 1);
        QVERIFY(boxes.texts().isEmpty());
    }
};

QTEST_MAIN(TestQuizWindows)
#include "tst_testprogram.moc"
