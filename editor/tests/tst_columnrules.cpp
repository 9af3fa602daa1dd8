/*
 * Data-driven tests of the column rules. The first test checks which value kind and width
 * ruleFor() derives from a declared SQL type. The second test feeds input through checkValue()
 * with a rule for a column named F and checks whether the value is accepted, what would be stored,
 * and the error text.
 */
#include "columnrules.h"
#include "messages.h"

#include <QtTest>

using cb::editor::ColumnRule;
using cb::editor::ValueKind;
namespace msg = cb::msg;

class TestColumnRules : public QObject
{
    Q_OBJECT
private slots:
    void ruleFromDeclaration_data();
    void ruleFromDeclaration();
    void check_data();
    void check();
};

void TestColumnRules::ruleFromDeclaration_data()
{
    QTest::addColumn<QString>("declared");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("width");
    // The width is 0 wherever the declaration gives none.
    QTest::newRow("integer") << "INTEGER" << int(ValueKind::Integer) << 0;
    QTest::newRow("varchar width") << "VARCHAR(255)" << int(ValueKind::Text) << 255;
    // Case and blanks inside the parentheses do not change the result.
    QTest::newRow("varchar spaced") << "varchar ( 20 )" << int(ValueKind::Text) << 20;
    QTest::newRow("text no width") << "TEXT" << int(ValueKind::Text) << 0;
    QTest::newRow("boolean") << "BOOLEAN" << int(ValueKind::Boolean) << 0;
    QTest::newRow("datetime") << "DATETIME" << int(ValueKind::Date) << 0;
    QTest::newRow("real") << "DOUBLE PRECISION" << int(ValueKind::Real) << 0;
    // An empty declaration gives the Any kind.
    QTest::newRow("no type") << "" << int(ValueKind::Any) << 0;
}

void TestColumnRules::ruleFromDeclaration()
{
    QFETCH(QString, declared);
    QFETCH(int, kind);
    QFETCH(int, width);
    // F is the column name that the error messages quote.
    const ColumnRule rule = cb::editor::ruleFor(QStringLiteral("F"), declared);
    QCOMPARE(int(rule.kind), kind);
    QCOMPARE(rule.width, width);
}

