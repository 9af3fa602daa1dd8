/*
 * Turns raw page bytes into searchable text and link lists with a character scan rather than a
 * full HTML parser. declaredEncoding chooses UTF-8 or Windows-1251, and decodePage decodes with
 * that choice; both extractPageText and pageLinks start from the decoded text and share
 * appendEntity for entities. extractPageText sends text to the title or the body as title tags
 * open and close, turns non-inline tags into blanks, and ends with collapseBlanks. readPageText
 * and readPageBytes read at most kPageReadLimit bytes of a file.
 */
#include "pagetext.h"

#include "codec.h"
#include "errortext.h"
#include "messages.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

namespace cb::search {

namespace {

// Tags that sit inside a word's run of text ("<b>инте</b>грал" is one word); every other tag
// separates words.
bool isInlineTag(const QString& name)
{
    static const QStringList names = {"a",     "abbr", "b",      "big",    "em",  "font", "i",  "s",
                                      "small", "span", "strike", "strong", "sub", "sup",  "tt", "u"};
    // tagName yields lower-case names, so the lower-case list matches any case in the page.
    return names.contains(name);
}

QChar namedEntity(const QString& name)
{
    static const QHash<QString, char16_t> entities = {
        {"amp", u'&'},      {"lt", u'<'},     {"gt", u'>'},     {"quot", u'"'},  {"apos", u'\''},
        {"nbsp", u' '},     {"laquo", u'«'},  {"raquo", u'»'},  {"ndash", u'–'}, {"mdash", u'—'},
        {"hellip", u'…'},   {"copy", u'©'},   {"deg", u'°'},    {"times", u'×'}, {"minus", u'−'},
        {"plusmn", u'±'},   {"middot", u'·'}, {"bull", u'•'},   {"sup2", u'²'},  {"sup3", u'³'},
        {"frac12", u'½'},   {"infin", u'∞'},  {"int", u'∫'},    {"sum", u'∑'},   {"radic", u'√'},
        {"le", u'≤'},       {"ge", u'≥'},     {"ne", u'≠'},     {"asymp", u'≈'}, {"pi", u'π'},
        {"alpha", u'α'},    {"beta", u'β'},   {"gamma", u'γ'},  {"delta", u'δ'}, {"epsilon", u'ε'},
        {"lambda", u'λ'},   {"mu", u'μ'},     {"sigma", u'σ'},  {"phi", u'φ'},   {"omega", u'ω'},
        {"rarr", u'→'},     {"larr", u'←'},   {"hArr", u'⇔'},   {"rArr", u'⇒'},  {"prime", u'′'},
        {"ldquo", u'“'},    {"rdquo", u'”'},  {"lsquo", u'‘'},  {"rsquo", u'’'}, {"bdquo", u'„'},
        {"shy", u'\u00ad'}, {"sect", u'§'},   {"numero", u'№'},
    };
    const auto it = entities.constFind(name);
    // A null QChar tells appendEntity that the name is not known.
    return it == entities.constEnd() ? QChar() : QChar(*it);
}

// Decodes the entity that starts at text[i] ('&') and appends it; returns the index after it, or
// i + 1 with a plain '&' appended when it is no entity.
qsizetype appendEntity(const QString& text, qsizetype i, QString* out)
{
    const qsizetype end = text.indexOf(QLatin1Char(';'), i + 1);
    // The ';' must come within 12 characters of the '&', with a non-empty name in between; "&amp;"
    // gives end - i = 4.
    if (end > i + 1 && end - i <= 12) {
        const QString name = text.mid(i + 1, end - i - 1);
        if (name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const bool hex =
                name.size() > 1 && (name.at(1) == QLatin1Char('x') || name.at(1) == QLatin1Char('X'));
            // "&#x41;" parses "41" in base 16 and "&#65;" parses "65" in base 10; both give 65.
            const uint code = hex ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
            // Zero, values past the Unicode range and lone surrogate codes are rejected and fall
            // through to a plain '&'.
            if (ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
                const char32_t c = code;
                *out += code < 0x20 ? QString(QLatin1Char(' ')) : QString::fromUcs4(&c, 1);
                return end + 1;
            }
        } else if (const QChar c = namedEntity(name); !c.isNull()) {
            *out += c;
            return end + 1;
        }
    }
    *out += QLatin1Char('&');
    // Only the '&' is consumed, so what follows is scanned again as ordinary text, as in "A & B".
    return i + 1;
}

QString collapseBlanks(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // Runs of whitespace and control characters become one space; a space left at the end is
    // chopped below.
    bool blank = true; // drops leading blanks
    for (QChar c : text) {
        // Dropping the soft hyphen keeps a hyphenated word as one word.
        if (c == QChar(0x00AD)) // soft hyphen: not part of the word's text
            continue;
        if (c.isSpace() || c.category() == QChar::Other_Control) {
            if (!blank)
                out += QLatin1Char(' ');
            blank = true;
        } else {
            out += c;
            blank = false;
        }
    }
    if (out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    return out;
}

// The lower-case tag name at text[i] ('<'), after an optional '/'.
QString tagName(const QString& text, qsizetype i)
{
    qsizetype j = i + 1;
    if (j < text.size() && text.at(j) == QLatin1Char('/'))
        ++j;
    const qsizetype start = j;
    // Letters, digits and '-' form the name: "</B class=x>" gives "b", and "<!DOCTYPE" gives "".
    while (j < text.size() && (text.at(j).isLetterOrNumber() || text.at(j) == QLatin1Char('-')))
        ++j;
    return text.mid(start, j - start).toLower();
}

} // namespace

PageEncoding declaredEncoding(const QByteArray& html)
{
    if (html.startsWith("\xEF\xBB\xBF"))
        return PageEncoding::Utf8;
    // The declaration sits in the head; ASCII in both encodings.
    const QString head = QString::fromLatin1(html.left(4096)).toLower();
    static const QRegularExpression meta(QStringLiteral("<meta\\b[^>]*>"));
    static const QRegularExpression charset(QStringLiteral("charset\\s*=\\s*[\"']?\\s*([a-z0-9_\\-]+)"));
    // The first meta tag with a charset decides; an http-equiv content attribute matches too,
    // because its text holds "charset=".
    for (auto it = meta.globalMatch(head); it.hasNext();) {
        const QRegularExpressionMatch tag = it.next();
        const QRegularExpressionMatch name = charset.match(tag.captured(0));
        if (!name.hasMatch())
            continue;
        const QString value = name.captured(1);
        // Only "utf-8" and "utf8" select UTF-8; any other name, such as "koi8-r", is read as
        // Windows-1251.
        return value == QLatin1String("utf-8") || value == QLatin1String("utf8") ? PageEncoding::Utf8
                                                                                 : PageEncoding::Windows1251;
    }
    return PageEncoding::Windows1251;
}

namespace {
// A page's bytes decoded in its declared encoding.
QString decodePage(const QByteArray& html)
{
    if (declaredEncoding(html) == PageEncoding::Utf8) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The byte-order mark is removed before decoding, so it does not reach the text.
        return utf8(html.startsWith("\xEF\xBB\xBF") ? html.mid(3) : html);
    }
    return codec::decode(html);
}
} // namespace

PageText extractPageText(const QByteArray& html)
{
    const QString text = decodePage(html);

    QString title;
    QString body;
    body.reserve(text.size());
    // out points at body or title; the title tags switch it.
    QString* out = &body;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('&')) {
            i = appendEntity(text, i, out);
            continue;
        }
        if (c != QLatin1Char('<')) {
            *out += c;
            ++i;
            continue;
        }
        if (text.mid(i, 4) == QLatin1String("<!--")) {
            const qsizetype end = text.indexOf(QLatin1String("-->"), i + 4);
            // An unclosed comment swallows the rest of the page.
            i = end < 0 ? n : end + 3;
            *out += QLatin1Char(' ');
            continue;
        }
        const QString name = tagName(text, i);
        // A '<' not followed by a name, '!', '?' or '/' is text, as in "a < b"; "<!DOCTYPE ...>"
        // and "<?xml ...?>" are skipped as tags.
        if (name.isEmpty() &&
            !(i + 1 < n && (text.at(i + 1) == QLatin1Char('!') || text.at(i + 1) == QLatin1Char('?') ||
                            text.at(i + 1) == QLatin1Char('/')))) {
            *out += c; // a plain '<' in the text
            ++i;
            continue;
        }
        const bool closing = i + 1 < n && text.at(i + 1) == QLatin1Char('/');
        const qsizetype tagEnd = text.indexOf(QLatin1Char('>'), i);
        // An unclosed tag ends the scan.
        i = tagEnd < 0 ? n : tagEnd + 1;
        if (!closing && (name == QLatin1String("script") || name == QLatin1String("style"))) {
            // Skip to the matching end tag; its content is no text of the page.
            const QString endTag = QLatin1String("</") + name;
            // The end tag is searched for without regard to case, so "</SCRIPT>" also ends a
            // script.
            const qsizetype end = text.indexOf(endTag, i, Qt::CaseInsensitive);
            if (end < 0) {
                i = n;
            } else {
                const qsizetype close = text.indexOf(QLatin1Char('>'), end);
                i = close < 0 ? n : close + 1;
            }
            *out += QLatin1Char(' ');
            continue;
        }
        if (name == QLatin1String("title")) {
            // Text between <title> and </title> goes to title; everything else goes to body.
            out = closing ? &body : &title;
            continue;
        }
        // Inline tags add nothing, so "<b>ab</b>cd" yields "abcd"; any other tag leaves a space
        // between words.
        if (!isInlineTag(name))
            *out += QLatin1Char(' ');
    }
    return {collapseBlanks(title), collapseBlanks(body)};
}

