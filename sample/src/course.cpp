/*
 * Reads the course's UTF-8 text sources into lists of sections, examples and questions, and
 * renders question markup as HTML or as plain text. loadCourse drives the reading: readUtf8
 * fetches each file, then parseOutline, parseExamples or parseQuestions turns it into records, and
 * the first failure stops everything with *error set. Every parser splits text with splitLines and
 * skips blank and '#' lines. Each parser reports a fault with the file name and 1-based line built
 * by where. toHtml and toPlain share the runs splitter, so superscript and subscript markup is
 * read the same way for both outputs.
 */
#include "course.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

namespace cb::sample {

namespace {

QString where(const QString& fileName, int line)
{
    return QStringLiteral("%1, line %2: ").arg(fileName).arg(line);
}

// A line whose first non-blank character is '#' is a comment. Skipped lines are still counted by
// the callers' loops, so reported line numbers match the file.
bool skippable(const QString& line)
{
    const QString t = line.trimmed();
    return t.isEmpty() || t.startsWith(QLatin1Char('#'));
}

// Splits on LF and drops one trailing CR per line, so CRLF and LF files parse alike. A final
// newline leaves an empty last entry, which skippable ignores.
QStringList splitLines(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    return lines;
}

} // namespace

// *text is written only after a clean decode; on any failure it keeps its old value and *error
// names the path.
bool readUtf8(const QString& path, QString* text, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot read '%1': %2").arg(path, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    // A QStringDecoder is used because it reports invalid byte sequences through hasError, where a
    // plain conversion would silently substitute replacement characters.
    auto decoder = QStringDecoder(QStringDecoder::Utf8);
    QString decoded = decoder(bytes);
    if (decoder.hasError()) {
        *error = QStringLiteral("'%1' is not UTF-8 text.").arg(path);
        return false;
    }
    // A leading byte order mark decodes to U+FEFF. It is dropped so the first line does not begin
    // with an invisible character that would break prefix checks such as "? ".
    if (decoded.startsWith(QChar(0xFEFF)))
        decoded.remove(0, 1);
    *text = decoded;
    return true;
}

// Rejects an empty name, "." and "..", and any name holding '/', '\\', ':' or a control character
// below 0x20, so the name stays a single path component. Spaces, non-Latin letters and dots inside
// the name are accepted.
bool isSafePageName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20)
            return false;
    return true;
}

// Keys are 1-based positions in file order, so a section's key is its index in the result plus
// one.
bool parseOutline(const QString& text, const QString& fileName, QList<Section>* out, QString* error)
{
    QList<Section> sections;
    QList<int> openKeys; // key of the latest section on each level
    const QStringList lines = splitLines(text);
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        if (skippable(line))
            continue;
        // Counts leading blanks only. A tab right after them is an error, but a tab later in the
        // line is kept as part of the text.
        int indent = 0;
        while (indent < line.size() && line.at(indent) == QLatin1Char(' '))
            ++indent;
        if (indent < line.size() && line.at(indent) == QLatin1Char('\t')) {
            *error = where(fileName, i + 1) + QStringLiteral("indent with blanks, not tabs.");
            return false;
        }
        if (indent % 2 != 0) {
            *error = where(fileName, i + 1) + QStringLiteral("indent by two blanks per level.");
            return false;
        }
        // Example: four blanks give level 2, while three blanks fail the odd-indent check above.
        const int level = indent / 2;
        // A line may sit at most one level deeper than the deepest open section. With openKeys of
        // size 1, level 1 is accepted but level 2 is refused, so the first section in a file must
        // be at level 0.
        if (level > openKeys.size()) {
            *error = where(fileName, i + 1) +
                     QStringLiteral("a section is indented more than one level below the one above it.");
            return false;
        }
        Section s;
        s.line = i + 1;
        s.level = level;
        s.key = sections.size() + 1;
        // The parent is the latest section one level up, read before openKeys is cut back below.
        s.parent = level == 0 ? 0 : openKeys.at(level - 1);
        const QString body = line.mid(indent);
        // Only the first bar splits the caption from the page name; any later bar becomes part of
        // the page name.
        const int bar = body.indexOf(QLatin1Char('|'));
        s.name = (bar < 0 ? body : body.left(bar)).trimmed();
        s.put = bar < 0 ? QString() : body.mid(bar + 1).trimmed();
        if (s.name.isEmpty()) {
            *error = where(fileName, i + 1) + QStringLiteral("the section has no caption.");
            return false;
        }
        if (!s.put.isEmpty() && !isSafePageName(s.put)) {
            *error = where(fileName, i + 1) +
                     QStringLiteral("the page name '%1' must be a plain file name.").arg(s.put);
            return false;
        }
        // Forgets the deeper sections that closed when this line moved back up, then records this
        // section as the open one on its level. Example: after keys 1, 2 and 3 at levels 0, 1 and
        // 2, a level-1 line cuts openKeys to [1] and appends its own key.
        openKeys = openKeys.mid(0, level);
        openKeys.append(s.key);
        sections.append(s);
    }
    // A section has children when some section names it as parent. The parent value 0 of top
    // sections matches no key, since keys start at 1.
    QSet<int> parents;
    for (const Section& s : sections)
        parents.insert(s.parent);
    for (Section& s : sections)
        s.hasChildren = parents.contains(s.key);
    *out = sections;
    return true;
}

