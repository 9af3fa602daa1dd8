/*
 * Drives SearchIndex end to end on a temporary folder of four course pages, written fresh before
 * each test function. Tests build the index with update(), search it and compare the base names of
 * the hits. They cover matching across letter forms and query syntax, ranking and snippets,
 * rebuilding after damage and incremental updates. They also cover refusing to touch foreign files
 * or follow planted symbolic links, which pages may be indexed at all, the page read limit and the
 * sample course.
 */
#include "searchindex.h"

#include "anchors.h"
#include "codec.h"
#include "contentfixture.h"
#include "coursepages.h"
#include "edition.h"
#include "pagetext.h"
#include "reachablepages.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace cb::search;

// A small course: pages in UTF-8 with the proper Kazakh letters and in Windows-1251 with the
// Russian stand-ins, of every kind.
class SearchIndexTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void query_data();
    void query();
    void hitCarriesPlaceAndMarkedSnippet();
    void titleRanksAboveBody();
    void excerptSkipsHeadingThatRepeatsTitle();
    void rebuildsMissingOrDamagedIndex_data();
    void rebuildsMissingOrDamagedIndex();
    void damagedIndexFailsSearchThenRebuilds();
    void followsChangedAddedAndRemovedPages();
    void unreadablePageIsLeftOut();
    void pageViewersWouldNotShowIsNotIndexed_data();
    void pageViewersWouldNotShowIsNotIndexed();
    void linkedPagesAreIndexedOnce();
    void overLimitPageIsIndexedUpToLimit();
    void sampleCourseFindsEveryPage_data();
    void sampleCourseFindsEveryPage();
    void indexBehindALinkIsBuiltWhereItPoints();
    void indexInAFolderReachedByALinkIsBuilt();
    void foreignFileInPlaceIsLeftAlone_data();
    void foreignFileInPlaceIsLeftAlone();
    void plantedLinkIsNotFollowed_data();
    void plantedLinkIsNotFollowed();

private:
    // Every page lives directly in the temporary folder as name.htm; the writers and sources()
    // build their paths through this.
    QString page(const QString& name) const { return m_dir->filePath(name + ".htm"); }
    void writeUtf8(const QString& name, const QString& title, const QString& body, int minutes = 0);
    void write1251(const QString& name, const QString& title, const QString& body, int minutes = 0);
    QList<PageSource> sources() const;
    QStringList found(SearchIndex& index, const QString& typed);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_indexFile;
};

