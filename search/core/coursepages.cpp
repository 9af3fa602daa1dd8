/*
 * Builds the list of pages that seed the search index, each with its kind and the place a result
 * names for it. The sources are the section pages from the lecture and laboratory tables, the
 * fixed theory pages, the supplementary start page and the edition's two lists. The two
 * coursePages overloads differ only in where the lecture table comes from; both read the
 * laboratory works through a connection of their own. cachedIndexFile names one index file per
 * installation root in the user's cache folder.
 */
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

namespace {
// The page of each section of an open content table that has one, placed under its parent
// section's caption, or the theory section at the top level.
void appendSectionPages(const Anchors& anchors, const db::Dataset* table, QList<PageSource>* pages)
{
    // A missing or closed table adds nothing.
    if (!table || !table->isOpen())
        return;
    const int key = table->fieldIndex(QStringLiteral("Key"));
    const int parent = table->fieldIndex(QStringLiteral("Parent"));
    const int name = table->fieldIndex(QStringLiteral("Name"));
    const int put = table->fieldIndex(QStringLiteral("put"));
    // Without a "put" column, no row names a page.
    if (put < 0)
        return;
    QHash<qint64, QString> names; // Key -> caption
    // The caption map is built only when both Key and Name exist; for a repeated key, the first
    // row's caption wins.
    for (int row = 0; row < table->rowCount() && key >= 0 && name >= 0; ++row) {
        qint64 k = 0;
        if (db::wholeNumber(table->value(row, key), &k) && !names.contains(k))
            names.insert(k, table->value(row, name).toString());
    }
    for (int row = 0; row < table->rowCount(); ++row) {
        const QString page = table->value(row, put).toString();
        if (page.isEmpty())
            continue;
        qint64 p = 0;
        // Example: a row with Parent 3, where some row has Key 3 and Name "Integrals", is placed
        // under "Integrals". Parent 0, a non-number or an unknown key places it under the theory
        // section.
        const bool nested = parent >= 0 && db::wholeNumber(table->value(row, parent), &p) && p != 0 &&
                            names.contains(p);
        pages->append({anchors.programPage(page), PageKind::Theory, nested ? names.value(p) : theorySectionName()});
    }
}

// Order of the list: lecture sections, laboratory sections, the fixed theory pages, the
// supplementary start page, then the independent-work items and the supplementary items. Nothing
// is removed here when a page appears twice.
QList<PageSource> listPages(const Anchors& anchors, const Edition& edition, const db::Dataset* lectures,
                            const db::Dataset* labs)
{
    QList<PageSource> pages;
    appendSectionPages(anchors, lectures, &pages);
    appendSectionPages(anchors, labs, &pages);
    for (const QString& name : pagenames::theoryPages())
        pages.append({anchors.programPage(name), PageKind::Theory, theorySectionName()});
    pages.append({anchors.programPage(pagenames::supplementaryStart()), PageKind::Supplementary,
                  supplementaryListName()});
    // The edition's lists are captions resolved in the current folder, unlike the program-folder
    // pages above.
    for (const QString& caption : edition.independentWork.items)
        pages.append({anchors.currentPage(caption), PageKind::IndependentWork, independentWorkListName()});
    for (const QString& caption : edition.supplementary.items)
        pages.append({anchors.currentPage(caption), PageKind::Supplementary, supplementaryListName()});
    return pages;
}
} // namespace

// The lectures come from the caller. The laboratory works are read here, and a failure to read
// them only leaves them out, with no error reported.
QList<PageSource> coursePages(const Anchors& anchors, const Edition& edition, const db::Dataset* lectures)
{
    // The laboratory works' query of the window may not be open yet: they are read here.
    db::Connection connection;
    db::Dataset labs(&connection, QStringLiteral("Lab"));
    // The table is opened only when the connection succeeded.
    const bool labsRead = connection.connect(anchors.contentDatabase()) && labs.open();
    return listPages(anchors, edition, lectures, labsRead ? &labs : nullptr);
}

bool coursePages(const Anchors& anchors, const Edition& edition, QList<PageSource>* pages, QString* error)
{
    db::Connection connection;
    db::Dataset lectures(&connection, QStringLiteral("Lekci"));
    db::Dataset labs(&connection, QStringLiteral("Lab"));
    const bool connected = connection.connect(anchors.contentDatabase(), error);
    const bool lecturesRead = connected && lectures.open(error);
    // error goes to the laboratory table only when the lectures were read, so a message from an
    // earlier failure is not overwritten.
    const bool labsRead = connected && labs.open(lecturesRead ? error : nullptr);
    *pages = listPages(anchors, edition, lecturesRead ? &lectures : nullptr, labsRead ? &labs : nullptr);
    // pages is filled even when false is returned.
    return lecturesRead && labsRead;
}

QString cachedIndexFile(const Anchors& anchors)
{
    // SHA-1 of the root path in hex; the first 12 hex digits go into the name, so the same root
    // always maps to the same file.
    const QByteArray root =
        QCryptographicHash::hash(anchors.root().toUtf8(), QCryptographicHash::Sha1).toHex();
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/search-") +
           QString::fromLatin1(root.left(12)) + QStringLiteral(".idx");
}

} // namespace cb::search
