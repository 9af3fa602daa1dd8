/*
 * Gives the index the stamp it compares to spot a changed page file, and the text it stores, with
 * the file's base name standing in for a missing title.
 */
#include "pagewriter.h"

#include <QDateTime>
#include <QFileInfo>

namespace cb::search {

FileStamp stampOf(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    return {true, info.lastModified().toMSecsSinceEpoch(), info.size()};
}

bool readPage(const QString& path, PageText* text, QString* error)
{
    if (!readPageText(path, text, error))
        return false;
    if (text->title.isEmpty())
        text->title = QFileInfo(path).completeBaseName();
    return true;
}

} // namespace cb::search
