/*
 * Table-driven checks of the search's text helpers. fold lower-cases text and maps Kazakh letters,
 * old-font letters and ё onto Russian letters, one character for one. queryWords splits typed text
 * into folded words. matchExpression turns those words into a match string, and wordStem cuts
 * endings. snippet marks matches in escaped HTML, and spellingIn finds how a page spells what was
 * typed. Each _data slot fills a table, and the slot of the same name runs its rows one by one
 * through QFETCH.
 */
#include "folding.h"
#include "snippet.h"

#include <QTest>

using namespace cb::search;

class FoldingTest : public QObject
{
    Q_OBJECT

private slots:
    void fold_data();
    void fold();
    void foldKeepsPositions();
    void queryWords_data();
    void queryWords();
    void matchExpressionQuotesEveryWord();
    void wordStem_data();
    void wordStem();
    void snippet_data();
    void snippet();
    void spellingIn_data();
    void spellingIn();
};

// Each row pairs a text with its expected fold. Capitals become small letters. Each Kazakh letter
// and each old-font letter becomes one Russian letter, ё and Ё become е, and і and the other
// Cyrillic letters outside those sets stay as they are.
void FoldingTest::fold_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folded");
    QTest::newRow("russian capitals") << "ИНТЕГРАЛ Подстановки"
                                      << "интеграл подстановки";
    // The eight capitals map in order: Қ to к, Ұ to у, Ү to у, Ғ to г, Ң to н, Ө to о, Ә to а and
    // Һ to х. The small-letter row below expects the same output.
    QTest::newRow("kazakh capitals to stand-ins") << "ҚҰҮҒҢӨӘҺ"
                                                  << "куугноах";
    QTest::newRow("kazakh small to stand-ins") << "құүғңөәһ"
                                               << "куугноах";
    QTest::newRow("kazakh word") << "Бөліктеп интегралдаудың"
                                 << "боліктеп интегралдаудын";
    QTest::newRow("і is kept") << "Іі"
                               << "іі";
    QTest::newRow("latin and digits") << "F(x) = 2X"
                                      << "f(x) = 2x";
    QTest::newRow("old-font letters to stand-ins") << "ќєўґ"
                                                   << "кгуо";
    QTest::newRow("old-font capitals to stand-ins") << "ЌЄЎҐ"
                                                    << "кгуо";
    // ё folds like е, so a typed ё and a page's е meet, and so do a typed е and a page's ё.
    QTest::newRow("ё and Ё as е") << "ЁёЕе"
                                  << "ееее";
    QTest::newRow("kazakh letters") << "анықталмаған"
                                    << "аныкталмаган";
    // Text that is already folded is a fixed point: folding it again changes nothing.
    QTest::newRow("stand-ins") << "аныкталмаган"
                               << "аныкталмаган";
    QTest::newRow("old-font letters") << "Аныќталмаєан"
                                      << "аныкталмаган";
    QTest::newRow("other cyrillic kept") << "іїјћ"
                                         << "іїјћ";
}

void FoldingTest::fold()
{
    QFETCH(QString, text);
    QFETCH(QString, folded);
    QCOMPARE(cb::search::fold(text), folded);
}

// Folding must keep the length in UTF-16 units, so an offset found in the folded text also indexes
// the original. İ has a two-unit full lower case, and 𝐀 is a surrogate pair of two units; each
// must keep its count.
void FoldingTest::foldKeepsPositions()
{
    // Every character, also those whose full lower case is longer (İ), stays one unit.
    const QString text = QStringLiteral("İstanbul ǅ ẞ Қазақ 𝐀");
    QCOMPARE(cb::search::fold(text).size(), text.size());
}

// Typed text is folded and cut at blanks, punctuation and the FTS signs (quotes, *, -,
// parentheses, ^, :, braces), which only separate words. NEAR, OR, NOT and AND survive as plain
// lower-case words. Dots split 1.2.1 into three words, and signs alone or empty input give an
// empty list.
void FoldingTest::queryWords_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("one word") << "Интеграл" << QStringList{"интеграл"};
    QTest::newRow("stand-ins") << "Анықталған" << QStringList{"аныкталган"};
    QTest::newRow("blanks and punctuation")
        << "  бөліктеп,  интегралдау! " << QStringList{"боліктеп", "интегралдау"};
    QTest::newRow("fts operators are separators or words")
        << "\"интеграл\"* -ауыстыру NEAR(a b) OR NOT x AND y ^z :w {c}"
        << QStringList{"интеграл", "ауыстыру", "near", "a", "b", "or", "not", "x", "and", "y", "z", "w", "c"};
    QTest::newRow("digits") << "1.2.1" << QStringList{"1", "2", "1"};
    QTest::newRow("nothing but signs") << "\"*-()^" << QStringList{};
    QTest::newRow("empty") << "" << QStringList{};
}

void FoldingTest::queryWords()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, words);
    QCOMPARE(cb::search::queryWords(typed), words);
}

