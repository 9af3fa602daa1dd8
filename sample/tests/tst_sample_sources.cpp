/*
 * Unit tests for the course source parsers and the output helpers: outline, example and question
 * parsing with their error messages, markup turned into HTML and into plain text, the byte layout
 * of the question file and the size limits of a rendered question picture. Each slot builds its
 * input inline, mostly through the two helpers in the anonymous namespace. It then calls one
 * function from course.h or output.h and compares the result, or checks that the error names the
 * file and the line.
 */
#include "course.h"
#include "output.h"

#include <QtTest>

using namespace cb::sample;

namespace {

// One well-formed block: a "? " prompt line, options A) to E), an "= key" line and a blank
// separator, so every block spans eight lines. With the default key, questionBlock("q") gives "?
// q\nA) 1\nB) 2\nC) 3\nD) 4\nE) 5\n= B\n\n".
QString questionBlock(const QString& prompt, const QString& key = QStringLiteral("B"))
{
    return QStringLiteral("? %1\nA) 1\nB) 2\nC) 3\nD) 4\nE) 5\n= %2\n\n").arg(prompt, key);
}

QString fiftyQuestions()
{
    QString text;
    for (int i = 1; i <= kQuestionCount; ++i)
        text += questionBlock(QStringLiteral("∫ x^{%1} dx").arg(i));
    return text;
}

} // namespace

class TestSampleSources : public QObject
{
    Q_OBJECT

private slots:
    // Two blanks of indent go one level deeper. Lines starting with '#' and empty lines give no
    // section. Keys run from 1 in file order, parent is the key of the enclosing section or 0, and
    // hasChildren is set for a section that has nested sections. "One.B" has no "| page", so it
    // becomes key 4 with parent 1 and an empty put.
    void outlineBuildsTheTree()
    {
        const QString text = QStringLiteral("# comment\n"
                                            "One | p1\n"
                                            "  One.A | p1a\n"
                                            "    One.A.i | p1ai\n"
                                            "  One.B\n"
                                            "\n"
                                            "Two | p2\n");
        QList<Section> s;
        QString error;
        QVERIFY2(parseOutline(text, QStringLiteral("t.txt"), &s, &error), qPrintable(error));
        // Seven input lines give five sections, because the comment line and the empty line
        // produce none.
        QCOMPARE(s.size(), 5);
        const QList<int> parents = {0, 1, 2, 1, 0};
        const QList<bool> children = {true, true, false, false, false};
        for (int i = 0; i < s.size(); ++i) {
            QCOMPARE(s.at(i).key, i + 1);
            QCOMPARE(s.at(i).parent, parents.at(i));
            QCOMPARE(s.at(i).hasChildren, children.at(i));
        }
        QCOMPARE(s.at(3).put, QString());
        QCOMPARE(s.at(2).name, QStringLiteral("One.A.i"));
        QCOMPARE(s.at(2).put, QStringLiteral("p1ai"));
    }