bool parseExamples(const QString& text, const QString& fileName, QList<Example>* out, QString* error)
{
    QList<Example> examples;
    const QStringList lines = splitLines(text);
    for (int i = 0; i < lines.size(); ++i) {
        if (skippable(lines.at(i)))
            continue;
        // " | " with its blanks, so that a bar inside a formula (|x|) stays in its part.
        const QStringList parts = lines.at(i).split(QStringLiteral(" | "));
        // A line with a fourth " | " fails here. A line whose bars have no blanks around them
        // yields a single part and fails too.
        if (parts.size() != 3) {
            *error = where(fileName, i + 1) +
                     QStringLiteral("expected \"topic | example | answer\" (three parts).");
            return false;
        }
        examples.append({parts.at(0).trimmed(), parts.at(1).trimmed(), parts.at(2).trimmed()});
    }
    *out = examples;
    return true;
}

// Each question takes exactly seven consecutive lines: the "? " prompt, options A) to E), and the
// key. Blank or comment lines are allowed only between questions, never inside one.
bool parseQuestions(const QString& text, const QString& fileName, QList<Question>* out, QString* error)
{
    static const QString letters = QStringLiteral("ABCDE");
    QList<Question> questions;
    const QStringList lines = splitLines(text);
    int i = 0;
    // Returns false, so each check can end the parse in a single return statement.
    auto fail = [&](int line, const QString& what) {
        *error = where(fileName, line) + what;
        return false;
    };
    while (i < lines.size()) {
        if (skippable(lines.at(i))) {
            ++i;
            continue;
        }
        Question q;
        q.line = i + 1;
        q.number = questions.size() + 1;
        const QString first = lines.at(i).trimmed();
        if (!first.startsWith(QLatin1String("? ")))
            return fail(i + 1, QStringLiteral("a question starts with \"? \" and its text."));
        q.prompt = first.mid(2).trimmed();
        if (q.prompt.isEmpty())
            return fail(i + 1, QStringLiteral("the question has no text."));
        // Option k must be on line i+1+k. A line past the end of the file reads as empty and
        // fails, and its reported line is one past the last line.
        for (int k = 0; k < 5; ++k) {
            const int n = i + 1 + k;
            const QString prefix = QString(letters.at(k)) + QStringLiteral(") ");
            const QString l = n < lines.size() ? lines.at(n).trimmed() : QString();
            // mid(3) skips the letter, the ')' and the blank; for example "C) 2x" gives "2x".
            if (!l.startsWith(prefix) || l.mid(3).trimmed().isEmpty())
                return fail(n + 1,
                            QStringLiteral("expected option \"%1\" and its text.").arg(prefix.trimmed()));
            const QString option = l.mid(3).trimmed();
            // Options are compared after trimming, so "A) 5" and "C)  5" count as the same option
            // and the second one is refused.
            if (q.options.contains(option))
                return fail(n + 1, QStringLiteral("option %1 repeats an earlier option.").arg(letters.at(k)));
            q.options.append(option);
        }
        const int keyLine = i + 6;
        const QString k = keyLine < lines.size() ? lines.at(keyLine).trimmed() : QString();
        // After trimming, the key line must be exactly three characters. "= C" gives key 2, while
        // "=C" and "= c" fail because the letter test is case-sensitive.
        if (k.size() != 3 || !k.startsWith(QLatin1String("= ")) || !letters.contains(k.at(2)))
            return fail(keyLine + 1, QStringLiteral("expected the key as \"= A\" to \"= E\"."));
        q.key = letters.indexOf(k.at(2));
        questions.append(q);
        // The next search starts just after the key line.
        i = keyLine + 1;
    }
    // The count is checked only after every block has parsed, and the error points at the file's
    // last line.
    if (questions.size() != kQuestionCount)
        return fail(lines.size(), QStringLiteral("the test needs exactly %1 questions, found %2.")
                                      .arg(kQuestionCount)
                                      .arg(questions.size()));
    *out = questions;
    return true;
}

