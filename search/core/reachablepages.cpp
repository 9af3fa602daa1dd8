#include "reachablepages.h"

#include "pagetext.h"

#include <QFileInfo>
#include <QSet>

namespace cb::search {

namespace {
bool isPageName(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix();
    return suffix.compare(QLatin1String("htm"), Qt::CaseInsensitive) == 0 ||
           suffix.compare(QLatin1String("html"), Qt::CaseInsensitive) == 0;
}
} // namespace

QList<PageSource> reachablePages(const PageFolders& folders, const QList<PageSource>& listed,
                                 QStringList* refused, const Canceled& stop)
{
    QList<PageSource> pages;
    QList<QUrl> urls; // of pages, for resolving their links
    QSet<QString> files;
    for (const PageSource& page : listed) {
        const QUrl url = folders.urlOf(page.path);
        const QString file = folders.fileOf(url);
        if (file.isEmpty()) {
            // A missing page that would lie inside a folder stays listed: the index names it.
            if (!url.isEmpty() && !QFileInfo::exists(page.path) && !QFileInfo(page.path).isSymLink()) {
                pages << page;
                urls << QUrl();
            } else if (refused) {
                *refused << page.path;
            }
            continue;
        }
        if (files.contains(file))
            continue;
        files.insert(file);
        pages << page;
        urls << url;
    }
    // Breadth first over the links; pages appended meanwhile are visited in their turn.
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const QUrl base = urls.at(i);
        if (base.isEmpty())
            continue;
        if (stop && stop())
            break;
        QByteArray html;
        if (!readPageBytes(folders.fileOf(base), &html))
            continue;
        for (const QString& target : pageLinks(html)) {
            // A backslash reads as "/", as the engine reads the link of a page URL.
            QUrl url = base.resolved(QUrl(QString(target).replace(QLatin1Char('\\'), QLatin1Char('/'))));
            url.setFragment(QString());
            url.setQuery(QString());
            const QString path = folders.pathOf(url);
            if (path.isEmpty() || !isPageName(path))
                continue;
            const QString file = folders.fileOf(url);
            if (file.isEmpty() || files.contains(file))
                continue;
            files.insert(file);
            pages << PageSource{path, pages.at(i).kind, pages.at(i).section};
            urls << folders.urlOf(path);
        }
    }
    return pages;
}

} // namespace cb::search
