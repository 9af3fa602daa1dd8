#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace cb::search {

// The readable text of one course page.
struct PageText
{
    QString title; // the <title>, blanks collapsed; empty when the page has none
    QString body;  // the text outside the head, without tags, scripts, styles and comments
};

// The encoding a page declares by <meta charset=...> or an http-equiv content type (or a UTF-8
// byte-order mark): UTF-8 or Windows-1251; Windows-1251 when it declares none or another one.
enum class PageEncoding { Windows1251, Utf8 };
PageEncoding declaredEncoding(const QByteArray& html);

// The text of a page's bytes: decoded in the declared encoding, entities decoded, runs of blanks
// collapsed to one space.
PageText extractPageText(const QByteArray& html);

// The most of a page file that is read: a longer page is indexed, searched and shown in results up
// to here only, so one huge page costs no more than this for an update or a search.
constexpr qint64 kPageReadLimit = 5 * 1024 * 1024;

// Reads and extracts a page file (up to kPageReadLimit bytes). Returns false with *error set when it
// cannot be read.
bool readPageText(const QString& path, PageText* text, QString* error = nullptr);
// Reads a page file's bytes up to kPageReadLimit. False when it cannot be read.
bool readPageBytes(const QString& path, QByteArray* bytes);

// The targets of a page's links (the href of every <a> and <area>), in the page's order, decoded
// in the declared encoding with entities decoded; not resolved.
QStringList pageLinks(const QByteArray& html);

} // namespace cb::search