// The rows show the stem rules. Trailing ending letters (ы, а, и, й, і in these rows) are
// stripped, at most two, and a final consonant stops the stripping. Four-letter words stay whole,
// and the stem never falls below five letters: зиянгы (6) loses only ы, and формула (7) loses only
// а.
void FoldingTest::wordStem_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("stem");
    QTest::newRow("russian plural") << "вопросы" << "вопрос";
    QTest::newRow("russian genitive") << "экзамена" << "экзамен";
    QTest::newRow("two endings at most") << "глоссарий" << "глоссар";
    QTest::newRow("kazakh і") << "кобейтінді" << "кобейтінд";
    QTest::newRow("consonant end stays") << "интеграл" << "интеграл";
    QTest::newRow("short word stays") << "ойла" << "ойла";
    QTest::newRow("five letters kept") << "формула" << "формул";
    QTest::newRow("never below five") << "зиянгы" << "зиянг";
    QTest::newRow("digits") << "2024" << "2024";
}

void FoldingTest::wordStem()
{
    QFETCH(QString, word);
    QFETCH(QString, stem);
    QCOMPARE(cb::search::wordStem(word), stem);
}

// Each word becomes a double-quoted prefix term with a trailing *, so NEAR and OR in the list are
// matched as text, not read as operators. A quote inside a word is doubled, so a"b gives "a""b"*,
// and an empty list gives an empty string.
void FoldingTest::matchExpressionQuotesEveryWord()
{
    QCOMPARE(matchExpression({"интеграл", "near", "or"}), QStringLiteral("\"интеграл\"* \"near\"* \"or\"*"));
    QCOMPARE(matchExpression({"a\"b"}), QStringLiteral("\"a\"\"b\"*"));
    QCOMPARE(matchExpression({}), QString());
}

// Each row gives a text, folded query words and the expected HTML. The page's own spelling is
// wrapped in <b> even though the words are folded. A match must start a word but may run on, as
// Интегралдың does for интеграл. A match inside a word is not marked, and all text outside the
// marks is HTML-escaped.
void FoldingTest::snippet_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QString>("html");
    QTest::newRow("original spelling marked")
        << "Бөліктеп интегралдау әдісі" << QStringList{"боліктеп"} << "<b>Бөліктеп</b> интегралдау әдісі";
    QTest::newRow("prefix marks the whole word")
        << "Интегралдың қасиеттері" << QStringList{"интеграл"} << "<b>Интегралдың</b> қасиеттері";
    QTest::newRow("not inside a word") << "антиинтеграл" << QStringList{"интеграл"} << "антиинтеграл";
    QTest::newRow("text escaped") << "a < b & <b>интеграл</b>" << QStringList{"интеграл"}
                                  << "a &lt; b &amp; &lt;b&gt;<b>интеграл</b>&lt;/b&gt;";
    QTest::newRow("two words") << "Ньютон-Лейбниц формуласы" << QStringList{"лейбниц", "ньютон"}
                               << "<b>Ньютон</b>-<b>Лейбниц</b> формуласы";
    // The cut keeps a window of 200 characters of the source. Before the match come 12 copies of
    // "сөз " (48 characters), then the 8-character match, then 36 copies of " сөз" (144
    // characters): 48 + 8 + 144 = 200. A … marks the cut at each end.
    QTest::newRow("cut around the match")
        << QString(QStringLiteral("сөз ")).repeated(100) + QStringLiteral("интеграл ") +
               QString(QStringLiteral("сөз ")).repeated(100)
        << QStringList{"интеграл"}
        << "… " + QString(QStringLiteral("сөз ")).repeated(12) + "<b>интеграл</b>" +
               QString(QStringLiteral(" сөз")).repeated(36) + " …";
}

void FoldingTest::snippet()
{
    QFETCH(QString, text);
    QFETCH(QStringList, words);
    QFETCH(QString, html);
    // 200 is the window length in characters of source text, as the arithmetic of the cut row
    // shows.
    QCOMPARE(cb::search::snippet(text, words, 200), html);
}

// Each row expects the first stretch of the page that folds equal to the folded typed text, taken
// as the page writes it. The stretch may start or end inside words and may cross blanks. When it
// differs from the typed text only in letter case, or nothing matches, the typed text comes back
// unchanged; empty typed text gives an empty result.
void FoldingTest::spellingIn_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("spelling"); // what the page's find looks for
    QTest::newRow("stand-ins typed, old-font page") << "Бұл Аныќталмаєан интеграл" << "аныкталмаган"
                                                    << "Аныќталмаєан";
    QTest::newRow("kazakh typed, old-font page") << "Аныќталмаєан" << "анықталмаған"
                                                 << "Аныќталмаєан";
    QTest::newRow("old-font typed, kazakh page") << "Анықталмаған интеграл" << "АНЫЌТАЛМАЄАН"
                                                 << "Анықталмаған";
    QTest::newRow("inside a word, a phrase") << "интегралдың қасиеті" << "ДЫН КАС" << "дың қас";
    QTest::newRow("ё typed") << "неопределенный" << "неопределённый" << "неопределенный";
    QTest::newRow("spelled as typed, in another case") << "Интеграл" << "интеграл" << "интеграл";
    QTest::newRow("first spelling when the page has several") << "Косымша мен Қосымша" << "ќосымша"
                                                              << "Косымша";
    QTest::newRow("not in the page") << "интеграл" << "туынды" << "туынды";
    QTest::newRow("empty") << "интеграл" << "" << "";
}

void FoldingTest::spellingIn()
{
    QFETCH(QString, text);
    QFETCH(QString, typed);
    QFETCH(QString, spelling);
    // spellingIn is in cb::folding, unlike the other helpers here, which are in cb::search.
    QCOMPARE(cb::folding::spellingIn(text, typed), spelling);
}

QTEST_APPLESS_MAIN(FoldingTest)
#include "tst_folding.moc"
