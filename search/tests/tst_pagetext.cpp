/*
 * Checks extractPageText, which turns the raw bytes of a course page into a title and a plain-text
 * body, and readPageText, which reads a page from disk. The encoding rows wrap one title in
 * different charset declarations and expect it decoded each time. The extract rows feed UTF-8
 * markup and compare the title and body after tags, scripts, styles and comments are dropped,
 * entities are decoded and whitespace is collapsed.
 */
#include "pagetext.h"

#include "codec.h"

#include <QTemporaryDir>
#include <QTest>

using namespace cb::search;

class PageTextTest : public QObject
{
    Q_OBJECT

private slots:
    void encoding_data();
    void encoding();
    void extract_data();
    void extract();
    void missingFile();
};

namespace {
// Encodes text through cb::codec, the encoding the rows treat as Windows-1251. A character that
// cannot be encoded stops the whole run through qFatal, so no row goes on with wrong bytes.
QByteArray cp1251(const QString& text)
{
    QByteArray bytes;
    if (!cb::codec::encode(text, &bytes))
        qFatal("not encodable");
    return bytes;
}
} // namespace

// The title is decoded as UTF-8 when a meta charset, an http-equiv content type or a UTF-8
// byte-order mark says so, in any case, quoted or not, with or without the hyphen. With no
// declaration, or with one naming another encoding such as koi8-r, the bytes are read as
// Windows-1251.
void PageTextTest::encoding_data()
{
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QString>("title");
    const QString title = QStringLiteral("Интеграл");
    const auto page = [](const QByteArray& head, const QByteArray& titleBytes) {
        return "<html><head>" + head + "<title>" + titleBytes + "</title></head><body>x</body></html>";
    };
    QTest::newRow("meta charset utf-8") << page("<meta charset=\"utf-8\">", title.toUtf8()) << title;
    QTest::newRow("meta charset UTF8 unquoted") << page("<META CHARSET=UTF8>", title.toUtf8()) << title;
    QTest::newRow("http-equiv utf-8")
        << page("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">", title.toUtf8())
        << title;
    QTest::newRow("http-equiv windows-1251")
        << page("<meta http-equiv=Content-Type content='text/html; charset=windows-1251'>", cp1251(title))
        << title;
    QTest::newRow("no declaration: windows-1251") << page("", cp1251(title)) << title;
    QTest::newRow("byte-order mark") << "\xEF\xBB\xBF" + page("", title.toUtf8()) << title;
    QTest::newRow("other declaration: windows-1251")
        << page("<meta charset=\"koi8-r\">", cp1251(title)) << title;
}

void PageTextTest::encoding()
{
    QFETCH(QByteArray, html);
    QFETCH(QString, title);
    QCOMPARE(extractPageText(html).title, title);
}

// Inline tags join text without a gap (инте<b>грал</b> gives интеграл), while block tags and table
// cells part words. Runs of blanks become one blank and the ends are trimmed. Decimal and hex
// numeric entities decode (&#1178; gives Қ and &#x49B; gives қ), and so do named ones, with &nbsp;
// becoming a space. An unknown entity or a bare & stays as written, and a < that opens no tag is
// text. An unclosed comment or tag drops everything after it.
void PageTextTest::extract_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("body");
    QTest::newRow("tags, title apart")
        << "<html><head><title> 1.2 Бөліктеп\n интегралдау </title></head><body><h1>Бөлім</h1><p>Мәтін "
           "<b>инте</b>грал.</p></body></html>"
        << "1.2 Бөліктеп интегралдау"
        << "Бөлім Мәтін интеграл.";
    QTest::newRow("scripts, styles, comments") << "<style>p { color: red }</style><p>бір</p><script "
                                                  "type=\"text/javascript\">var екі = 1 < 2;</script>"
                                                  "<!-- үш <p>төрт</p> --><SCRIPT>x</SCRIPT>бес"
                                               << ""
                                               << "бір бес";
    QTest::newRow("entities")
        << "<p>a &lt; b &amp;&amp; c&nbsp;&gt;&#1178;&#x49B; &laquo;x&raquo; &bogus; & q</p>"
        << ""
        << "a < b && c >Ққ «x» &bogus; & q";
    QTest::newRow("cells are separate words") << "<table><tr><td>бір</td><td>екі</td></tr></table>"
                                              << ""
                                              << "бір екі";
    QTest::newRow("plain less-than") << "<p>x < y</p>"
                                     << ""
                                     << "x < y";
    QTest::newRow("unclosed comment") << "<p>бар</p><!-- жоқ"
                                      << ""
                                      << "бар";
    QTest::newRow("unclosed tag") << "<p>бар</p><a href=\""
                                  << ""
                                  << "бар";
}

void PageTextTest::extract()
{
    QFETCH(QString, html);
    QFETCH(QString, title);
    QFETCH(QString, body);
    // The meta tag is prepended so the UTF-8 literals are decoded as UTF-8 and not by the
    // Windows-1251 default.
    const PageText text = extractPageText("<meta charset=utf-8>" + html.toUtf8());
    QCOMPARE(text.title, title);
    QCOMPARE(text.body, body);
}

// For a file that is not there, readPageText returns false and fills an error that names the file.
void PageTextTest::missingFile()
{
    QTemporaryDir dir;
    PageText text;
    QString error;
    QVERIFY(!readPageText(dir.filePath("жоқ.htm"), &text, &error));
    QVERIFY(error.contains("жоқ.htm"));
}

QTEST_APPLESS_MAIN(PageTextTest)
#include "tst_pagetext.moc"