// Sets the modification time to a fixed day at 8:minutes, so two writes of one page get equal
// times unless minutes differs. A change can then be made detectable by size alone or by time
// alone. A failing QVERIFY here only returns from this helper, not from the calling test.
void SearchIndexTest::writeUtf8(const QString& name, const QString& title, const QString& body, int minutes)
{
    QFile file(page(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<html><head><meta charset=\"utf-8\"><title>" + title.toUtf8() + "</title></head><body><p>" +
               body.toUtf8() + "</p></body></html>");
    QVERIFY(
        file.setFileTime(QDateTime(QDate(2024, 1, 1), QTime(8, minutes)), QFileDevice::FileModificationTime));
}

// Writes the page in Windows-1251 with an http-equiv declaration, plus a script holding var and
// интеграл that the index must ignore. The query row for var expects no page.
void SearchIndexTest::write1251(const QString& name, const QString& title, const QString& body, int minutes)
{
    QByteArray head, text;
    QVERIFY(cb::codec::encode(title, &head));
    QVERIFY(cb::codec::encode(body, &text));
    QFile file(page(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\"><title>" +
        head + "</title></head><body><script>var интеграл;</script><p>" + text + "</p></body></html>");
    QVERIFY(
        file.setFileTime(QDateTime(QDate(2024, 1, 1), QTime(8, minutes)), QFileDevice::FileModificationTime));
}

// Lists the four pages with the kind and section a course listing would give them. Tests copy this
// list to add, drop or re-section pages.
QList<PageSource> SearchIndexTest::sources() const
{
    return {{page("parts"), PageKind::Theory, "Лекциялар"},
            {page("substitution"), PageKind::Theory, "Лекциялар"},
            {page("work2"), PageKind::IndependentWork, "Өзіндік жұмыс"},
            {page("extra3"), PageKind::Supplementary, "Қосымша"}};
}

// Returns the base names of the hits in ranked order, with a limit of 50. A failed search is only
// logged and yields an empty list.
QStringList SearchIndexTest::found(SearchIndex& index, const QString& typed)
{
    QList<SearchHit> hits;
    QString error;
    if (!index.search(typed, &hits, 50, &error))
        qWarning() << error;
    QStringList names;
    for (const SearchHit& hit : hits)
        names << QFileInfo(hit.path).completeBaseName();
    return names;
}

// Runs before each test function and makes a new temporary folder, so no index file exists yet and
// every test's first update rebuilds. Replacing the unique_ptr destroys the previous
// QTemporaryDir, which removes its folder.
void SearchIndexTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_indexFile = m_dir->filePath("search.idx");
    writeUtf8("parts", "1.2.2 Бөліктеп интегралдау",
              "Бөліктеп интегралдау формуласы: ∫u dv = uv − ∫v du. Интегралдың қасиеттері.");
    write1251("substitution", "1.2.1 Айнымалыны ауыстыру",
              "Айнымалыны ауыстыру ережесі. Аныкталмаган интеграл ушін.");
    write1251("work2", "Озіндік жумыс №2",
              "Боліктеп интегралдау есептері. NEAR the (end) OR NOT AND of \"quoted\" text. "
              "Шыєаруєа арналєан, ўєымы.");
    writeUtf8("extra3", "Қосымша 3",
              "Замена переменной в неопределённом интеграле. Интегрирование по частям.");
}

// A typed word matches any indexed word it begins, once both are folded, and a page must hold
// every typed word in its title or body. So интеграл finds all four pages through интеграл,
// интегралдау, интегралдың and интеграле, while интегралдың finds only parts. ҚА folds to ка and
// meets only the қасиеттері of parts.
void SearchIndexTest::query_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("pages"); // in any order

    const QStringList all{"extra3", "parts", "substitution", "work2"};
    QTest::newRow("suffixed forms") << "интеграл" << all;
    QTest::newRow("upper case") << "ИНТЕГРАЛДАУ" << QStringList{"parts", "work2"};
    QTest::newRow("kazakh typed finds stand-ins") << "анықталмаған" << QStringList{"substitution"};
    QTest::newRow("stand-ins typed find kazakh") << "Боліктеп" << QStringList{"parts", "work2"};
    QTest::newRow("kazakh typed finds both") << "бөліктеп" << QStringList{"parts", "work2"};
    QTest::newRow("longer form only") << "интегралдың" << QStringList{"parts"};
    QTest::newRow("short prefix") << "интегр" << all;
    QTest::newRow("one letter") << "Ф" << QStringList{"parts"};
    QTest::newRow("two letters, stand-in") << "ҚА" << QStringList{"parts"};
    // The row reaches extra3 through its неопределённом, since ё and е fold alike.
    QTest::newRow("russian, е typed meets ё") << "неопределенном" << QStringList{"extra3"};
    QTest::newRow("ё typed") << "неопределённ" << QStringList{"extra3"};
    QTest::newRow("Ё typed") << "НЕОПРЕДЕЛЁННОМ" << QStringList{"extra3"};
    QTest::newRow("ё typed meets е") << "замёна" << QStringList{"extra3"};
    // The old Kazakh fonts' letters (ќ є ў ґ, Ќ Є Ў Ґ) meet the letters they stand for and their stand-ins.
    QTest::newRow("old-font letters typed") << "шыєаруєа" << QStringList{"work2"};
    QTest::newRow("kazakh typed finds old-font letters") << "шығаруға арналған" << QStringList{"work2"};
    QTest::newRow("stand-ins typed find old-font letters") << "шыгаруга" << QStringList{"work2"};
    QTest::newRow("old-font capitals typed") << "ШЫЄАРУЄА ЎЄЫМЫ" << QStringList{"work2"};
    QTest::newRow("ў typed finds ұ") << "ўєым" << QStringList{"work2"};
    QTest::newRow("old-font letters find stand-ins") << "Аныќталмаєан" << QStringList{"substitution"};
    QTest::newRow("ґ finds stand-in о") << "Ґзіндік" << QStringList{"work2"};
    QTest::newRow("Ќ finds қ") << "ЌАСИЕТТЕРІ" << QStringList{"parts"};
    QTest::newRow("several words, all needed") << "бөліктеп формуласы" << QStringList{"parts"};
    QTest::newRow("several words, other page") << "замена интеграл" << QStringList{"extra3"};
    QTest::newRow("no match") << "дифференциал" << QStringList{};
    QTest::newRow("script text is not indexed") << "var" << QStringList{};
    QTest::newRow("title words") << "жумыс" << QStringList{"work2"};
    QTest::newRow("nothing but signs") << "\"*-()^:" << QStringList{};
    QTest::newRow("empty") << "" << QStringList{};
    // What would be syntax in a match expression is plain text.
    QTest::newRow("quote") << "\"интегралдау" << QStringList{"parts", "work2"};
    QTest::newRow("unbalanced quotes") << "\"интегралдау\" \"" << QStringList{"parts", "work2"};
    QTest::newRow("star") << "интегралдау*" << QStringList{"parts", "work2"};
    QTest::newRow("minus is no NOT") << "-ауыстыру" << QStringList{"substitution"};
    QTest::newRow("OR and NOT are words") << "боліктеп OR NOT" << QStringList{"work2"};
    // AND stays a prefix word, and no page has a word starting with and, so nothing matches even
    // though формуласы alone finds parts.
    QTest::newRow("AND is a word") << "формуласы AND" << QStringList{};
    // These are three words. substitution holds ауыстыру and ережесі but no word starting with
    // near, and work2 holds NEAR but lacks ауыстыру.
    QTest::newRow("NEAR group is words") << "NEAR(ауыстыру ережесі)" << QStringList{};
    QTest::newRow("NEAR as a word") << "near end" << QStringList{"work2"};
    // The colon only separates, leaving title and ауыстыру; no page has a word starting with
    // title.
    QTest::newRow("column filter is words") << "title:ауыстыру" << QStringList{};
    QTest::newRow("parentheses") << "(интегралдау)" << QStringList{"parts", "work2"};
    QTest::newRow("caret and braces") << "^{интегралдау}" << QStringList{"parts", "work2"};
    // The quote and semicolons only split words. No page holds drop, so nothing is found, and the
    // check in query() then shows the index is unchanged.
    QTest::newRow("sql quote") << "интеграл'; drop table pages; --" << QStringList{};
}