// Reads the four sources in a fixed order, reusing text for each one. On failure, course may
// already hold the lists that were read before the fault.
bool loadCourse(const QString& sourceDir, Course* course, QString* error)
{
    const QDir dir(sourceDir);
    QString text;
    const struct
    {
        const char* file;
        QList<Section>* target;
    } outlines[] = {{"lectures.txt", &course->lectures}, {"labs.txt", &course->labs}};
    for (const auto& o : outlines) {
        const QString path = dir.filePath(QString::fromLatin1(o.file));
        if (!readUtf8(path, &text, error) || !parseOutline(text, path, o.target, error))
            return false;
    }
    // Labs may be empty, but a course without any lecture section is refused.
    if (course->lectures.isEmpty()) {
        *error = QStringLiteral("%1 holds no section.").arg(dir.filePath(QStringLiteral("lectures.txt")));
        return false;
    }
    QString path = dir.filePath(QStringLiteral("examples.txt"));
    if (!readUtf8(path, &text, error) || !parseExamples(text, path, &course->examples, error))
        return false;
    path = dir.filePath(QStringLiteral("questions.txt"));
    return readUtf8(path, &text, error) && parseQuestions(text, path, &course->questions, error);
}

namespace {

// Splits markup into runs: plain text, superscript and subscript.
struct Run
{
    enum Kind { Text, Sup, Sub } kind;
    QString text;
};

// Walks the markup once, collecting ordinary characters in plain and flushing them as a Text run
// just before each Sup or Sub run. Example: "x^2+y_{ij}" gives Text "x", Sup "2", Text "+y", Sub
// "ij". A '^' or '_' at the very end stays as text.
QList<Run> runs(const QString& markup)
{
    QList<Run> result;
    QString plain;
    for (int i = 0; i < markup.size(); ++i) {
        const QChar c = markup.at(i);
        if ((c == QLatin1Char('^') || c == QLatin1Char('_')) && i + 1 < markup.size()) {
            QString inner;
            if (markup.at(i + 1) == QLatin1Char('{')) {
                // Braces do not nest: the first '}' ends the group. With no '}' at all, the marker
                // is kept as text and the '{' is then read as text on the next pass.
                const int close = markup.indexOf(QLatin1Char('}'), i + 2);
                if (close < 0) {
                    plain += c;
                    continue;
                }
                inner = markup.mid(i + 2, close - i - 2);
                // i jumps to the closing brace, and the loop's ++i moves past it.
                i = close;
            } else {
                inner = markup.at(i + 1);
                ++i;
            }
            if (!plain.isEmpty())
                result.append({Run::Text, plain});
            plain.clear();
            result.append({c == QLatin1Char('^') ? Run::Sup : Run::Sub, inner});
        } else {
            plain += c;
        }
    }
    if (!plain.isEmpty())
        result.append({Run::Text, plain});
    return result;
}

// Swaps each character found in the static table for its listed spelling and copies every other
// character unchanged. A replacement can be several characters long, so the result can be longer
// than the input.
QString plainSigns(const QString& text)
{
    static const QHash<QChar, QString> map = {
        {QChar(0x222B), QStringLiteral("int")}, {QChar(0x221A), QStringLiteral("sqrt")},
        {QChar(0x03C0), QStringLiteral("pi")},  {QChar(0x221E), QStringLiteral("inf")},
        {QChar(0x2212), QStringLiteral("-")},   {QChar(0x00B7), QStringLiteral("*")},
        {QChar(0x22C5), QStringLiteral("*")},   {QChar(0x2264), QStringLiteral("<=")},
        {QChar(0x2265), QStringLiteral(">=")},  {QChar(0x2260), QStringLiteral("<>")},
        {QChar(0x2192), QStringLiteral("->")},  {QChar(0x03B1), QStringLiteral("alpha")},
        {QChar(0x03C6), QStringLiteral("phi")}, {QChar(0x0394), QStringLiteral("D")},
        {QChar(0x00BD), QStringLiteral("1/2")}, {QChar(0x2032), QStringLiteral("'")},
        {QChar(0x00B2), QStringLiteral("^2")},  {QChar(0x00B3), QStringLiteral("^3")},
        {QChar(0x04D9), QStringLiteral("а")},   {QChar(0x04D8), QStringLiteral("А")},
        {QChar(0x0493), QStringLiteral("г")},   {QChar(0x0492), QStringLiteral("Г")},
        {QChar(0x049B), QStringLiteral("к")},   {QChar(0x049A), QStringLiteral("К")},
        {QChar(0x04A3), QStringLiteral("н")},   {QChar(0x04A2), QStringLiteral("Н")},
        {QChar(0x04E9), QStringLiteral("о")},   {QChar(0x04E8), QStringLiteral("О")},
        {QChar(0x04B1), QStringLiteral("у")},   {QChar(0x04B0), QStringLiteral("У")},
        {QChar(0x04AF), QStringLiteral("у")},   {QChar(0x04AE), QStringLiteral("У")},
        {QChar(0x04BB), QStringLiteral("х")},   {QChar(0x04BA), QStringLiteral("Х")},
    };
    QString out;
    for (const QChar c : text) {
        const auto it = map.constFind(c);
        out += it == map.constEnd() ? QString(c) : it.value();
    }
    return out;
}

} // namespace