void TestColumnRules::check_data()
{
    QTest::addColumn<QString>("declared");
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("errorPart");

    // Blanks around an integer are trimmed, and the value is stored as a qint64.
    QTest::newRow("integer") << "INTEGER" << QVariant(" 42 ") << true << QVariant(qint64(42)) << "";
    QTest::newRow("negative integer") << "INTEGER" << QVariant("-7") << true << QVariant(qint64(-7)) << "";
    // The expected error is built from the same message template with the input and the column
    // name, so the test follows the message text.
    QTest::newRow("text in integer") << "INTEGER" << QVariant("abc") << false << QVariant()
                                     << msg::text(msg::Id::EditorNotInteger).arg("abc", "F");
    QTest::newRow("fraction in integer") << "INTEGER" << QVariant("1.5") << false << QVariant()
                                         << msg::text(msg::Id::EditorNotInteger).arg("1.5", "F");
    // Empty input is accepted as a null value.
    QTest::newRow("empty integer is null") << "INTEGER" << QVariant("") << true << QVariant() << "";
    // SMALLINT accepts -32768 to 32767: 40000 is refused with those bounds in the message, and the
    // edge 32767 is accepted.
    QTest::newRow("smallint range")
        << "SMALLINT" << QVariant("40000") << false << QVariant()
        << msg::text(msg::Id::EditorOutOfRange).arg("40000", "F").arg(-32768).arg(32767);
    QTest::newRow("smallint edge") << "SMALLINT" << QVariant("32767") << true << QVariant(qint64(32767))
                                   << "";
    // Width counts characters: five Cyrillic letters fit VARCHAR(5), while six are refused with
    // the length 6 and the width 5.
    QTest::newRow("text within width")
        << "VARCHAR(5)" << QVariant("абвгд") << true << QVariant("абвгд") << "";
    QTest::newRow("text too long") << "VARCHAR(5)" << QVariant("абвгде") << false << QVariant()
                                   << msg::text(msg::Id::EditorValueTooLong).arg("F").arg(6).arg(5);
    // Text is stored with its blanks, unlike numbers.
    QTest::newRow("text keeps blanks") << "VARCHAR(255)" << QVariant(" a ") << true << QVariant(" a ") << "";
    QTest::newRow("iso date") << "DATETIME" << QVariant("2024-03-01") << true << QVariant("2024-03-01") << "";
    // A dd.MM.yyyy date is stored in ISO form, and a date with a time is stored with T between the
    // two parts.
    QTest::newRow("dotted date") << "DATETIME" << QVariant("01.03.2024") << true << QVariant("2024-03-01")
                                 << "";
    QTest::newRow("date with time") << "DATETIME" << QVariant("2024-03-01 10:20:30") << true
                                    << QVariant("2024-03-01T10:20:30") << "";
    // 31 February matches the format but is refused as a date.
    QTest::newRow("impossible date") << "DATETIME" << QVariant("31.02.2024") << false << QVariant()
                                     << msg::text(msg::Id::EditorNotDate).arg("31.02.2024", "F");
    QTest::newRow("words as date") << "DATE" << QVariant("tomorrow") << false << QVariant()
                                   << msg::text(msg::Id::EditorNotDate).arg("tomorrow", "F");
    // Yes/no values are stored as 1 or 0. Accepted inputs include English words, -1, and Russian
    // words in any case with blanks trimmed; a mere prefix such as д is refused.
    QTest::newRow("yes") << "BOOLEAN" << QVariant("Yes") << true << QVariant(1) << "";
    QTest::newRow("false") << "BOOLEAN" << QVariant("false") << true << QVariant(0) << "";
    QTest::newRow("minus one is yes") << "BOOLEAN" << QVariant("-1") << true << QVariant(1) << "";
    QTest::newRow("да") << "BOOLEAN" << QVariant("да") << true << QVariant(1) << "";
    QTest::newRow("Нет, with blanks") << "BOOLEAN" << QVariant(" Нет ") << true << QVariant(0) << "";
    QTest::newRow("ДА in capitals") << "YESNO" << QVariant("ДА") << true << QVariant(1) << "";
    QTest::newRow("not yes/no") << "BOOLEAN" << QVariant("maybe") << false << QVariant()
                                << msg::text(msg::Id::EditorNotYesNo).arg("maybe", "F");
    QTest::newRow("only part of да") << "BOOLEAN" << QVariant("д") << false << QVariant()
                                     << msg::text(msg::Id::EditorNotYesNo).arg("д", "F");
    // A comma is accepted as the decimal separator.
    QTest::newRow("real comma") << "REAL" << QVariant("2,5") << true << QVariant(2.5) << "";
    QTest::newRow("real text") << "REAL" << QVariant("x") << false << QVariant()
                               << msg::text(msg::Id::EditorNotNumber).arg("x", "F");
    // An untyped column stores the text as it is given.
    QTest::newRow("untyped anything") << "" << QVariant("x") << true << QVariant("x") << "";
}

void TestColumnRules::check()
{
    QFETCH(QString, declared);
    QFETCH(QVariant, input);
    QFETCH(bool, ok);
    QFETCH(QVariant, stored);
    QFETCH(QString, errorPart);

    const ColumnRule rule = cb::editor::ruleFor(QStringLiteral("F"), declared);
    QVariant result;
    QString error;
    QCOMPARE(cb::editor::checkValue(rule, input, &result, &error), ok);
    if (ok) {
        // For accepted input, the nullness must match, and values are compared as strings, so
        // qint64 42 equals the expected 42.
        QCOMPARE(result.isNull(), stored.isNull());
        if (!stored.isNull()) {
            QCOMPARE(result.toString(), stored.toString());
            // Numbers go into the file as numbers, not as text.
            if (stored.typeId() != QMetaType::QString)
                QVERIFY(result.typeId() != QMetaType::QString);
        }
    } else {
        // The error must contain the expected text; QVERIFY2 prints the actual error on failure.
        QVERIFY2(error.contains(errorPart), qPrintable(error));
    }
}

// A main without a GUI application, since no widgets are used.
QTEST_GUILESS_MAIN(TestColumnRules)
#include "tst_columnrules.moc"
