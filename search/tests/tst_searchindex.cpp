#include "searchindex.h"

#include "codec.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    void indexBehindALinkIsBuiltWhereItPoints();

private:
    QString page(const QString& name) const { return m_dir->filePath(name + ".htm"); }
    void writeUtf8(const QString& name, const QString& title, const QString& body, int minutes = 0);
    void write1251(const QString& name, const QString& title, const QString& body, int minutes = 0);
    QList<PageSource> sources() const;
    QStringList found(SearchIndex& index, const QString& typed);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_indexFile;
};

void SearchIndexTest::writeUtf8(const QString& name, const QString& title, const QString& body, int minutes)
{
    QFile file(page(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<html><head><meta charset=\"utf-8\"><title>" + title.toUtf8() + "</title></head><body><p>" +
               body.toUtf8() + "</p></body></html>");
    QVERIFY(
        file.setFileTime(QDateTime(QDate(2024, 1, 1), QTime(8, minutes)), QFileDevice::FileModificationTime));
}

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

QList<PageSource> SearchIndexTest::sources() const
{
    return {{page("parts"), PageKind::Theory, "Лекциялар"},
            {page("substitution"), PageKind::Theory, "Лекциялар"},
            {page("work2"), PageKind::IndependentWork, "Өзіндік жұмыс"},
            {page("extra3"), PageKind::Supplementary, "Қосымша"}};
}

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
              "Боліктеп интегралдау есептері. NEAR the (end) OR NOT AND of \"quoted\" text.");
    writeUtf8("extra3", "Қосымша 3",
              "Замена переменной в неопределённом интеграле. Интегрирование по частям.");
}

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
    QTest::newRow("russian") << "неопределенном" << QStringList{};
    QTest::newRow("ё kept") << "неопределённ" << QStringList{"extra3"};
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
    QTest::newRow("AND is a word") << "формуласы AND" << QStringList{};
    QTest::newRow("NEAR group is words") << "NEAR(ауыстыру ережесі)" << QStringList{};
    QTest::newRow("NEAR as a word") << "near end" << QStringList{"work2"};
    QTest::newRow("column filter is words") << "title:ауыстыру" << QStringList{};
    QTest::newRow("parentheses") << "(интегралдау)" << QStringList{"parts", "work2"};
    QTest::newRow("caret and braces") << "^{интегралдау}" << QStringList{"parts", "work2"};
    QTest::newRow("sql quote") << "интеграл'; drop table pages; --" << QStringList{};
}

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

void SearchIndexTest::titleRanksAboveBody()
{
    // Both pages hold "ауыстыру" once in the body; one also in the title.
    writeUtf8("parts", "Бөліктеп", "Мұнда ауыстыру жоқ, тек сөз.");
    SearchIndex index(m_indexFile);
    index.update(sources());
    QCOMPARE(found(index, "ауыстыру"), (QStringList{"substitution", "parts"}));
}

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
    QTest::newRow("garbage") << QByteArray("not a database at all").repeated(500) << false;
    QTest::newRow("empty file") << QByteArray("") << true;
    QTest::newRow("cut in half") << QByteArray() << true;
}

void SearchIndexTest::rebuildsMissingOrDamagedIndex()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, truncate);
    {
        SearchIndex index(m_indexFile);
        QCOMPARE(index.update(sources()).status, IndexUpdate::Rebuilt);
    }
    if (truncate) {
        QFile file(m_indexFile);
        QVERIFY(file.resize(content.isNull() ? file.size() / 2 : 0));
    } else if (content.isNull()) {
        QVERIFY(QFile::remove(m_indexFile));
    } else {
        QFile file(m_indexFile);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    SearchIndex index(m_indexFile);
    const IndexUpdate update = index.update(sources());
    QCOMPARE(update.status, IndexUpdate::Rebuilt);
    QCOMPARE(update.added, 4);
    QVERIFY(update.error.isEmpty());
    QCOMPARE(found(index, "ауыстыру"), QStringList{"substitution"});
    QVERIFY(!QFile::exists(m_indexFile + ".part"));
}

// An installation keeps its index in a data folder shared by a group, with a link at root/search.idx:
// building keeps the link, and any member of the group may bring the index up to date afterwards.
void SearchIndexTest::indexBehindALinkIsBuiltWhereItPoints()
{
#ifdef Q_OS_UNIX
    QVERIFY(QDir(m_dir->path()).mkpath("data"));
    const QString data = m_dir->filePath("data");
    QVERIFY(::chmod(QFile::encodeName(data).constData(), 02770) == 0);
    const QString target = data + "/search.idx";
    QVERIFY(QFile::link(target, m_indexFile));
    const mode_t before = ::umask(022);
    for (const char* damage : {"", "not a database"}) {
        if (*damage) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(damage);
        }
        SearchIndex index(m_indexFile);
        QCOMPARE(index.update(sources()).status, IndexUpdate::Rebuilt);
        QCOMPARE(found(index, "ауыстыру"), QStringList{"substitution"});
    }
    ::umask(before);
    QVERIFY(QFileInfo(m_indexFile).isSymLink());
    struct stat st = {};
    QVERIFY(::stat(QFile::encodeName(target).constData(), &st) == 0);
    QVERIFY2((st.st_mode & 0060) == 0060, "the group may not write the index");
    QVERIFY(!QFile::exists(m_indexFile + ".part"));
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
    // A foreign SQLite file in the index's place.
    QVERIFY(QFile::remove(m_indexFile));
    QFile file(m_indexFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\x07'));
    file.close();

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
    QCOMPARE(index.update(sources()).status, IndexUpdate::UpToDate);

    // Changed: a new text of the same size, only the time differs; and one of another size.
    write1251("substitution", "1.2.1 Айнымалыны аударылу",
              "Айнымалыны аударылу ережесі. Аныкталмаган интеграл ушін.", 1);
    writeUtf8("extra3", "Қосымша 3", "Трапеция формуласы.", 0);
    // Added and removed.
    writeUtf8("work3", "Өзіндік жұмыс №3", "Тригонометриялық функциялар.");
    QVERIFY(QFile::remove(page("work2")));
    QList<PageSource> list = sources();
    list.append({page("work3"), PageKind::IndependentWork, "Өзіндік жұмыс"});

    IndexUpdate update = index.update(list);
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
    const IndexUpdate update = index.update(list);
    QCOMPARE(update.status, IndexUpdate::Rebuilt);
    QCOMPARE(update.added, 4);
    QCOMPARE(found(index, "интеграл").size(), 4);
}

QTEST_GUILESS_MAIN(SearchIndexTest)
#include "tst_searchindex.moc"