// Builds the index for each row. After the row's search it checks that интеграл still finds all
// four pages, so no typed text can have altered or broken the index.
void SearchIndexTest::query()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, pages);
    SearchIndex index(m_indexFile);
    QCOMPARE(index.update(sources()).status, IndexUpdate::Rebuilt);
    QList<SearchHit> hits;
    QString error;
    QVERIFY2(index.search(typed, &hits, 50, &error), qPrintable(error));
    QStringList names;
    for (const SearchHit& hit : hits)
        names << QFileInfo(hit.path).completeBaseName();
    names.sort();
    QCOMPARE(names, pages);
    // The index is intact afterwards.
    QCOMPARE(found(index, "интеграл").size(), 4);
}

// Uses the default limit and error arguments of search. The snippet puts the page's own spelling
// in bold and, as the body is short, holds all of it. The Windows-1251 page's snippet starts at
// its paragraph, so no script text is in it, and its quotes come escaped as &quot;.
void SearchIndexTest::hitCarriesPlaceAndMarkedSnippet()
{
    SearchIndex index(m_indexFile);
    index.update(sources());
    QList<SearchHit> hits;
    QVERIFY(index.search("боліктеп", &hits));
    QCOMPARE(hits.size(), 2);
    const SearchHit& parts = hits.at(0);
    QCOMPARE(parts.path, page("parts"));
    QCOMPARE(parts.kind, PageKind::Theory);
    QCOMPARE(parts.section, QStringLiteral("Лекциялар"));
    QCOMPARE(parts.title, QStringLiteral("1.2.2 Бөліктеп интегралдау"));
    QCOMPARE(parts.snippet,
             QStringLiteral("<b>Бөліктеп</b> интегралдау формуласы: ∫u dv = uv − ∫v du. Интегралдың "
                            "қасиеттері."));
    const SearchHit& work = hits.at(1);
    QCOMPARE(work.kind, PageKind::IndependentWork);
    QCOMPARE(work.title, QStringLiteral("Озіндік жумыс №2"));
    QVERIFY(work.snippet.startsWith("<b>Боліктеп</b> интегралдау есептері."));
    QVERIFY(work.snippet.contains("&quot;quoted&quot;"));
}

// found() keeps ranked order, so this compares order and not just membership.
void SearchIndexTest::titleRanksAboveBody()
{
    // Both pages hold "ауыстыру" once in the body; one also in the title.
    writeUtf8("parts", "Бөліктеп", "Мұнда ауыстыру жоқ, тек сөз.");
    SearchIndex index(m_indexFile);
    index.update(sources());
    QCOMPARE(found(index, "ауыстыру"), (QStringList{"substitution", "parts"}));
}

// The body opens with an h1 equal to the title, and the expected snippet starts after it.
// spellings still lists Бөліктеп even though the snippet no longer holds that word.
void SearchIndexTest::excerptSkipsHeadingThatRepeatsTitle()
{
    writeUtf8("parts", "Бөліктеп интегралдау",
              "</p><h1>Бөліктеп интегралдау</h1><p>Формула: интегралдың бөлігі.");
    SearchIndex index(m_indexFile);
    index.update(sources());
    QList<SearchHit> hits;
    QVERIFY(index.search("бөліктеп", &hits));
    QCOMPARE(hits.value(0).title, QStringLiteral("Бөліктеп интегралдау"));
    QCOMPARE(hits.value(0).snippet, QStringLiteral("Формула: интегралдың бөлігі."));
    QCOMPARE(hits.value(0).spellings, QStringList{QStringLiteral("Бөліктеп")});
}

void SearchIndexTest::rebuildsMissingOrDamagedIndex_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file
    QTest::addColumn<bool>("truncate");
    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("cut in half") << QByteArray() << true;
    // An index of the previous build folded fewer letters: it is built anew.
    QTest::newRow("previous format") << QByteArray("format 3") << false;
}

// A row with neither content nor truncate deletes the file. With truncate, the file is cut to half
// its size. Content starting with "format " sets SQLite's user_version to the number after the
// prefix: "format 3".mid(7) is "3".
void SearchIndexTest::rebuildsMissingOrDamagedIndex()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, truncate);
    {
        // This index is closed at the end of its block, before its file is tampered with.
        SearchIndex index(m_indexFile);
        QCOMPARE(index.update(sources()).status, IndexUpdate::Rebuilt);
    }
    if (truncate) {
        QFile file(m_indexFile);
        QVERIFY(file.resize(content.isNull() ? file.size() / 2 : 0));
    } else if (content.isNull()) {
        QVERIFY(QFile::remove(m_indexFile));
    } else if (content.startsWith("format ")) {
        {
            // A named connection cannot clash with Qt's default one. user_version is a number
            // SQLite keeps in the file header for the application, and setting it makes the file
            // read as an index of another format.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "format");
            db.setDatabaseName(m_indexFile);
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec("pragma user_version = " + content.mid(7)));
            db.close();
        }
        // removeDatabase runs only after the block has destroyed every handle for the connection;
        // otherwise Qt warns that the connection is still in use.
        QSqlDatabase::removeDatabase("format");
    } else {
        QFile file(m_indexFile);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    SearchIndex index(m_indexFile);
    const IndexUpdate update = index.update(sources());
    QCOMPARE(update.status, IndexUpdate::Rebuilt);
    // A rebuild counts all four pages as added.
    QCOMPARE(update.added, 4);
    QVERIFY(update.error.isEmpty());
    QCOMPARE(found(index, "ауыстыру"), QStringList{"substitution"});
    // No file named like the index plus .part remains beside it.
    QVERIFY(!QFile::exists(m_indexFile + ".part"));
}

