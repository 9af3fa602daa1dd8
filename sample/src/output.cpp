/*
 * Turns a loaded course into the files the programs read, first in a stage folder and then under
 * an install root. buildStage loads the course and empties the html and pictures folders. It then
 * writes one page per pagePlan entry, the Windows-1251 test file and one JPEG per question,
 * followed by the two databases, an empty users file and a copy of the skin file. Each step
 * returns false with *error set and the remaining steps are skipped, so a failed build can leave
 * the stage partly filled. installData copies the content database only where none exists and then
 * runs the schema helpers on both databases.
 */
#include "output.h"

#include "codec.h"
#include "database.h"
#include "edition.h"
#include "pagenames.h"
#include "question.h"
#include "schema.h"
#include "wholefile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QPainter>
#include <QSet>
#include <QSqlDatabase>
#include <QTextDocument>

#include <cmath>

namespace cb::sample {

// The programs open these pages by name; the names come from the programs' own list.
QStringList fixedPageNames()
{
    return pagenames::theoryPages();
}

QString supplementaryStartPage()
{
    return pagenames::supplementaryStart();
}

// Names are first come, first served: a later entry whose name is already planned is dropped. So
// section pages win over fixed and list pages, lectures win over labs, and the standard edition's
// captions win over the early one's.
QList<PagePlan> pagePlan(const Course& course)
{
    QList<PagePlan> plan;
    QSet<QString> names;
    auto add = [&](const QString& name, const QString& title, const QString& source) {
        if (names.contains(name))
            return;
        names.insert(name);
        plan.append({name, title, source});
    };
    for (const QList<Section>* table : {&course.lectures, &course.labs})
        for (const Section& s : *table)
            if (!s.put.isEmpty())
                add(s.put, s.name, QStringLiteral("pages/") + s.put + QStringLiteral(".html"));

    // fixedSources pairs with fixedPageNames by index, so the programs' list must hold at most
    // three names, in this order.
    const QStringList fixedSources = {QStringLiteral("fixed/glossary.html"),
                                      QStringLiteral("fixed/exam-questions.html"),
                                      QStringLiteral("fixed/literature.html")};
    const QStringList fixed = fixedPageNames();
    for (int i = 0; i < fixed.size(); ++i)
        add(fixed.at(i), fixed.at(i).simplified(), fixedSources.at(i));

    // Both editions list their own captions; an item's page is its caption, its content the
    // fragment of the same place in the list.
    for (const Edition* e : {&editions::standard(), &editions::early()}) {
        const QStringList& work = e->independentWork.items;
        for (int i = 0; i < work.size(); ++i)
            add(work.at(i), work.at(i), QStringLiteral("lists/independent-%1.html").arg(i + 1));
        const QStringList& extra = e->supplementary.items;
        for (int i = 0; i < extra.size(); ++i)
            add(extra.at(i), extra.at(i), QStringLiteral("lists/supplementary-%1.html").arg(i + 1));
    }
    // The supplementary start page reuses the first supplementary fragment. If a list item already
    // has that name, this call adds nothing.
    add(supplementaryStartPage(), supplementaryStartPage(), QStringLiteral("lists/supplementary-1.html"));
    return plan;
}

// Only the title is escaped; the trimmed body is inserted as HTML. Both values go in through one
// arg call, so a "%1" inside the title is not replaced a second time.
QString wrapPage(const QString& title, const QString& body)
{
    return QStringLiteral("<!DOCTYPE html>\n"
                          "<html lang=\"kk\">\n"
                          "<head>\n"
                          "<meta charset=\"utf-8\">\n"
                          "<title>%1</title>\n"
                          "<link rel=\"stylesheet\" href=\"style.css\">\n"
                          "</head>\n"
                          "<body>\n%2\n</body>\n"
                          "</html>\n")
        .arg(title.toHtmlEscaped(), body.trimmed());
}

// Writes seven CRLF-terminated lines per question: the title from quiz::questionTitle, the prompt
// and the first four options in toPlain form, and the key as q.key + 1. Nothing is stored in *out
// unless every line encodes.
bool questionFileBytes(const QList<Question>& questions, QByteArray* out, QString* error)
{
    QByteArray bytes;
    for (const Question& q : questions) {
        QStringList lines;
        lines << quiz::questionTitle(q.number) << toPlain(q.prompt);
        for (int k = 0; k < 4; ++k)
            lines << toPlain(q.options.at(k));
        lines << QString::number(q.key + 1);
        for (const QString& line : lines) {
            QByteArray encoded;
            // When a character has no Windows-1251 form, the message gathers every such character
            // in the line, repeats included, together with the question number and its source
            // line.
            if (!codec::encode(line, &encoded)) {
                QString bad;
                for (const QChar c : line)
                    if (!codec::canEncode(c))
                        bad += c;
                *error = QStringLiteral("Question %1 (line %2): \"%3\" cannot be written in Windows-1251 "
                                        "(characters \"%4\").")
                             .arg(q.number)
                             .arg(q.line)
                             .arg(line, bad);
                return false;
            }
            bytes += encoded + "\r\n";
        }
    }
    *out = bytes;
    return true;
}

namespace {

// "Text: formula": the formula after the colon is kept on one line, so that a line break
// never splits it.
QString promptHtml(const QString& prompt)
{
    // Example: "Find: x^2+1" renders "Find: " as normal text and "x<sup>2</sup>+1" inside a nowrap
    // span. Only the first ": " splits; a colon without a following blank does not.
    const int colon = prompt.indexOf(QStringLiteral(": "));
    if (colon < 0)
        return toHtml(prompt);
    return toHtml(prompt.left(colon + 2)) + QStringLiteral("<span style=\"white-space:nowrap\">") +
           toHtml(prompt.mid(colon + 2)) + QStringLiteral("</span>");
}

} // namespace

// Lays the question out as rich text at a fixed width, measures the height, and paints the text
// onto a white image with a grey frame. The image is at least kPictureMinHeight tall; a layout
// taller than kPictureMaxHeight is refused rather than cut off.
bool renderQuestion(const Question& q, QImage* out, QString* error)
{
    static const QString letters = QStringLiteral("ABCDE");
    const int margin = 10;
    QTextDocument doc;
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(15);
    doc.setDefaultFont(font);
    doc.setDocumentMargin(0);
    doc.setTextWidth(kPictureWidth - 2 * margin);

    // Short options go two to a row, as on a printed sheet; long ones get a row each.
    int longest = 0;
    for (const QString& o : q.options)
        longest = std::max(longest, int(toPlain(o).size()));
    // The width test uses the toPlain length, so spelled-out signs count. A longest option of 23
    // characters gives one option per row, while 22 or fewer gives two columns.
    const int perRow = longest > 22 ? 1 : 2;
    QString html = QStringLiteral("<p style=\"margin-bottom:8px\"><b>%1.</b> %2</p>"
                                  "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"2\">")
                       .arg(q.number)
                       .arg(promptHtml(q.prompt));
    // With two options per row they fall as A B, C D, E. The k == 4 test closes the last row when
    // E stands alone.
    for (int k = 0; k < 5; ++k) {
        if (k % perRow == 0)
            html += QStringLiteral("<tr>");
        // %1 becomes 50 or 100, and the '%' after it is a literal percent sign for the cell width.
        html += QStringLiteral("<td width=\"%1%\"><b>%2)</b>&nbsp;%3</td>")
                    .arg(100 / perRow)
                    .arg(letters.at(k))
                    .arg(toHtml(q.options.at(k)));
        if (k % perRow == perRow - 1 || k == 4)
            html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");
    // The integral sign reads better a little taller than the letters around it.
    html.replace(QChar(0x222B), QStringLiteral("<span style=\"font-size:20px\">\u222B</span>"));
    doc.setHtml(html);

    // Rounds the laid-out height up and adds the top and bottom margins before checking the limit.
    const int height = int(std::ceil(doc.size().height())) + 2 * margin;
    if (height > kPictureMaxHeight) {
        *error =
            QStringLiteral("Question %1 (line %2) is too long for its picture (%3 pixels high, at most %4).")
                .arg(q.number)
                .arg(q.line)
                .arg(height)
                .arg(kPictureMaxHeight);
        return false;
    }
    QImage image(kPictureWidth, std::max(height, kPictureMinHeight), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(QColor(0xb0, 0xb0, 0xb0));
    // The -1 adjustment keeps the right and bottom edges of the one-pixel frame inside the image.
    painter.drawRect(image.rect().adjusted(0, 0, -1, -1));
    painter.translate(margin, margin);
    doc.drawContents(&painter);
    // Painting is finished before the image is copied into *out.
    painter.end();
    *out = image;
    return true;
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    return files::writeWholeFile(path, bytes, error);
}

namespace {

// Deletes any existing folder with its contents and recreates it, so no file from an earlier build
// stays behind. mkpath also creates any missing parent folders.
bool makeEmptyFolder(const QString& path, QString* error)
{
    QDir dir(path);
    if ((dir.exists() && !dir.removeRecursively()) || !QDir().mkpath(path)) {
        *error = QStringLiteral("Cannot prepare the folder '%1'.").arg(path);
        return false;
    }
    return true;
}

// The target is removed first because QFile::rename does not overwrite an existing file. If the
// rename then fails, the old target is already gone.
bool replaceFile(const QString& from, const QString& to, QString* error)
{
    if (QFile::exists(to) && !QFile::remove(to)) {
        *error = QStringLiteral("Cannot replace '%1'.").arg(to);
        return false;
    }
    if (!QFile::rename(from, to)) {
        *error = QStringLiteral("Cannot rename '%1' to '%2'.").arg(from, to);
        return false;
    }
    return true;
}

// The field order must match the value order in the row. The first refused row stops the loop, and
// rows already inserted remain in the caller's transaction.
bool insertSections(db::Connection& c, const QString& table, const QList<Section>& sections, QString* error)
{
    const QStringList fields = {QStringLiteral("Key"), QStringLiteral("Parent"), QStringLiteral("Name"),
                                QStringLiteral("HasChildren"), QStringLiteral("put")};
    for (const Section& s : sections) {
        QString why;
        if (!c.insertRow(table, fields, {s.key, s.parent, s.name, s.hasChildren, s.put}, &why)) {
            *error = QStringLiteral("%1: the section \"%2\" was refused: %3").arg(table, s.name, why);
            return false;
        }
    }
    return true;
}

// Writes the content database to a temporary file first and renames it into place once every row
// is stored.
bool writeContentDatabase(const Course& course, const QString& path, QString* error)
{
    const QString part = path + QStringLiteral(".part");
    // A stale .part file and its SQLite -wal and -shm companions from an interrupted run are
    // removed, so the schema is built on a fresh file.
    for (const QString& leftover : {part, part + QStringLiteral("-wal"), part + QStringLiteral("-shm")})
        QFile::remove(leftover);
    if (!schema::ensureContentDatabase(part, error))
        return false;
    bool ok = true;
    {
        db::Connection c;
        ok = c.connect(part, error);
        if (ok) {
            QSqlDatabase sql = c.database();
            // All inserts run in one transaction. On any failure it is rolled back and the part
            // file deleted, while the existing database at path is not touched.
            sql.transaction();
            ok = insertSections(c, QStringLiteral("Lekci"), course.lectures, error) &&
                 insertSections(c, QStringLiteral("Lab"), course.labs, error);
            const QStringList fields = {QStringLiteral("Key"), QStringLiteral("Tema"),
                                        QStringLiteral("Primer"), QStringLiteral("Otvet")};
            // Example keys are 1-based positions in file order.
            for (int i = 0; ok && i < course.examples.size(); ++i) {
                const Example& e = course.examples.at(i);
                QString why;
                ok = c.insertRow(QStringLiteral("Primer"), fields, {i + 1, e.topic, e.example, e.answer},
                                 &why);
                if (!ok)
                    *error = QStringLiteral("Primer: the example \"%1\" was refused: %2").arg(e.example, why);
            }
            if (ok && !sql.commit()) {
                ok = false;
                *error = QStringLiteral("%1: the rows could not be stored.").arg(part);
            }
            if (!ok)
                sql.rollback();
        }
        // The connection is closed inside the block, so the part file is no longer held open when
        // it is removed or renamed below.
        c.disconnect();
    }
    if (!ok) {
        QFile::remove(part);
        return false;
    }
    return replaceFile(part, path, error);
}

// Builds an empty results database in a .part file and moves it over path. Unlike the content
// database, no rows are written.
bool writeResultsDatabase(const QString& path, QString* error)
{
    const QString part = path + QStringLiteral(".part");
    QFile::remove(part);
    if (!schema::ensureResultsDatabase(part, error)) {
        QFile::remove(part);
        return false;
    }
    return replaceFile(part, path, error);
}

// Reads the whole source into memory and writes it in one call through writeFileAtomically.
bool copyFile(const QString& from, const QString& to, QString* error)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot read '%1': %2").arg(from, in.errorString());
        return false;
    }
    return writeFileAtomically(to, in.readAll(), error);
}

} // namespace

bool buildStage(const QString& sourceDir, const QString& skinFile, const QString& stageDir, QString* error)
{
    Course course;
    if (!loadCourse(sourceDir, &course, error))
        return false;
    const QDir src(sourceDir);
    const QDir stage(stageDir);
    const QString html = stage.filePath(QStringLiteral("html"));
    const QString pictures = stage.filePath(QStringLiteral("pictures"));
    // makeEmptyFolder sets *error itself; only a failed mkpath for Data leaves it empty, and the
    // check below fills it in.
    if (!makeEmptyFolder(html, error) || !makeEmptyFolder(pictures, error) ||
        !QDir().mkpath(stage.filePath(QStringLiteral("Data")))) {
        if (error->isEmpty())
            *error = QStringLiteral("Cannot create '%1'.").arg(stage.filePath(QStringLiteral("Data")));
        return false;
    }

    if (!copyFile(src.filePath(QStringLiteral("style.css")), QDir(html).filePath(QStringLiteral("style.css")),
                  error))
        return false;
    // Each page's source is read relative to sourceDir and written into html under its plan name
    // with ".htm".
    for (const PagePlan& page : pagePlan(course)) {
        QString body;
        if (!readUtf8(src.filePath(page.source), &body, error))
            return false;
        const QString target = QDir(html).filePath(page.name + QStringLiteral(".htm"));
        if (!writeFileAtomically(target, wrapPage(page.title, body).toUtf8(), error))
            return false;
    }

    QByteArray questionFile;
    if (!questionFileBytes(course.questions, &questionFile, error) ||
        !writeFileAtomically(stage.filePath(QStringLiteral("test.txt")), questionFile, error))
        return false;
    for (const Question& q : course.questions) {
        QImage image;
        if (!renderQuestion(q, &image, error))
            return false;
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        // Each picture is encoded to JPEG at quality 92 in memory first, so its file is written in
        // one step.
        if (!image.save(&buffer, "JPG", 92)) {
            *error = QStringLiteral("Picture %1 could not be encoded as JPEG.").arg(q.number);
            return false;
        }
        if (!writeFileAtomically(QDir(pictures).filePath(QStringLiteral("%1.jpg").arg(q.number)), jpeg,
                                 error))
            return false;
    }

    // Writes the content database, then the results database, then an empty Users.db, then copies
    // the skin to a file named Acryl. && stops at the first failure.
    return writeContentDatabase(course, stage.filePath(QStringLiteral("MDB.mdb")), error) &&
           writeResultsDatabase(stage.filePath(QStringLiteral("Data/Base.mdb")), error) &&
           writeFileAtomically(stage.filePath(QStringLiteral("Data/Users.db")), QByteArray(), error) &&
           copyFile(skinFile, stage.filePath(QStringLiteral("Acryl")), error);
}

// Keeps what is already installed: MDB.mdb is copied from the stage and Users.db created empty
// only when missing. Data/Base.mdb is never copied; it is passed to ensureResultsDatabase.
bool installData(const QString& stageDir, const QString& root, QString* error)
{
    const QDir stage(stageDir);
    const QDir target(root);
    if (!QDir().mkpath(target.filePath(QStringLiteral("Data")))) {
        *error = QStringLiteral("Cannot create '%1'.").arg(target.filePath(QStringLiteral("Data")));
        return false;
    }
    const QString content = target.filePath(QStringLiteral("MDB.mdb"));
    if (!QFileInfo::exists(content) && !copyFile(stage.filePath(QStringLiteral("MDB.mdb")), content, error))
        return false;
    // Both schema calls run on every install, whether the content database was just copied or was
    // already there.
    if (!schema::ensureContentDatabase(content, error) ||
        !schema::ensureResultsDatabase(target.filePath(QStringLiteral("Data/Base.mdb")), error))
        return false;
    const QString users = target.filePath(QStringLiteral("Data/Users.db"));
    if (!QFileInfo::exists(users))
        return writeFileAtomically(users, QByteArray(), error);
    return true;
}

} // namespace cb::sample
