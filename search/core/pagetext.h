#pragma once

#include <QByteArray>
#include <QString>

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

// Reads and extracts a page file. Returns false with *error set when it cannot be read.
bool readPageText(const QString& path, PageText* text, QString* error = nullptr);

} // namespace cb::search