bool readPageText(const QString& path, PageText* text, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, msg::withDetails(msg::text(msg::Id::FileCannotOpen).arg(path), file.errorString()));
        return false;
    }
    // A page longer than the limit is cut here without notice.
    const QByteArray bytes = file.read(kPageReadLimit);
    // A read error shows only after read returns, so it is checked here and not at open.
    if (file.error() != QFileDevice::NoError) {
        setError(error, msg::withDetails(msg::text(msg::Id::FileCannotRead).arg(path), file.errorString()));
        return false;
    }
    *text = extractPageText(bytes);
    return true;
}

// Unlike readPageText, gives no message, only true or false.
bool readPageBytes(const QString& path, QByteArray* bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *bytes = file.read(kPageReadLimit);
    return file.error() == QFileDevice::NoError;
}

QStringList pageLinks(const QByteArray& html)
{
    // Accepts an href in double quotes, in single quotes or without quotes; only one of the three
    // groups captures per match.
    static const QRegularExpression link(
        QStringLiteral("<(?:a|area)\\s(?:[^>]*\\s)?href\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList links;
    const QString text = decodePage(html);
    for (auto it = link.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The two empty captures add nothing, so raw is the attribute value as written.
        const QString raw = m.captured(1) + m.captured(2) + m.captured(3);
        QString target;
        for (qsizetype i = 0; i < raw.size();) {
            if (raw.at(i) == QLatin1Char('&'))
                i = appendEntity(raw, i, &target);
            else
                target += raw.at(i++);
        }
        // Blank hrefs are dropped.
        target = target.trimmed();
        if (!target.isEmpty())
            links << target;
    }
    return links;
}

} // namespace cb::search