// An installation keeps its index in a data folder shared by a group, with a link at root/search.idx:
// building keeps the link, and any member of the group may bring the index up to date afterwards.
void SearchIndexTest::indexBehindALinkIsBuiltWhereItPoints()
{
#ifdef Q_OS_UNIX
    QVERIFY(QDir(m_dir->path()).mkpath("data"));
    const QString data = m_dir->filePath("data");
    // 02770 sets the setgid bit, so files made in data take the folder's group, and gives owner
    // and group full access and others none.
    QVERIFY(::chmod(QFile::encodeName(data).constData(), 02770) == 0);
    const QString target = data + "/search.idx";
    // m_indexFile becomes a symbolic link to target, which does not exist yet.
    QVERIFY(QFile::link(target, m_indexFile));
    // The link lies where only an administrator may write; the data folder is the group's.
    const cb::files::FolderTest installation = [data](const QString& folder) { return folder == data; };
    // A umask of 022 strips group write from new files. The check at the end shows the index gets
    // group read and write anyway.
    const mode_t before = ::umask(022);
    // The second pass first marks the file as format 3, so the index is rebuilt again through the
    // link rather than just opened.
    for (const bool older : {false, true}) {
        if (older) {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "format");
            db.setDatabaseName(target);
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec("pragma user_version = 3"));
            db.close();
            // The handle is released before removeDatabase so the connection is no longer in use.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase("format");
        }
        SearchIndex index(m_indexFile, installation);
        QCOMPARE(index.update(sources()).status, IndexUpdate::Rebuilt);
        QCOMPARE(found(index, "ауыстыру"), QStringList{"substitution"});
    }
    ::umask(before);
    // Afterwards the link is still a link, the target has group read and write (0060), and data
    // holds only search.idx, with no side file left by either rebuild.
    QVERIFY(QFileInfo(m_indexFile).isSymLink());
    struct stat st = {};
    QVERIFY(::stat(QFile::encodeName(target).constData(), &st) == 0);
    QVERIFY2((st.st_mode & 0060) == 0060, "the group may not write the index");
    QCOMPARE(QDir(data).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"search.idx"});
#else
    QSKIP("no symbolic links here");
#endif
}

// A folder on the way reached through a link (a home folder elsewhere, say) is no planted link:
// the index is built and searched there.
void SearchIndexTest::indexInAFolderReachedByALinkIsBuilt()
{
#ifdef Q_OS_UNIX
    QVERIFY(QDir(m_dir->path()).mkpath("real"));
    QVERIFY(QFile::link(m_dir->filePath("real"), m_dir->filePath("alias")));
    SearchIndex index(m_dir->filePath("alias/search.idx"));
    QCOMPARE(index.update(sources()).status, IndexUpdate::Rebuilt);
    QCOMPARE(found(index, "ауыстыру"), QStringList{"substitution"});
    // The index file is created in real, the folder the alias names.
    QVERIFY(QFileInfo(m_dir->filePath("real/search.idx")).isFile());
#else
    QSKIP("no symbolic links here");
#endif
}

// Whatever lies in the index's place that is not an index this program made is never opened for
// writing, replaced or removed: the update fails and says so, and the file keeps every byte.
void SearchIndexTest::foreignFileInPlaceIsLeftAlone_data()
{
    // Each row leaves something other than this program's index in place; the "db" row is the only
    // one that builds a database.
    QTest::addColumn<QByteArray>("content"); // "db": a database of somebody else's
    QTest::newRow("garbage") << QByteArray("not a database at all").repeated(500);
    QTest::newRow("empty file") << QByteArray("");
    QTest::newRow("another program's database") << QByteArray("db");
}

