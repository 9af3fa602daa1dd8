/*
 * Table-driven checks of cb::parseStoredDate: parse_data lists stored texts with the value each
 * must give, and parse runs once per row, comparing validity first, then type and value.
 */
#include "storeddate.h"

#include <QDate>
#include <QDateTime>
#include <QTest>

class TestStoredDate : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
};

void TestStoredDate::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("expected");

    const QDate day(2024, 2, 29);
    QTest::newRow("date") << "2024-02-29" << QVariant(day);
    QTest::newRow("date and time with T")
        << "2024-02-29T10:11:12" << QVariant(QDateTime(day, QTime(10, 11, 12)));
    QTest::newRow("date and time with a space")
        << "2024-02-29 10:11:12" << QVariant(QDateTime(day, QTime(10, 11, 12)));
    // 2023 is no leap year, so a well-formed but impossible day must give no value, with or
    // without a time.
    QTest::newRow("no such day") << "2023-02-29" << QVariant();
    QTest::newRow("no such day with a time") << "2023-02-29 10:11:12" << QVariant();
    QTest::newRow("day first") << "29.02.2024" << QVariant();
    QTest::newRow("ten characters, not a date") << "abcdefghij" << QVariant();
    QTest::newRow("empty") << "" << QVariant();
}

void TestStoredDate::parse()
{
    QFETCH(QString, text);
    QFETCH(QVariant, expected);
    const QVariant parsed = cb::parseStoredDate(text);
    QCOMPARE(parsed.isValid(), expected.isValid());
    if (expected.isValid()) {
        // The type is compared on its own so that a QDateTime cannot pass where a plain QDate is
        // expected.
        QCOMPARE(parsed.typeId(), expected.typeId());
        QCOMPARE(parsed, expected);
    }
}

QTEST_GUILESS_MAIN(TestStoredDate)
#include "tst_storeddate.moc"
