/*
 * Finds or makes the folder that exports go to, and picks unused workbook names in it. On Unix the
 * folder belongs to one user, is named by uid and is created with mode 0700. It is then opened
 * without following links and checked through that handle: it must belong to the caller, and it is
 * made private if its mode differs. On other systems mkpath simply creates it. newWorkbookPath
 * adds a timestamp to the name and, when needed, a counter.
 */
#include "statisticsexport.h"

#include "errortext.h"
#include "messages.h"
#include "partialworkbook.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// The folder exports are written to before a window opens them, and the names they take there.

namespace cb {

bool StatisticsExport::privateFolder(const QString& givenBase, QString* folder, QString* error)
{
    // An empty base means the system's temporary folder.
    const QString base =
        givenBase.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::TempLocation) : givenBase;
#ifdef Q_OS_UNIX
    const QString path = QDir(base).filePath(QStringLiteral("coursebook-statistics-%1").arg(::getuid()));
    const QByteArray name = QFile::encodeName(path);
    // EEXIST is accepted because an earlier run may have made the folder; the checks below decide
    // whether it may be used.
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
        setError(error,
                 msg::withDetails(msg::text(msg::Id::StatsFolderCannotCreate).arg(path), systemError(errno)));
        return false;
    }
    // Opened without following a link, and looked at through that handle, so what is checked is
    // what is used.
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        // ELOOP means the name is a symbolic link, and ENOTDIR that it is not a folder; both get
        // the not-a-folder message.
        setError(error, code == ELOOP || code == ENOTDIR
                            ? msg::text(msg::Id::StatsFolderNotAFolder).arg(path)
                            : msg::withDetails(msg::text(msg::Id::StatsFolderCannotOpen).arg(path),
                                               systemError(code)));
        return false;
    }
    struct stat st
    {
    };
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok) {
        setError(error,
                 msg::withDetails(msg::text(msg::Id::StatsFolderCannotOpen).arg(path), systemError(errno)));
    } else if (st.st_uid != ::getuid()) {
        ok = false;
        setError(error, msg::text(msg::Id::StatsFolderForeign).arg(path));
    } else if ((st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
        ok = false;
        setError(error, msg::withDetails(msg::text(msg::Id::StatsFolderCannotMakePrivate).arg(path),
                                         systemError(errno)));
    }
    ::close(fd);
    // folder is set only when every check passed; on failure it keeps its previous value.
    if (ok)
        *folder = path;
    return ok;
#else
    const QString path = QDir(base).filePath(QStringLiteral("coursebook-statistics"));
    if (!QDir().mkpath(path)) {
        setError(error, msg::text(msg::Id::StatsFolderCannotCreate).arg(path));
        return false;
    }
    *folder = path;
    return true;
#endif
}

QString StatisticsExport::newWorkbookPath(const QString& folder, const QDateTime& when, const QString& name)
{
    const QString stem = name + QLatin1Char(' ') + when.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    const QDir dir(folder);
    QString path = dir.filePath(stem + QStringLiteral(".xlsx"));
    // The counter starts at 2. A second export in the same second gets "<stem> (2).xlsx", a third
    // "<stem> (3).xlsx", and so on.
    for (int n = 2; nameTaken(path); ++n)
        path = dir.filePath(QStringLiteral("%1 (%2).xlsx").arg(stem).arg(n));
    return path;
}

} // namespace cb