// Each run's text is escaped before tags are added. A '<' or '&' in a formula therefore shows as
// text, and only the sup and sub tags come from the markup.
QString toHtml(const QString& markup)
{
    QString html;
    for (const Run& r : runs(markup)) {
        const QString t = r.text.toHtmlEscaped();
        switch (r.kind) {
        case Run::Text:
            html += t;
            break;
        case Run::Sup:
            html += QStringLiteral("<sup>") + t + QStringLiteral("</sup>");
            break;
        case Run::Sub:
            html += QStringLiteral("<sub>") + t + QStringLiteral("</sub>");
            break;
        }
    }
    return html;
}

// Signs are spelled out before the bracket decision, so the length test below counts the spelled
// form.
QString toPlain(const QString& markup)
{
    QString plain;
    for (const Run& r : runs(markup)) {
        const QString t = plainSigns(r.text);
        if (r.kind == Run::Text)
            plain += t;
        else {
            // One token (a number, a name) needs no brackets; anything longer gets them.
            static const QRegularExpression token(QStringLiteral("^(\\d+|[^\\W\\d_]+)$"));
            // A run is left bare when it is a single character, only digits, or only letters.
            // Examples: Sup "2" gives "^2", Sup "ab" gives "^ab", Sub "i1" gives "_(i1)", and Sup
            // "n+1" gives "^(n+1)".
            const bool bare = t.size() == 1 || token.match(t).hasMatch();
            plain += QLatin1Char(r.kind == Run::Sup ? '^' : '_') +
                     (bare ? t : QLatin1Char('(') + t + QLatin1Char(')'));
        }
    }
    return plain;
}

} // namespace cb::sample
