#include "candidate.h"
#include "quizfixture.h"
#include "resultstore.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using cb::quiz::ResultRow;
using cb::quiz::ResultsDatabase;

namespace {
void execute(const QString& path, const QString& sql)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("setup"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        if (!q.exec(sql))
            qWarning("setup failed: %s", qPrintable(sql));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("setup"));
}
} // namespace

class TestResultStore : public QObject
{
    Q_OBJECT

private slots:
    void storedRow_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("grade");
        QTest::addColumn<QString>("fio");
        QTest::addColumn<QString>("storedFio");
        const QString name = QStringLiteral("Айгүл Серікова\r\n");
        QTest::newRow("all right") << 50 << 5 << name << name;
        QTest::newRow("none right") << 0 << 2 << name << name;
        QTest::newRow("middle") << 31 << 4 << name << name;
        // The column holds 50 characters: a longer identity keeps its first 50.
        const QString fifty = QString(48, QChar(0x0410)) + QStringLiteral("\r\n");
        QTest::newRow("exactly 50 characters") << 20 << 3 << fifty << fifty;
        QTest::newRow("40,000 characters") << 20 << 3 << fifty + QString(39950, QLatin1Char('x')) << fifty;
        // A character outside the basic plane is not split in two.
        const QString pairs = QString(49, QLatin1Char('a')) + QStringLiteral("\U0001F600");
        QTest::newRow("cut before a surrogate pair") << 20 << 3 << pairs << pairs.left(49);
    }
    void storedRow()
    {
        QFETCH(int, count);
        QFETCH(int, grade);
        QFETCH(QString, fio);
        QFETCH(QString, storedFio);
        quiztest::Installation inst;
        QVERIFY(inst.makeDatabase());
        ResultsDatabase results;
        QString error;
        QVERIFY2(results.open(inst.anchors().resultsDatabase(), &error), qPrintable(error));
        QVERIFY2(results.store({fio, count, grade, QDate(2026, 3, 7)}, &error), qPrintable(error));

        const auto rows = quiztest::statisticsRows(inst.anchors().resultsDatabase());
        QCOMPARE(rows.size(), 1);
        const QVariantList& r = rows.first();
        QCOMPARE(r.at(0).toString(), storedFio);
        QCOMPARE(r.at(1).toInt(), count);
        QCOMPARE(r.at(2).toInt(), 50 - count);
        QCOMPARE(r.at(3).toInt(), grade);
        QCOMPARE(r.at(4).toString(), QStringLiteral("2026-03-07"));
        QVERIFY(r.at(5).isNull()); // Spec
        QVERIFY(r.at(6).isNull()); // Kurs
    }

    // A count outside the scale would store Prav and NePrav that do not add up to 50.
    void impossibleCountIsRefused_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("51") << 51;
        QTest::newRow("1000") << 1000;
        QTest::newRow("-1") << -1;
    }
    void impossibleCountIsRefused()
    {
        QFETCH(int, count);
        quiztest::Installation inst;
        QVERIFY(inst.makeDatabase());
        ResultsDatabase results;
        QVERIFY(results.open(inst.anchors().resultsDatabase()));
        QString error;
        QVERIFY(!results.store({QStringLiteral("A B"), count, 5, QDate::currentDate()}, &error));
        QVERIFY2(error.contains(QString::number(count)), qPrintable(error));
        QCOMPARE(quiztest::statisticsRows(inst.anchors().resultsDatabase()).size(), 0);
    }

    // The row is read back as a date by the layer the statistics window uses.
    void dateReadsBackAsADate()
    {
        quiztest::Installation inst;
        QVERIFY(inst.makeDatabase());
        {
            ResultsDatabase results;
            QVERIFY(results.open(inst.anchors().resultsDatabase()));
            QVERIFY(results.store({QStringLiteral("A B"), 20, 3, QDate(2026, 12, 31)}));
        }
        cb::db::Connection c;
        QVERIFY(c.connect(inst.anchors().resultsDatabase()));
        cb::db::Dataset stats(&c, QStringLiteral("Statistics"), cb::schema::statisticsFields());
        QVERIFY(stats.open());
        QVERIFY(stats.first());
        QCOMPARE(stats.field(QStringLiteral("data")), QVariant(QDate(2026, 12, 31)));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("opens");
        QTest::newRow("no Statistics") << "drop table Statistics" << false;
        QTest::newRow("no Menu") << "drop table Menu" << false;
        QTest::newRow("no Labs") << "drop table Labs" << false;
        QTest::newRow("Statistics without Data") << "alter table Statistics drop column Data" << false;
        QTest::newRow("database refuses the row") << "create trigger refuse before insert on Statistics "
                                                     "begin select raise(abort, 'row refused'); end"
                                                  << true;
    }
    // A failed open or a refused row: an error with the reason, nothing stored.
    void failures()
    {
        QFETCH(QString, setup);
        QFETCH(bool, opens);
        quiztest::Installation inst;
        QVERIFY(inst.makeDatabase());
        execute(inst.anchors().resultsDatabase(), setup);
        ResultsDatabase results;
        QString openError;
        QCOMPARE(results.open(inst.anchors().resultsDatabase(), &openError), opens);
        QCOMPARE(openError.isEmpty(), opens);
        QString error;
        QVERIFY(!results.store({QStringLiteral("A B"), 10, 2, QDate::currentDate()}, &error));
        QVERIFY(!error.isEmpty());
        if (opens)
            QVERIFY2(error.contains(QStringLiteral("row refused")), qPrintable(error));
        else
            QVERIFY2(error.contains(openError), qPrintable(error));
        execute(inst.anchors().resultsDatabase(), QStringLiteral("drop trigger if exists refuse"));
        QCOMPARE(quiztest::statisticsRows(inst.anchors().resultsDatabase()).size(), 0);
    }

    void missingDatabase()
    {
        quiztest::Installation inst;
        ResultsDatabase results;
        QString error;
        QVERIFY(!results.open(inst.anchors().resultsDatabase(), &error));
        QVERIFY(error.contains(QStringLiteral("Base.mdb")));
        QVERIFY(!results.store({QStringLiteral("A B"), 10, 2, QDate::currentDate()}, &error));
        QVERIFY(!QFile::exists(inst.anchors().resultsDatabase()));
    }

    void identity_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("one line, no terminator")
            << QByteArray("\xC0\xE9\xE3\xF3\xEB \xD1\xE5\xF0\xB3\xEA\xEE\xE2\xE0")
            << QStringLiteral("Айгул Серікова") << QStringList{QStringLiteral("Айгул Серікова"), "", ""};
        QTest::newRow("LF becomes CR LF")
            << QByteArray("a\nb\n") << QStringLiteral("a\r\nb\r\n") << QStringList{"a", "b", ""};
        QTest::newRow("CR LF kept, lone CR")
            << QByteArray("a\r\nb\rc\r\nd") << QStringLiteral("a\r\nb\r\nc\r\nd")
            << QStringList{"a", "b", "c"};
        QTest::newRow("empty") << QByteArray() << QString() << QStringList{"", "", ""};
    }
    void identity()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        quiztest::Installation inst;
        QVERIFY(quiztest::writeBytes(inst.anchors().candidateFile(), bytes));
        cb::quiz::CandidateIdentity id;
        QVERIFY(cb::quiz::readCandidateIdentity(inst.anchors().candidateFile(), &id));
        QCOMPARE(id.text, text);
        QCOMPARE(id.firstLines, lines);
    }

    void missingIdentityKeepsTheOldText()
    {
        quiztest::Installation inst;
        cb::quiz::CandidateIdentity id{QStringLiteral("old"), {}};
        QString error;
        QVERIFY(!cb::quiz::readCandidateIdentity(inst.anchors().candidateFile(), &id, &error));
        QVERIFY(error.contains(QStringLiteral("Users.log")));
        QCOMPARE(id.text, QStringLiteral("old"));
    }
};

QTEST_GUILESS_MAIN(TestResultStore)
#include "tst_resultstore.moc"
