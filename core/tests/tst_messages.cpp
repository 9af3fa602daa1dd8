/*
 * Checks every text in msg::all(). Once the allowed names are removed, no text holds a run of
 * three or more Latin letters, and any text with letters has Cyrillic ones. The placeholders in
 * each text are numbered 1 to n with no gaps. withDetails puts trimmed details on a second line.
 */
#include "messages.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace cb;

namespace {
// Names that stay as they are in a Russian or Kazakh sentence: files, programs, drivers, packages
// and the names of tables and settings.
const QStringList kAllowed = {
    QStringLiteral("libqt6sql6-psql"), QStringLiteral("PostgreSQL"), QStringLiteral("QPSQL"),
    QStringLiteral("pas.log"),         QStringLiteral("Users.log"),  QStringLiteral("Base.mdb"),
    QStringLiteral("test.txt"),        QStringLiteral("lab.conf"),   QStringLiteral("Windows-1251"),
    QStringLiteral("UTF-8"),           QStringLiteral("«Answers»"),  QStringLiteral("«Statistics»"),
    QStringLiteral("coursebook-lab load-questions"), QStringLiteral("PGPASSWORD"),
};
} // namespace

class TestMessages : public QObject
{
    Q_OBJECT

private slots:
    void noTextIsEnglish();
    void placeholdersAreNumberedFromOne();
    void detailsGoOnASecondLine();
};

void TestMessages::noTextIsEnglish()
{
    // A run of three or more Latin letters counts as an English word; shorter runs pass.
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{3,}"));
    const std::vector<QString> texts = msg::all();
    QVERIFY(!texts.empty());
    // Two designed texts that the windows have always shown as they are.
    const QStringList designed = {msg::text(msg::Id::NotAnInteger), msg::text(msg::Id::EditorDeleteRecord)};
    for (const QString& text : texts) {
        if (designed.contains(text))
            continue;
        QString rest = text;
        // The allowed names are removed first so they are not taken for English words.
        for (const QString& name : kAllowed)
            rest.remove(name);
        const QRegularExpressionMatch found = word.match(rest);
        QVERIFY2(!found.hasMatch(), qPrintable(QStringLiteral("«%1» in: %2").arg(found.captured(), text)));
        // Russian or Kazakh: a text with letters has Cyrillic ones.
        static const QRegularExpression letter(QStringLiteral("\\p{L}"));
        static const QRegularExpression cyrillic(QStringLiteral("\\p{Cyrillic}"));
        // A text whose letters were all removed, or that never had any, skips the Cyrillic check.
        if (rest.contains(letter))
            QVERIFY2(rest.contains(cyrillic), qPrintable(text));
    }
}

void TestMessages::placeholdersAreNumberedFromOne()
{
    // %L1 counts like %1, so localized placeholders join the same numbering.
    static const QRegularExpression placeholder(QStringLiteral("%L?(\\d+)"));
    for (const QString& text : msg::all()) {
        QSet<int> numbers;
        for (const QRegularExpressionMatch& m : placeholder.globalMatch(text))
            numbers.insert(m.captured(1).toInt());
        // With n distinct numbers, each of 1 to n must be present, and repeats count once. For
        // example %1 and %3 give a set of size 2 and fail on the missing 2.
        for (int n = 1; n <= numbers.size(); ++n)
            QVERIFY2(numbers.contains(n), qPrintable(QStringLiteral("%%1 missing in: %2").arg(n).arg(text)));
    }
}

void TestMessages::detailsGoOnASecondLine()
{
    const QString message = msg::text(msg::Id::FileNotFound).arg(QStringLiteral("Base.mdb"));
    // Spaces and the trailing newline are trimmed from the details, which follow the label on a
    // new line.
    QCOMPARE(msg::withDetails(message, QStringLiteral("  No such file or directory \n")),
             message + QStringLiteral("\nПодробности: No such file or directory"));
    // Details that are blank after trimming add nothing to the message.
    QCOMPARE(msg::withDetails(message, QStringLiteral(" ")), message);
}

QTEST_GUILESS_MAIN(TestMessages)
#include "tst_messages.moc"
