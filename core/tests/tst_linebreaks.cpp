/*
 * Tests that cb::withCrLf writes every line break as CR LF, whether it came as CR LF, a lone LF or
 * a lone CR. Text without breaks comes back unchanged.
 */
#include "linebreaks.h"

#include <QTest>

class TestLineBreaks : public QObject
{
    Q_OBJECT
private slots:
    void withCrLf_data();
    void withCrLf();
};

void TestLineBreaks::withCrLf_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("no break") << "Иванов"
                              << "Иванов";
    QTest::newRow("CR LF kept") << "a\r\nb\r\n"
                                << "a\r\nb\r\n";
    QTest::newRow("lone LF") << "a\nb"
                             << "a\r\nb";
    QTest::newRow("lone CR") << "a\rb"
                             << "a\r\nb";
    QTest::newRow("CR at the end") << "a\r"
                                   << "a\r\n";
    // LF followed by CR is read as two breaks, not one pair in reverse order. So a\n\rb becomes a,
    // CR LF, CR LF, b.
    QTest::newRow("LF CR is two breaks") << "a\n\rb"
                                         << "a\r\n\r\nb";
    // Trace: CR LF is kept, the lone LF after it becomes CR LF, and the lone CR between b and c
    // becomes CR LF.
    QTest::newRow("mixed") << "a\r\n\nb\rc"
                           << "a\r\n\r\nb\r\nc";
}

void TestLineBreaks::withCrLf()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(cb::withCrLf(text), expected);
}

QTEST_GUILESS_MAIN(TestLineBreaks)
#include "tst_linebreaks.moc"
