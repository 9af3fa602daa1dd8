/*
 * Checks how QuestionFile turns raw bytes into lines and blocks: line endings, Ctrl-Z as an end
 * mark, Windows-1251 decoding, extra or cut-short trailing blocks, a very long line and a missing
 * file. Each case writes its bytes to a new file through the QuestionFileFolder fixture and opens
 * it with a fresh QuestionFile.
 */
#include "questionfile.h"
#include "quizfixture.h"

#include <QTest>

using cb::quiz::QuestionBlock;
using cb::quiz::QuestionFile;

class TestQuestionFile : public QObject
{
    Q_OBJECT

private:
    // Fixture folder the cases write their files into; file() writes the given bytes and returns
    // the path.
    quiztest::QuestionFileFolder m_files;
    QString file(const QByteArray& bytes) { return m_files.write(bytes); }

private slots:
    void lines_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty file") << QByteArray() << QStringList();
        QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
        QTest::newRow("LF only") << QByteArray("a\nb\n") << QStringList{"a", "b"};
        QTest::newRow("no final terminator") << QByteArray("a\r\nb") << QStringList{"a", "b"};
        // A lone CR is removed rather than ending a line: "a\rb" reads as "ab", and the CR after
        // "c" leaves "c".
        QTest::newRow("lone CR dropped") << QByteArray("a\rb\r\nc\r") << QStringList{"ab", "c"};
        QTest::newRow("empty lines") << QByteArray("\r\n\n\r\n") << QStringList{"", "", ""};
        // Ctrl-Z at the start of a line ends the file, so the lines after it are never returned.
        QTest::newRow("Ctrl-Z at line start ends") << QByteArray("a\r\n\x1A"
                                                                 "b\r\nc\r\n")
                                                   << QStringList{"a"};
        QTest::newRow("Ctrl-Z as first byte") << QByteArray("\x1A"
                                                            "a\r\n")
                                              << QStringList();
        // Ctrl-Z anywhere else in a line stays in the text as an ordinary character.
        QTest::newRow("Ctrl-Z inside a line is text") << QByteArray("a\x1A"
                                                                    "b\r\nc")
                                                      << QStringList{QStringLiteral("a\x1A"
                                                                                    "b"),
                                                                     "c"};
        // The bytes are decoded as Windows-1251 into the title shown.
        QTest::newRow("Windows-1251") << QByteArray("\xD1\xF3\xF0\xE0\xEA \xB9"
                                                    "7\r\n")
                                      << QStringList{QStringLiteral("Сурак №7")};
    }
    void lines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QuestionFile f;
        QVERIFY(f.open(file(bytes)));
        QStringList read;
        // The limit of 100 lines stops the loop if atEnd never turns true, so the test fails
        // instead of hanging.
        while (!f.atEnd() && read.size() < 100)
            read << f.readLine();
        QCOMPARE(read, lines);
        // Once the lines are used up, atEnd stays true and readLine returns a null QString.
        QVERIFY(f.atEnd());
        QCOMPARE(f.readLine(), QString());
    }

    void fiftyBlocks()
    {
        QuestionFile f;
        // Blocks are read until atEnd; the titles must run in order, and the fiftieth block's
        // extra line, choices and key are checked.
        QVERIFY(f.open(file(quiztest::questionBlocks(50))));
        int count = 0;
        QuestionBlock last;
        while (!f.atEnd()) {
            last = f.readBlock();
            ++count;
            QCOMPARE(last.title, QStringLiteral("Сурак №%1").arg(count));
        }
        QCOMPARE(count, 50);
        QCOMPARE(last.extra, QStringLiteral("extra 50"));
        QCOMPARE(last.choices[0], QStringLiteral("A50"));
        QCOMPARE(last.choices[3], QStringLiteral("D50"));
        QCOMPARE(last.key, QStringLiteral("5"));
    }

    void extraEmptyLineReadsAnEmptyBlock()
    {
        QuestionFile f;
        // After two blocks the single extra line ending keeps atEnd false, and the next readBlock
        // returns a block whose title and key are empty.
        QVERIFY(f.open(file(quiztest::questionBlocks(2) + "\r\n")));
        f.readBlock();
        QCOMPARE(f.readBlock().title, QStringLiteral("Сурак №2"));
        QVERIFY(!f.atEnd());
        const QuestionBlock empty = f.readBlock();
        QVERIFY(empty.title.isEmpty());
        QVERIFY(empty.key.isEmpty());
        QVERIFY(f.atEnd());
    }

    void shortLastBlockReadsEmptyLines()
    {
        QuestionFile f;
        // The second block has only a title, an extra line and one choice; the lines it lacks read
        // as empty strings and the file ends.
        QVERIFY(f.open(file(quiztest::questionBlocks(1) + "Сурак №2\r\nx\r\nA")));
        f.readBlock();
        const QuestionBlock b = f.readBlock();
        QCOMPARE(b.choices[0], QStringLiteral("A"));
        QVERIFY(b.choices[1].isEmpty());
        QVERIFY(b.key.isEmpty());
        QVERIFY(f.atEnd());
    }

    void longLineAndBinaryBytes()
    {
        // A line of 3 * 1024 * 1024 = 3145728 bytes is read back whole, followed by 4096 binary
        // bytes.
        QByteArray bytes(3 * 1024 * 1024, 'x');
        bytes += "\r\n";
        for (int i = 0; i < 4096; ++i)
            bytes += char((i * 131) & 0xFF);
        QuestionFile f;
        QVERIFY(f.open(file(bytes)));
        QCOMPARE(f.readLine().size(), 3 * 1024 * 1024);
        // The guard ends the loop after 10000 blocks; staying below it shows that reading the
        // binary tail still reaches the end.
        int guard = 0;
        while (!f.atEnd() && ++guard < 10000)
            f.readBlock();
        QVERIFY(guard < 10000);
    }

    void missingFileIsAnError()
    {
        QuestionFile f;
        QString error;
        // An open that fails puts the file name in the error, leaves the file not open, and atEnd
        // reports true.
        QVERIFY(!f.open(m_files.missing(QStringLiteral("nothing.txt")), &error));
        QVERIFY(error.contains(QStringLiteral("nothing.txt")));
        QVERIFY(!f.isOpen());
        QVERIFY(f.atEnd());
    }
};

QTEST_GUILESS_MAIN(TestQuestionFile)
#include "tst_questionfile.moc"
