// Builds or brings up to date the search index of an installed textbook:
//   coursebook-index <installation root>
// Run by the installation step. Indexes the same pages the textbook's search does (the pages its
// viewers open and those they link to, with the root as program and current folder). A page that
// is missing, or that a viewer would not show, is left out and named; the exit status is 1 only
// when the index could not be written.

#include "anchors.h"
#include "coursepages.h"
#include "edition.h"
#include "programstart.h"
#include "reachablepages.h"
#include "searchindex.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    cb::keepCNumericLocale();
    const QStringList args = app.arguments();
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (args.size() != 2) {
        err << "usage: coursebook-index <installation root>" << Qt::endl;
        return 2;
    }
    const QString root = QDir(args.at(1)).absolutePath();
    const cb::Anchors anchors(root, root, root);
    QList<cb::search::PageSource> listed;
    QString error;
    if (!cb::search::coursePages(anchors, cb::editions::standard(), &listed, &error))
        err << "coursebook-index: the lectures are left out: " << error << Qt::endl;
    QStringList refused;
    const QList<cb::search::PageSource> pages =
        cb::search::reachablePages(cb::PageFolders(anchors), listed, &refused);
    for (const QString& path : refused)
        err << "coursebook-index: not a page of the html folders " << QDir::toNativeSeparators(path)
            << Qt::endl;

    // Run by the installation as the system's administrator, who may write everywhere: a link
    // counts as planted where any other account could have put it.
    cb::search::SearchIndex index(anchors.searchIndex(), cb::files::othersMayWriteFolder);
    const cb::search::IndexUpdate update = index.update(pages);
    int indexed = 0;
    for (const cb::search::PageSource& page : pages) {
        if (QFileInfo(page.path).isFile() && !update.unreadable.contains(page.path))
            ++indexed;
        else
            err << "coursebook-index: no page " << QDir::toNativeSeparators(page.path) << Qt::endl;
    }
    if (update.status == cb::search::IndexUpdate::Failed) {
        err << "coursebook-index: " << update.error << Qt::endl;
        return 1;
    }
    out << "Search index " << QDir::toNativeSeparators(index.file()) << ": " << indexed << " pages"
        << Qt::endl;
    return 0;
}
