#include "desktopopener.h"

#include "messages.h"

#include <QDesktopServices>
#include <QDir>
#include <QMimeDatabase>
#include <QProcess>
#include <QUrl>

namespace cb {

bool openInDesktop(const QUrl& url)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // xdg-open starts even when no program takes the file and then fails unseen; ask first
    // whether the desktop has a program for the file's type. Without xdg-mime, just try.
    if (url.isLocalFile()) {
        const QString type =
            QMimeDatabase().mimeTypeForFile(url.toLocalFile(), QMimeDatabase::MatchExtension).name();
        QProcess query;
        query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), type});
        if (query.waitForStarted(3000)) {
            if (!query.waitForFinished(5000)) {
                query.kill();
                query.waitForFinished(1000);
            } else if (query.exitStatus() == QProcess::NormalExit &&
                       query.readAllStandardOutput().trimmed().isEmpty()) {
                return false;
            }
        }
    }
#endif
    return QDesktopServices::openUrl(url);
}

bool openWorkbook(const QString& path, const Opener& opener, QString* error)
{
    const QUrl url = QUrl::fromLocalFile(path);
    if (opener ? opener(url) : openInDesktop(url))
        return true;
    if (error)
        *error = msg::text(msg::Id::StatsWorkbookNotOpened).arg(QDir::toNativeSeparators(path));
    return false;
}

} // namespace cb