    // Each row pairs a broken outline with part of the expected message. In "no caption" the
    // single blank before '|' is an indent of one, so the indent rule fires before the caption
    // rule. The last two rows refuse page names that are not plain file names, such as a ".." path
    // or a backslash.
    void outlineErrors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("tab") << QStringLiteral("A\n\tB\n") << QStringLiteral("line 2: indent with blanks");
        QTest::newRow("odd indent") << QStringLiteral("A\n B\n") << QStringLiteral("line 2: indent by two");
        QTest::newRow("skipped level")
            << QStringLiteral("A\n    B\n") << QStringLiteral("line 2: a section is indented");
        QTest::newRow("indented first")
            << QStringLiteral("  A\n") << QStringLiteral("line 1: a section is indented");
        QTest::newRow("no caption") << QStringLiteral(" | page\n") << QStringLiteral("indent by two");
        QTest::newRow("empty caption")
            << QStringLiteral("| page\n") << QStringLiteral("line 1: the section has no caption");
        QTest::newRow("page leaves folder")
            << QStringLiteral("A | ../../etc/x\n") << QStringLiteral("plain file name");
        QTest::newRow("page with backslash")
            << QStringLiteral("A | a\\b\n") << QStringLiteral("plain file name");
    }

    // Besides the message fragment, the error must begin with the file name that was passed in.
    void outlineErrors()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QList<Section> s;
        QString error;
        QVERIFY(!parseOutline(text, QStringLiteral("t.txt"), &s, &error));
        QVERIFY2(error.contains(message), qPrintable(error));
        QVERIFY(error.startsWith(QStringLiteral("t.txt")));
    }

    void examplesKeepBarsInsideFormulas()
    {
        QList<Example> e;
        QString error;
        QVERIFY(
            parseExamples(QStringLiteral("T | ∫ dx/x | ln|x| + C\n"), QStringLiteral("e.txt"), &e, &error));
        QCOMPARE(e.size(), 1);
        QCOMPARE(e.at(0).answer, QStringLiteral("ln|x| + C"));
        QVERIFY(!parseExamples(QStringLiteral("T | only two\n"), QStringLiteral("e.txt"), &e, &error));
        QVERIFY(error.contains(QStringLiteral("line 1")));
    }

    // The key of question 7 becomes E. Keys are stored zero-based, so E gives 4 and the default B
    // gives 1. Numbers follow block order from 1.
    void questionsParse()
    {
        QList<Question> q;
        QString error;
        QString text = fiftyQuestions();
        text.replace(QStringLiteral("∫ x^{7} dx\nA) 1\nB) 2\nC) 3\nD) 4\nE) 5\n= B"),
                     QStringLiteral("∫ x^{7} dx\nA) 1\nB) 2\nC) 3\nD) 4\nE) 5\n= E"));
        QVERIFY2(parseQuestions(text, QStringLiteral("q.txt"), &q, &error), qPrintable(error));
        QCOMPARE(q.size(), kQuestionCount);
        QCOMPARE(q.at(6).number, 7);
        QCOMPARE(q.at(6).key, 4);
        QCOMPARE(q.at(0).key, 1);
        QCOMPARE(q.at(0).options, QStringList({"1", "2", "3", "4", "5"}));
    }

    void questionErrors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QString good = fiftyQuestions();
        // Removing everything up to the first blank line drops question 1, which leaves 49.
        QTest::newRow("49 questions")
            << good.section(QStringLiteral("\n\n"), 1) << QStringLiteral("exactly 50 questions, found 49");
        QTest::newRow("51 questions")
            << good + questionBlock(QStringLiteral("x")) << QStringLiteral("found 51");
        QString noE = good;
        noE.replace(QStringLiteral("D) 4\nE) 5\n= B\n\n? ∫ x^{3}"), QStringLiteral("D) 4\n= B\n\n? ∫ x^{3}"));
        QTest::newRow("option E missing") << noE << QStringLiteral("line 14: expected option \"E)\"");
        QString badKey = good;
        badKey.replace(QStringLiteral("E) 5\n= B\n\n? ∫ x^{2}"), QStringLiteral("E) 5\n= F\n\n? ∫ x^{2}"));
        QTest::newRow("key F") << badKey << QStringLiteral("line 7: expected the key");
        QString twice = good;
        twice.replace(QStringLiteral("C) 3\nD) 4\nE) 5\n= B\n\n? ∫ x^{2}"),
                      QStringLiteral("C) 3\nD) 3\nE) 5\n= B\n\n? ∫ x^{2}"));
        QTest::newRow("repeated option") << twice << QStringLiteral("line 5: option D repeats");
        QTest::newRow("no question mark")
            << QStringLiteral("x^2\n") << QStringLiteral("line 1: a question starts");
        // The text ends after option B, so the error names the first missing line, 4.
        QTest::newRow("cut short") << QStringLiteral("? q\nA) 1\nB) 2\n")
                                   << QStringLiteral("line 4: expected option \"C)\"");
    }

    void questionErrors()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QList<Question> q;
        QString error;
        QVERIFY(!parseQuestions(text, QStringLiteral("q.txt"), &q, &error));
        QVERIFY2(error.contains(message), qPrintable(error));
    }

    // Each row gives markup, its HTML and its plain form. ^{…} and a single character after ^ both
    // become <sup>, _{…} becomes <sub>. The plain form drops the braces but puts a compound
    // exponent in parentheses, spells ∫, π, √, − and ² in ASCII, and maps ң and қ to н and к. Only
    // HTML escapes < and &. An unclosed brace is left as it stands in both forms.
    void markup_data()
    {
        QTest::addColumn<QString>("markup");
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("plain");
        QTest::newRow("power") << "x^{3} + C"
                               << "x<sup>3</sup> + C"
                               << "x^3 + C";
        QTest::newRow("single char") << "e^x"
                                     << "e<sup>x</sup>"
                                     << "e^x";
        QTest::newRow("compound exponent") << "e^{x+1}"
                                           << "e<sup>x+1</sup>"
                                           << "e^(x+1)";
        QTest::newRow("limits") << "∫_{0}^{π} sin x dx"
                                << "∫<sub>0</sub><sup>π</sup> sin x dx"
                                << "int_0^pi sin x dx";
        QTest::newRow("root and minus") << "√(1 − x²)"
                                        << "√(1 − x²)"
                                        << "sqrt(1 - x^2)";
        QTest::newRow("escaped") << "a < b & c"
                                 << "a &lt; b &amp; c"
                                 << "a < b & c";
        QTest::newRow("Kazakh letters") << "табыңыз қисық"
                                        << "табыңыз қисық"
                                        << "табыныз кисык";
        QTest::newRow("unclosed brace") << "x^{3"
                                        << "x^{3"
                                        << "x^{3";
    }

    void markup()
    {
        QFETCH(QString, markup);
        QFETCH(QString, html);
        QFETCH(QString, plain);
        QCOMPARE(toHtml(markup), html);
        QCOMPARE(toPlain(markup), plain);
    }

    void questionFileLayout()
    {
        Question q;
        q.number = 12;
        q.prompt = QStringLiteral("Интегралды табыңыз: ∫ x^{2} dx");
        q.options = QStringList{"x^{3}/3 + C", "2x", "x^{3}", "x", "1"};
        q.key = 0;
        QByteArray bytes;
        QString error;
        QVERIFY2(questionFileBytes({q}, &bytes, &error), qPrintable(error));
        // After the last CR LF, splitting on '\n' leaves one empty piece, and every other piece
        // keeps its '\r'.
        const QList<QByteArray> lines = bytes.split('\n');
        QCOMPARE(lines.size(), 8); // seven lines, each ended by CR LF
        QVERIFY(lines.last().isEmpty());
        for (int i = 0; i < 7; ++i)
            QVERIFY(lines.at(i).endsWith('\r'));
        // The first line is a fixed Windows-1251 title followed by the question number.
        QCOMPARE(lines.at(0), QByteArray("\xd1\xf3\xf0\xe0\xea \xb9"
                                         "12\r"));
        // The prompt is written in its plain form, so "∫ x^{2} dx" becomes "int x^2 dx", and the
        // Cyrillic text is in Windows-1251.
        QCOMPARE(lines.at(1),
                 QByteArray(
                     "\xc8\xed\xf2\xe5\xe3\xf0\xe0\xeb\xe4\xfb \xf2\xe0\xe1\xfb\xed\xfb\xe7: int x^2 dx\r"));
        QCOMPARE(lines.at(2), QByteArray("x^3/3 + C\r"));
        QCOMPARE(lines.at(5), QByteArray("x\r"));
        QCOMPARE(lines.at(6), QByteArray("1\r"));
    }

    // Σ has no Windows-1251 code. The error must name the question number, its source line and the
    // character, and the output buffer must stay as it was.
    void questionFileRefusesCharactersOutsideTheCodePage()
    {
        Question q;
        q.number = 3;
        q.line = 40;
        q.prompt = QStringLiteral("Σ x");
        q.options = QStringList{"a", "b", "c", "d", "e"};
        QByteArray bytes = "untouched";
        QString error;
        QVERIFY(!questionFileBytes({q}, &bytes, &error));
        QVERIFY2(error.contains(QStringLiteral("Question 3 (line 40)")) &&
                     error.contains(QStringLiteral("Σ")),
                 qPrintable(error));
        QCOMPARE(bytes, QByteArray("untouched"));
    }

    // The width is always kPictureWidth and the height must lie between the two limits. A prompt
    // repeated 40 times cannot fit the maximum height, so rendering fails with "too long" instead
    // of scaling the picture down.
    void pictureSizes()
    {
        Question q;
        q.number = 1;
        q.prompt = QStringLiteral("∫ x dx");
        q.options = QStringList{"x", "y", "z", "w", "v"};
        QImage image;
        QString error;
        QVERIFY2(renderQuestion(q, &image, &error), qPrintable(error));
        QCOMPARE(image.width(), kPictureWidth);
        QVERIFY(image.height() >= kPictureMinHeight && image.height() <= kPictureMaxHeight);

        q.prompt = QStringLiteral("Өте ұзын сұрақ ").repeated(40);
        QVERIFY(!renderQuestion(q, &image, &error));
        QVERIFY2(error.contains(QStringLiteral("too long")), qPrintable(error));
    }
};

// renderQuestion needs the application object that this macro creates before the slots run.
QTEST_MAIN(TestSampleSources)
#include "tst_sample_sources.moc"