void SearchIndexTest::foreignFileInPlaceIsLeftAlone()
{
    QFETCH(QByteArray, content);
    // "db" makes an SQLite database with a table of its own. The other rows write their bytes as a
    // plain file, and the empty row makes a zero-length file.
    if (content == "db") {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "foreign");
            db.setDatabaseName(m_indexFile);
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec("create table Lekci(Key integer, Name text)"));
            QVERIFY(QSqlQuery(db).exec("insert into Lekci values (1, 'Кіріспе')"));
            db.close();
        }
        QSqlDatabase::removeDatabase("foreign");
    } else {
        QFile file(m_indexFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // The bytes are read before the update so they can be compared afterwards byte for byte.
    QFile file(m_indexFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    SearchIndex index(m_indexFile);
    const IndexUpdate update = index.update(sources());
    // The update fails with an error naming the path, and a search afterwards fails with an error
    // of its own.
    QCOMPARE(update.status, IndexUpdate::Failed);
    QVERIFY2(update.error.contains(m_indexFile), qPrintable(update.error));
    QList<SearchHit> hits;
    QString error;
    QVERIFY(!index.search("интеграл", &hits, 50, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    // search.idx is the only entry matching search.idx*, so no side file was made next to it.
    QCOMPARE(QDir(m_dir->path()).entryList({"search.idx*"}, QDir::Files | QDir::Hidden | QDir::System),
             QStringList{"search.idx"});
}

// A link in the index's place that somebody else could have put there (in a folder others may
// write, or anywhere on the way from the installation's own link) is not followed: neither the
// file it names nor the place it names gets a byte, and the link stays.
void SearchIndexTest::plantedLinkIsNotFollowed_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("to a database") << "direct" << true;
    QTest::newRow("to a file not there") << "direct" << false;
    QTest::newRow("behind the installation's link") << "behind" << true;
}

void SearchIndexTest::plantedLinkIsNotFollowed()
{
#ifdef Q_OS_UNIX
    QFETCH(QString, how);
    QFETCH(bool, targetExists);
    QDir top(m_dir->path());
    QVERIFY(top.mkpath("shared") && top.mkpath("home"));
    const QString shared = top.filePath("shared");
    // The target a planted link points at: a database in a home folder. When targetExists is
    // false, nothing is created there.
    const QString victim = top.filePath("home/MDB.mdb");
    if (targetExists) {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "victim");
        db.setDatabaseName(victim);
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec("create table Lekci(Key integer, Name text)"));
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("victim");
    }
    QByteArray before;
    if (targetExists) {
        QFile f(victim);
        QVERIFY(f.open(QIODevice::ReadOnly));
        before = f.readAll();
    }
    // The shared folder is writable by others; the root (the test's folder) is the installation's.
    const cb::files::FolderTest mayWrite = [shared](const QString& folder) { return folder == shared; };
    QString named = m_indexFile;
    // In the behind row, the installation's link at root points into shared, where a second link
    // points on to victim. In the direct row, the index is named inside shared, and its link
    // points straight to victim.
    if (how == "behind") {
        QVERIFY(QFile::link(shared + "/search.idx", m_indexFile));
        QVERIFY(QFile::link(victim, shared + "/search.idx"));
    } else {
        named = shared + "/search.idx";
        QVERIFY(QFile::link(victim, named));
    }

    SearchIndex index(named, mayWrite);
    const IndexUpdate update = index.update(sources());
    QCOMPARE(update.status, IndexUpdate::Failed);
    // The error must mention a symbolic link; the phrase checked is Russian.
    QVERIFY2(update.error.contains(QStringLiteral("символической ссылкой")), qPrintable(update.error));
    QList<SearchHit> hits;
    QString error;
    QVERIFY(!index.search("интеграл", &hits, 50, &error));
    // Afterwards the link in shared is untouched, a missing victim is not created and an existing
    // one keeps every byte. Neither folder gains an entry.
    QVERIFY(QFileInfo(shared + "/search.idx").isSymLink());
    QCOMPARE(QFileInfo::exists(victim), targetExists);
    if (targetExists) {
        QFile f(victim);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }
    QCOMPARE(QDir(shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{"search.idx"});
    QCOMPARE(QDir(top.filePath("home")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             targetExists ? QStringList{"MDB.mdb"} : QStringList{});
#else
    QSKIP("no symbolic links here");
#endif
}

void SearchIndexTest::damagedIndexFailsSearchThenRebuilds()
{
    {
        SearchIndex index(m_indexFile);
        index.update(sources());
    }
    // The index's own header stays; everything after its first page is garbage.
    QFile file(m_indexFile);
    QVERIFY(file.open(QIODevice::ReadWrite));
    const qint64 size = file.size();
    // Writing 0x07 from byte 4096 to the end leaves the first 4096 bytes, the header, as they
    // were, so the file still starts like an index.
    QVERIFY(file.seek(4096));
    file.write(QByteArray(int(size - 4096), '\x07'));
    file.close();

    // A fresh SearchIndex searched before any update must report the damage as an error with no
    // hits. update then rebuilds, and all four pages are found.
    SearchIndex index(m_indexFile);
    QList<SearchHit> hits;
    QString error;
    QVERIFY(!index.search("интеграл", &hits, 50, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(hits.isEmpty());
    QCOMPARE(index.update(sources()).status, IndexUpdate::Rebuilt);
    QVERIFY(index.search("интеграл", &hits, 50, &error));
    QCOMPARE(hits.size(), 4);
}

void SearchIndexTest::followsChangedAddedAndRemovedPages()
{
    SearchIndex index(m_indexFile);
    QCOMPARE(index.update(sources()).status, IndexUpdate::Rebuilt);
    // A second update with nothing changed reports UpToDate.
    QCOMPARE(index.update(sources()).status, IndexUpdate::UpToDate);

    // Changed: a new text of the same size, only the time differs; and one of another size.
    write1251("substitution", "1.2.1 Айнымалыны аударылу",
              "Айнымалыны аударылу ережесі. Аныкталмаган интеграл ушін.", 1);
    // extra3 keeps minute 0, so its time is unchanged, but its body is shorter: a change seen by
    // size. substitution above swaps ауыстыру for аударылу, equal in length and so in Windows-1251
    // bytes, and differs only in its minute: a change seen by time.
    writeUtf8("extra3", "Қосымша 3", "Трапеция формуласы.", 0);
    // Added and removed.
    writeUtf8("work3", "Өзіндік жұмыс №3", "Тригонометриялық функциялар.");
    // work2 is gone from disk but still in the list, and it counts as removed.
    QVERIFY(QFile::remove(page("work2")));
    QList<PageSource> list = sources();
    list.append({page("work3"), PageKind::IndependentWork, "Өзіндік жұмыс"});

    IndexUpdate update = index.update(list);
    // work3 is added, substitution and extra3 are changed, and work2 is removed.
    QCOMPARE(update.status, IndexUpdate::Updated);
    QCOMPARE(update.added, 1);
    QCOMPARE(update.changed, 2);
    QCOMPARE(update.removed, 1);
    QCOMPARE(found(index, "ауыстыру"), QStringList{});
    QCOMPARE(found(index, "аударылу"), QStringList{"substitution"});
    QCOMPARE(found(index, "замена"), QStringList{});
    QCOMPARE(found(index, "трапеция"), QStringList{"extra3"});
    QCOMPARE(found(index, "тригонометриялык"), QStringList{"work3"});
    QCOMPARE(found(index, "боліктеп"), QStringList{"parts"});

    // Dropped from the list; another section for a page that did not change.
    list.removeLast();
    // A new section for parts, whose text is unchanged, counts as one change. Dropping work3 from
    // the list removes it though its file remains.
    list[0].section = QStringLiteral("Зертханалық жұмыстар");
    update = index.update(list);
    QCOMPARE(update.removed, 1);
    QCOMPARE(update.changed, 1);
    QCOMPARE(found(index, "тригонометриялык"), QStringList{});
    QList<SearchHit> hits;
    QVERIFY(index.search("боліктеп", &hits));
    QCOMPARE(hits.value(0).section, QStringLiteral("Зертханалық жұмыстар"));

    // The words table stays consistent with what was taken out and put in.
    SearchIndex reopened(m_indexFile);
    // A fresh object on the same file finds nothing to update. интеграл finds only parts and
    // substitution: extra3 lost the word in its new body, and work2 and work3 are gone.
    QCOMPARE(reopened.update(list).status, IndexUpdate::UpToDate);
    QStringList left = found(reopened, "интеграл");
    left.sort();
    QCOMPARE(left, (QStringList{"parts", "substitution"}));
}

void SearchIndexTest::unreadablePageIsLeftOut()
{
    QList<PageSource> list = sources();
    list.append({page("missing"), PageKind::Supplementary, "Қосымша"});
    list.append({m_dir->path(), PageKind::Supplementary, "Қосымша"}); // a folder, not a page
    SearchIndex index(m_indexFile);
    // A missing file and a folder in the list are skipped. They are not added and do not fail the
    // update, which still reports Rebuilt with four pages added.
    const IndexUpdate update = index.update(list);
    QCOMPARE(update.status, IndexUpdate::Rebuilt);
    QCOMPARE(update.added, 4);
    QCOMPARE(found(index, "интеграл").size(), 4);
}

// Each row leads out of the page folder in one way. put is a lecture's page name in the content
// database, and href is a link on the shown lecture. The ways out are a ../ climb, an absolute
// path or file URL, a symbolic link leading out directly or through another link, a folder and a
// FIFO, each named with .htm.
void SearchIndexTest::pageViewersWouldNotShowIsNotIndexed_data()
{
    QTest::addColumn<QString>("put");  // the page name of a lecture in the content database
    QTest::addColumn<QString>("href"); // a link on the shown lecture page ("" none)
    const QString secret = m_dir->filePath("secret");
    QTest::newRow("../ name") << "../../secret" << QString();
    QTest::newRow("absolute name") << secret << QString();
    QTest::newRow("symbolic link out of html") << "out" << QString();
    QTest::newRow("link inside to a link out") << "in" << QString();
    QTest::newRow("folder") << "folder" << QString();
#ifdef Q_OS_UNIX
    QTest::newRow("fifo") << "fifo" << QString();
#endif
    QTest::newRow("href with ../") << "shown" << "../../secret.htm";
    QTest::newRow("href absolute file URL") << "shown" << QUrl::fromLocalFile(secret + ".htm").toString();
    QTest::newRow("href to a symbolic link out") << "shown" << "out.htm";
    QTest::newRow("href to a folder") << "shown" << "folder.htm";
#ifdef Q_OS_UNIX
    QTest::newRow("href to a fifo") << "shown" << "fifo.htm";
#endif
}

void SearchIndexTest::pageViewersWouldNotShowIsNotIndexed()
{
    QFETCH(QString, put);
    QFETCH(QString, href);
    const QString root = m_dir->filePath("root");
    // One root serves every anchor. The program page folder gets the pages, and the secret page
    // lies in the temporary folder, outside the page folders.
    const cb::Anchors anchors(root, root + "/", root);
    const QString html = anchors.programPageFolder();
    QVERIFY(QDir().mkpath(html));
    // What lies outside the page folders holds the secret word.
    QVERIFY(cbtest::writePage(m_dir->filePath("secret.htm"), "Secret", "құпиясөз"));
    // out.htm points straight at the secret page. in.htm is a relative link to out.htm, so by name
    // it stays inside the folder but in the end leads out.
    QVERIFY(QFile::link(m_dir->filePath("secret.htm"), html + "/out.htm"));
    QVERIFY(QFile::link("out.htm", html + "/in.htm"));
    QVERIFY(QDir().mkpath(html + "/folder.htm"));
#ifdef Q_OS_UNIX
    // A FIFO named like a page, made only on Unix, where the rows using it are added.
    QCOMPARE(::mkfifo(QFile::encodeName(html + "/fifo.htm").constData(), 0600), 0);
#endif
    QVERIFY(cbtest::writePage(
        html + "/shown.htm", "Shown",
        "көрінетін бет" + (href.isEmpty() ? QString() : QStringLiteral(" <a href=\"%1\">сілтеме</a>").arg(href))));
    // The second lecture row carries put as its page name, and the Lab table is written empty.
    QVERIFY(cbtest::writeContentTable(anchors.contentDatabase(), "Lekci",
                                      {{1, 0, "Shown", false, "shown"}, {2, 0, "Other", false, put}}));
    QVERIFY(cbtest::writeContentTable(anchors.contentDatabase(), "Lab", {}));

    QList<PageSource> listed;
    QString error;
    // The pages go through coursePages and then reachablePages before the index sees them. Only
    // shown may be found, and the secret word nowhere.
    QVERIFY2(coursePages(anchors, cb::editions::standard(), &listed, &error), qPrintable(error));
    SearchIndex index(m_indexFile);
    const IndexUpdate update = index.update(reachablePages(cb::PageFolders(anchors), listed));
    QVERIFY(update.status == IndexUpdate::Rebuilt);
    QCOMPARE(found(index, "құпиясөз"), QStringList{});
    QCOMPARE(found(index, "көрінетін"), QStringList{"shown"});
}

void SearchIndexTest::linkedPagesAreIndexedOnce()
{
    const QString prog = m_dir->filePath("prog/html");
    const QString cur = m_dir->filePath("cur/html");
    const cb::PageFolders folders(prog, cur);
    auto write = [](const QString& path, const QString& body) { QVERIFY(cbtest::writePage(path, "Бет", body)); };
    // A lecture links to two pages (one by an encoded name, past a fragment), which link on, back
    // and in circles; pictures and style sheets are no pages.
    write(prog + "/lecture.htm", "дәріс <a href=\"Глоссарий.htm#a\">г</a> <a href='sub/../exam%20questions.html?x=1'>е</a>"
                                 " <a href=style.css>с</a> <a class=\"x\" href=\"pic.png\">p</a>");
    write(prog + "/Глоссарий.htm", "глоссарий <a href=\"lecture.htm\">д</a> <a href=\"more/lit.htm\">ә</a>");
    write(prog + "/exam questions.html", "емтихан <a href=\"Глоссарий.htm\">г</a>");
    write(prog + "/more/lit.htm", "әдебиет <a href=\"../lecture.htm\">д</a> <a href=\"/Глоссарий.htm\">г</a>");
    // style.css exists as a real file, so it is left out for not being a page, not for being
    // missing.
    QVERIFY(cbtest::writePage(prog + "/style.css", "css"));
    // A page of the current folder links inside its own folder.
    write(cur + "/work.htm", "жұмыс <a href=\"task.htm\">т</a>");
    write(cur + "/task.htm", "тапсырма <a href=\"work.htm\">ж</a>");

    // reachablePages returns the listed pages first, in their order, then pages found through
    // links: exam questions from lecture, task from work, lit from Глоссарий. Each page appears
    // once, even where links loop back. A found page takes the kind and section of the page
    // linking to it. Глоссарий, listed itself, keeps its listed section Теория though lecture
    // links to it.
    const QList<PageSource> pages = reachablePages(
        folders, {{prog + "/lecture.htm", PageKind::Theory, "Дәрістер"},
                  {cur + "/work.htm", PageKind::IndependentWork, "Өзіндік жұмыс"},
                  {prog + "/Глоссарий.htm", PageKind::Theory, "Теория"}}); // listed too: listed place kept
    QStringList paths;
    for (const PageSource& page : pages)
        paths << page.path;
    QCOMPARE(paths, (QStringList{prog + "/lecture.htm", cur + "/work.htm", prog + "/Глоссарий.htm",
                                 prog + "/exam questions.html", cur + "/task.htm", prog + "/more/lit.htm"}));
    QCOMPARE(pages.at(2).section, QStringLiteral("Теория"));
    QCOMPARE(pages.at(3).section, QStringLiteral("Дәрістер"));
    QCOMPARE(pages.at(4).kind, PageKind::IndependentWork);
    QCOMPARE(pages.at(4).section, QStringLiteral("Өзіндік жұмыс"));
    QCOMPARE(pages.at(5).section, QStringLiteral("Теория"));
    // Each opens in the page view by the same page URL a click on its link reaches.
    QCOMPARE(folders.urlOf(pages.at(3).path), QUrl("coursebook-page://program/exam%20questions.html"));
    QCOMPARE(folders.urlOf(pages.at(5).path), QUrl("coursebook-page://program/more/lit.htm"));

    SearchIndex index(m_indexFile);
    // All six reachable pages are added, including those reached only by links.
    QCOMPARE(index.update(pages).added, 6);
    QCOMPARE(found(index, "емтихан"), QStringList{"exam questions"});
    QCOMPARE(found(index, "әдебиет"), QStringList{"lit"});
    QCOMPARE(found(index, "тапсырма"), QStringList{"task"});
}

void SearchIndexTest::overLimitPageIsIndexedUpToLimit()
{
    QFile file(page("huge"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<html><head><meta charset=\"utf-8\"><title>Үлкен</title></head><body><p>басындағысөз ");
    const QByteArray filler("толтырғыш мәтін ");
    // Filler goes in blocks of 4096 copies until the file reaches kPageReadLimit, so the closing
    // word lies past the limit and the first word well before it.
    while (file.size() < kPageReadLimit)
        file.write(filler.repeated(4096));
    file.write("соңындағысөз</p></body></html>");
    file.close();
    SearchIndex index(m_indexFile);
    // The page is still added and is found by its first word, while the word past the limit is not
    // indexed.
    QCOMPARE(index.update({{page("huge"), PageKind::Theory, "Лекциялар"}}).added, 1);
    QCOMPARE(found(index, "басындағысөз"), QStringList{"huge"});
    QCOMPARE(found(index, "соңындағысөз"), QStringList{});
}

void SearchIndexTest::sampleCourseFindsEveryPage_data()
{
    QTest::addColumn<bool>("early"); // the edition: coursebook-early, else coursebook
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("some"); // among the pages found (file names without .htm)
    QTest::addColumn<int>("count");        // how many pages are found; -1 any

    QTest::newRow("glossary") << false << "Глоссарий" << QStringList{"Глоссарий"} << -1;
    QTest::newRow("exam questions") << false << "емтихан" << QStringList{"Перечень вопросов к экзамену"} << 1;
    QTest::newRow("exam questions, russian") << false << "вопросов экзамену"
                                             << QStringList{"Перечень вопросов к экзамену"} << 1;
    // вопросы and экзамена are not prefixes of the page's вопросов and экзамену, yet the one page
    // is expected. Their stems in the wordStem rows, вопрос and экзамен, are such prefixes.
    QTest::newRow("exam questions, other endings") << false << "вопросы экзамена"
                                                   << QStringList{"Перечень вопросов к экзамену"} << 1;
    QTest::newRow("bibliography") << false << "әдебиет" << QStringList{"Список  литературы "} << -1;
    QTest::newRow("laboratory works") << false << "зертханалық"
                                      << QStringList{"Зертханалық жұмыс 1", "Зертханалық жұмыс 2",
                                                     "Зертханалық жұмыс 3"}
                                      << -1;
    QTest::newRow("laboratory work of a laboratory work") << false << "тіктөртбұрыштар"
                                                          << QStringList{"Зертханалық жұмыс 2.1"} << -1;
    // Four spellings of the same words (Kazakh letters, another word, old-font letters, Russian
    // letters) each find the same seven pages in the early edition.
    QTest::newRow("early lists, kazakh letters") << true << "шығаруға" << QStringList{} << 7;
    QTest::newRow("early lists, other word") << true << "арналған" << QStringList{} << 7;
    QTest::newRow("early lists, old-font letters") << true << "шыєаруєа" << QStringList{} << 7;
    QTest::newRow("early lists, stand-ins") << true << "шыгаруга" << QStringList{} << 7;
    QTest::newRow("three spellings meet: kazakh") << false << "анықталмаған интеграл"
                                                  << QStringList{"1 Анықталмаған интеграл"} << -1;
    QTest::newRow("three spellings meet: stand-ins") << false << "аныкталмаган интеграл"
                                                     << QStringList{"1 Анықталмаған интеграл"} << -1;
    QTest::newRow("three spellings meet: old-font letters") << false << "Аныќталмаєан интеграл"
                                                            << QStringList{"1 Анықталмаған интеграл"} << -1;
}

void SearchIndexTest::sampleCourseFindsEveryPage()
{
    QFETCH(bool, early);
    QFETCH(QString, typed);
    QFETCH(QStringList, some);
    QFETCH(int, count);
    // SAMPLE_STAGE_DIR is a macro defined outside this file; the folder it names serves as the
    // root of every anchor.
    const QString stage = QStringLiteral(SAMPLE_STAGE_DIR);
    const cb::Anchors anchors(stage, stage + "/", stage);
    QList<PageSource> listed;
    QString error;
    QVERIFY2(coursePages(anchors, early ? cb::editions::early() : cb::editions::standard(), &listed, &error),
             qPrintable(error));
    QStringList refused;
    const QList<PageSource> pages = reachablePages(cb::PageFolders(anchors), listed, &refused);
    // No listed page may be refused and none may be unreadable, so every page of the sample
    // reaches the index.
    QCOMPARE(refused, QStringList{});
    SearchIndex index(m_indexFile);
    const IndexUpdate update = index.update(pages);
    QCOMPARE(update.unreadable, QStringList{});
    const QStringList names = found(index, typed);
    // The names found must include each name in some. When count is not -1, it must equal the
    // number of pages found. A failure prints every name found.
    for (const QString& name : some)
        QVERIFY2(names.contains(name), qPrintable(names.join(" | ")));
    if (count >= 0)
        QVERIFY2(names.size() == count, qPrintable(names.join(" | ")));
}

// Unlike the other two test files, this creates a QCoreApplication, which Qt's SQL driver plugins
// need in order to load.
QTEST_GUILESS_MAIN(SearchIndexTest)
#include "tst_searchindex.moc"
