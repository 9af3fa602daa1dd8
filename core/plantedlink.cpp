#include "plantedlink.h"

#include "messages.h"

#include <QFileInfo>

#ifdef Q_OS_WIN
// Lets QFileInfo look at the folder's access list rather than at its read-only attribute alone.
extern Q_CORE_EXPORT int qt_ntfs_permission_lookup;
#else
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#endif

namespace cb::files {

bool userMayWriteFolder(const QString& folder)
{
#ifdef Q_OS_WIN
    ++qt_ntfs_permission_lookup;
    const bool writable = QFileInfo(folder).isWritable();
    --qt_ntfs_permission_lookup;
    return writable;
#else
    return ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
#endif
}

bool othersMayWriteFolder(const QString& folder)
{
#ifdef Q_OS_WIN
    return userMayWriteFolder(folder);
#else
    struct stat st = {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return true;
    return st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
#endif
}

bool isPlantedLink(const QString& path, const FolderTest& mayWrite)
{
    // Every link on the way counts: an administrator's link may lead into a shared folder where
    // somebody has put a link of their own in place of the file. As the system does, give up
    // after 40 links.
    QString current = path;
    for (int depth = 0; depth < 40; ++depth) {
        const QFileInfo info(current);
        if (!info.isSymLink())
            return false;
        if (mayWrite(info.absolutePath()))
            return true;
        current = info.symLinkTarget();
    }
    return true;
}

bool mayWriteDataFile(const QString& path, QString* error, const FolderTest& mayWrite)
{
    if (!isPlantedLink(path, mayWrite))
        return true;
    if (error)
        *error = plantedLinkRefusal(path);
    return false;
}

QString plantedLinkRefusal(const QString& path)
{
    return msg::text(msg::Id::PlantedLink).arg(QFileInfo(path).absoluteFilePath());
}

} // namespace cb::files
