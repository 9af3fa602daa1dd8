#include "coursepages.h"

#include "anchors.h"
#include "database.h"
#include "edition.h"
#include "pagenames.h"

#include <QCryptographicHash>
#include <QHash>
#include <QStandardPaths>

namespace cb::search {

QString theorySectionName()
{
    return QStringLiteral("Теориялык болім");
}
QString independentWorkListName()
{
    return QStringLiteral("Озындык жумыс");
}
QString supplementaryListName()
{
    return QStringLiteral("Косымша");
}

QList<PageSource> coursePages(const Anchors& anchors, const Edition& edition, const db::Dataset* lectures)
{
    QList<PageSource> pages;
    if (lectures && lectures->isOpen()) {
        const int key = lectures->fieldIndex(QStringLiteral("Key"));
        const int parent = lectures->fieldIndex(QStringLiteral("Parent"));
        const int name = lectures->fieldIndex(QStringLiteral("Name"));
        const int put = lectures->fieldIndex(QStringLiteral("put"));
        if (put >= 0) {
            QHash<qint64, QString> names; // Key -> caption
            for (int row = 0; row < lectures->rowCount() && key >= 0 && name >= 0; ++row) {
                qint64 k = 0;
                if (db::wholeNumber(lectures->value(row, key), &k) && !names.contains(k))
                    names.insert(k, lectures->value(row, name).toString());
            }
            for (int row = 0; row < lectures->rowCount(); ++row) {
                const QString page = lectures->value(row, put).toString();
                if (page.isEmpty())
                    continue;
                qint64 p = 0;
                const bool nested = parent >= 0 && db::wholeNumber(lectures->value(row, parent), &p) &&
                                    p != 0 && names.contains(p);
                pages.append({anchors.programPage(page), PageKind::Theory,
                              nested ? names.value(p) : theorySectionName()});
            }
        }
    }
    pages.append({anchors.programPage(pagenames::supplementaryStart()), PageKind::Supplementary,
                  supplementaryListName()});
    for (const QString& caption : edition.independentWork.items)
        pages.append({anchors.currentPage(caption), PageKind::IndependentWork, independentWorkListName()});
    for (const QString& caption : edition.supplementary.items)
        pages.append({anchors.currentPage(caption), PageKind::Supplementary, supplementaryListName()});
    return pages;
}

bool coursePages(const Anchors& anchors, const Edition& edition, QList<PageSource>* pages, QString* error)
{
    db::Connection connection;
    db::Dataset lectures(&connection, QStringLiteral("Lekci"));
    const bool ok = connection.connect(anchors.contentDatabase(), error) && lectures.open(error);
    *pages = coursePages(anchors, edition, ok ? &lectures : nullptr);
    return ok;
}

QString cachedIndexFile(const Anchors& anchors)
{
    const QByteArray root =
        QCryptographicHash::hash(anchors.root().toUtf8(), QCryptographicHash::Sha1).toHex();
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/search-") +
           QString::fromLatin1(root.left(12)) + QStringLiteral(".idx");
}

} // namespace cb::search
