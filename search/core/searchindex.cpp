#include "searchindex.h"

#include "errortext.h"
#include "messages.h"
#include "pagewriter.h"
#include "ranking.h"
#include "snippet.h"
#include "sqlitestatement.h"
#include "wholefile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <QtEndian>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>

namespace cb::search {

namespace {

// Marks the file as this program's index; a change of the layout or of the folding bumps the
// format, and an index of another format is built anew.
constexpr int kApplicationId = 0x43425358; // "CBSX"
constexpr int kFormat = 4;                 // 4: old Kazakh font letters and ё folded
// How long a call waits for another program that holds the file, and how often it looks again.
constexpr int kLockWaitMs = 5000;
constexpr int kLockStepMs = 10;

const char* const kSchema =
    "create table pages(id integer primary key, path text not null unique, kind integer not null,"
    " section text not null, title text not null, mtime integer not null, size integer not null,"
    " body text not null);"
    // The folded words only; the original text for snippets is in pages. Title above body. Words
    // of one to three letters, typed while the user is still typing, match very many terms:
    // prefix indexes keep them fast. Every term of a query is one word, so the index keeps only
    // which column holds a word, not where nor how often: a smaller index, quicker to build and
    // far quicker to search with prefixes; the ranking (ranking.h) needs no more.
    "create virtual table words using fts5(title, body, content='',"
    " tokenize='unicode61 remove_diacritics 0', prefix='1 2 3', detail=column);"
    "insert into words(words, rank) values('rank', 'course_rank(10.0, 1.0)');";

bool isDamage(int code)
{
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// The list without repeated paths, first entry kept.
QList<PageSource> distinct(const QList<PageSource>& pages)
{
    QList<PageSource> out;
    QSet<QString> seen;
    for (const PageSource& page : pages)
        if (!seen.contains(page.path)) {
            seen.insert(page.path);
            out << page;
        }
    return out;
}

// SQLite's files beside a database. Removing one that is a link removes the link, never what it
// names.
void removeCompanions(const QString& file)
{
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
}

bool isPresent(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Makes a new, empty file beside file under a name of its own ("<file>.XXXXXX.part"). It is
// created exclusively, so neither a file nor a link that somebody put at a name they could
// foresee is ever written through.
bool createPart(const QString& file, QString* part, QString* error)
{
    static const char kCharacters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name = file + QLatin1Char('.');
        for (int i = 0; i < 6; ++i)
            name +=
                QLatin1Char(kCharacters[QRandomGenerator::global()->bounded(int(sizeof kCharacters) - 1)]);
        name += QStringLiteral(".part");
        QFile created(name);
        if (created.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            *part = name;
            return true;
        }
        if (!isPresent(name)) {
            *error = created.errorString();
            return false;
        }
    }
    *error = QString::fromLocal8Bit(std::strerror(EEXIST));
    return false;
}

// Holds a call's cancel test where the index's waits find it, for as long as the call runs.
class CancelScope
{
public:
    CancelScope(Canceled* slot, const Canceled& canceled)
        : m_slot(slot)
    {
        *m_slot = canceled;
    }
    ~CancelScope() { *m_slot = nullptr; }
    CancelScope(const CancelScope&) = delete;
    CancelScope& operator=(const CancelScope&) = delete;

private:
    Canceled* m_slot;
};

} // namespace

bool SearchIndex::isOwnIndexFile(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(100);
    return header.size() == 100 && header.startsWith(QByteArray("SQLite format 3\0", 16)) &&
           qFromBigEndian<qint32>(header.constData() + 68) == kApplicationId;
}

// A link at the index's place (an installation's link into its changing data) is followed: the
// index is built, replaced and removed where the link points, and the link stays. A link that
// somebody else could have put there is not followed at all.
SearchIndex::SearchIndex(const QString& file, const files::FolderTest& mayWrite)
{
    if (!files::mayWriteDataFile(file, &m_refusal, mayWrite)) {
        m_file = QFileInfo(file).absoluteFilePath();
        return;
    }
    // Its folder by its real path: the file itself is opened without following links.
    const QFileInfo target(files::linkTarget(file));
    const QString folder = QFileInfo(target.absolutePath()).canonicalFilePath();
    m_file = folder.isEmpty() ? target.absoluteFilePath() : folder + QLatin1Char('/') + target.fileName();
}

SearchIndex::~SearchIndex()
{
    close();
}

void SearchIndex::close()
{
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

// SQLite's busy handler: another program holds the file. Waits in short steps, up to kLockWaitMs,
// and gives up at once when the call is canceled.
int SearchIndex::waitForLock(void* self, int count)
{
    auto* index = static_cast<SearchIndex*>(self);
    if (count == 0)
        index->m_lockWait.setRemainingTime(kLockWaitMs);
    if (index->canceled() || index->m_lockWait.hasExpired())
        return 0;
    QThread::msleep(kLockStepMs);
    return 1;
}

// An update that ends early: canceled, or failed with error.
void SearchIndex::stopped(IndexUpdate* result, const QString& error) const
{
    if (canceled()) {
        *result = IndexUpdate();
        result->status = IndexUpdate::Canceled;
        return;
    }
    result->status = IndexUpdate::Failed;
    result->error = error;
}

// Removes the index file and its companions, but only an index this program made: whatever else
// lies in its place stays.
bool SearchIndex::discard()
{
    close();
    if (isPresent(m_file) && !isOwnIndexFile(m_file))
        return false;
    QFile::remove(m_file);
    removeCompanions(m_file);
    return true;
}

QString SearchIndex::foreignFileError() const
{
    return msg::text(msg::Id::SearchIndexForeign).arg(m_file);
}

// Opens an existing index file and checks that it is one of this format. False when it is missing,
// damaged or foreign (error says which); the file is then left as it is.
bool SearchIndex::open(QString* error)
{
    if (m_db)
        return true;
    if (!m_refusal.isEmpty()) {
        setError(error, m_refusal);
        return false;
    }
    if (!isPresent(m_file)) {
        setError(error, msg::text(msg::Id::SearchIndexMissing).arg(m_file));
        return false;
    }
    // Only a file that shows itself as this program's index is opened for writing: SQLite would
    // otherwise write into any database put in its place (rolling back a journal left beside it).
    if (!isOwnIndexFile(m_file)) {
        setError(error, foreignFileError());
        return false;
    }
    const QByteArray name = m_file.toUtf8();
    if (sqlite3_open_v2(name.constData(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_NOFOLLOW,
                        nullptr) != SQLITE_OK) {
        setError(error, msg::withDetails(msg::text(msg::Id::FileCannotOpen).arg(m_file), dbError(m_db)));
        close();
        return false;
    }
    sqlite3_busy_handler(m_db, &SearchIndex::waitForLock, this);
    if (!registerRanking(m_db)) {
        setError(error, msg::text(msg::Id::SearchNoFullText));
        close();
        return false;
    }
    int code = SQLITE_OK;
    const bool ours = pragmaValue(m_db, "pragma application_id", &code) == kApplicationId &&
                      pragmaValue(m_db, "pragma user_version", &code) == kFormat;
    Statement check(m_db, "select count(*) from pages, words where words.rowid = pages.id and 0");
    if (!ours || !check.ok() || (check.step(), check.code() != SQLITE_ROW)) {
        setError(error, msg::withDetails(msg::text(msg::Id::SearchIndexDamaged).arg(m_file), dbError(m_db)));
        close();
        return false;
    }
    return true;
}

IndexUpdate SearchIndex::update(const QList<PageSource>& pages, const Canceled& stop)
{
    const CancelScope scope(&m_canceled, stop);
    IndexUpdate result;
    if (!m_refusal.isEmpty()) {
        stopped(&result, m_refusal);
        return result;
    }
    const QList<PageSource> list = distinct(pages);
    if (open(nullptr)) {
        int code = SQLITE_OK;
        if (refresh(list, &result, &code))
            return result;
        if (!isDamage(code))
            return result;
    }
    if (canceled()) {
        stopped(&result, {});
        return result;
    }
    // Missing, damaged or of another format: built anew. Anything that is not an index of ours
    // is left as it is.
    result = IndexUpdate();
    if (!discard()) {
        stopped(&result, foreignFileError());
        return result;
    }
    if (build(list, &result))
        result.status = IndexUpdate::Rebuilt;
    return result;
}

// Builds the index of pages into a fresh file beside the index and then puts it in the index's
// place, so an interrupted build leaves no half-built index.
bool SearchIndex::build(const QList<PageSource>& pages, IndexUpdate* result)
{
    QString part;
    QString partError;
    if (!createPart(m_file, &part, &partError)) {
        stopped(result, msg::withDetails(msg::text(msg::Id::SearchCannotBuild).arg(m_file), partError));
        return false;
    }
    sqlite3* db = nullptr;
    const QByteArray partName = part.toUtf8();
    auto fail = [&](const QString& text) {
        stopped(result, msg::withDetails(msg::text(msg::Id::SearchCannotBuild).arg(m_file), text));
        sqlite3_close_v2(db);
        QFile::remove(part);
        removeCompanions(part);
        return false;
    };
    if (sqlite3_open_v2(partName.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) !=
        SQLITE_OK)
        return fail(dbError(db));
    // A fresh file of its own: nothing to roll back to, so no journal; on a failure it is removed.
    const QByteArray setup = QStringLiteral("pragma journal_mode = off; pragma synchronous = off;"
                                            " pragma application_id = %1; pragma user_version = %2;")
                                 .arg(kApplicationId)
                                 .arg(kFormat)
                                 .toUtf8();
    if (!registerRanking(db))
        return fail(msg::text(msg::Id::SearchNoFullText));
    if (!exec(db, setup.constData()) || !exec(db, kSchema) || !exec(db, "begin"))
        return fail(dbError(db));
    {
        PageWriter writer(db);
        if (!writer.prepared())
            return fail(dbError(db));
        for (const PageSource& page : pages) {
            if (canceled())
                return fail({});
            const FileStamp stamp = stampOf(page.path);
            PageText text;
            QString error;
            if (!stamp.exists || !readPage(page.path, &text, &error)) {
                result->unreadable << page.path;
                continue;
            }
            if (!writer.add(page, stamp, text))
                return fail(dbError(db));
            ++result->added;
        }
    }
    if (!exec(db, "commit") || sqlite3_close(db) != SQLITE_OK)
        return fail(dbError(db));
    db = nullptr;
    // Whatever came into the index's place meanwhile is replaced only when it is an index too.
    if (isPresent(m_file) && !isOwnIndexFile(m_file))
        return fail(foreignFileError());
    // rename() replaces the old file in one step where the system allows it (a link in the
    // index's place is replaced, never followed); else remove it first.
    if (std::rename(partName.constData(), m_file.toUtf8().constData()) != 0) {
        if (!discard() || !QFile::rename(part, m_file))
            return fail(msg::text(msg::Id::SearchCannotPlace));
    }
    QFile::remove(m_file + QStringLiteral("-journal"));
    QString error;
    // Whoever of a shared folder's group builds the index, the next member brings it up to date.
    if (!files::shareWithFolderGroup(m_file, &error) || !open(&error))
        return fail(error);
    return true;
}

bool SearchIndex::refresh(const QList<PageSource>& pages, IndexUpdate* result, int* code)
{
    auto fail = [&]() {
        *code = sqlite3_extended_errcode(m_db);
        const QString text = dbError(m_db);
        exec(m_db, "rollback");
        stopped(result, msg::withDetails(msg::text(msg::Id::SearchCannotRefresh).arg(m_file), text));
        return false;
    };
    struct Known
    {
        qint64 id;
        PageKind kind;
        QString section;
        qint64 mtime;
        qint64 size;
    };
    QHash<QString, Known> known;
    {
        Statement rows(m_db, "select id, path, kind, section, mtime, size from pages");
        while (rows.step())
            known.insert(rows.text(1), {rows.integer(0), PageKind(rows.integer(2)), rows.text(3),
                                        rows.integer(4), rows.integer(5)});
        if (rows.code() != SQLITE_DONE)
            return fail();
    }
    if (!exec(m_db, "begin immediate"))
        return fail();
    PageWriter writer(m_db);
    Statement oldText(m_db, "select title, body from pages where id = ?1");
    Statement setPlace(m_db, "update pages set kind = ?2, section = ?3 where id = ?1");
    if (!writer.prepared() || !oldText.ok() || !setPlace.ok())
        return fail();
    auto readOld = [&](qint64 id, PageText* text) {
        oldText.bind(1, id);
        const bool found = oldText.step();
        if (found)
            *text = {oldText.text(0), oldText.text(1)};
        const bool ok = found || oldText.code() == SQLITE_DONE;
        oldText.run();
        return ok;
    };

    QSet<QString> listed;
    for (const PageSource& page : pages) {
        if (canceled())
            return fail();
        const FileStamp stamp = stampOf(page.path);
        if (!stamp.exists)
            continue; // dropped below, if it was indexed
        listed.insert(page.path);
        const auto it = known.constFind(page.path);
        if (it != known.constEnd() && it->mtime == stamp.mtime && it->size == stamp.size) {
            if (it->kind != page.kind || it->section != page.section) {
                setPlace.bind(1, it->id);
                setPlace.bind(2, qint64(page.kind));
                setPlace.bind(3, page.section);
                if (!setPlace.run())
                    return fail();
                ++result->changed;
            }
            continue;
        }
        PageText text;
        QString error;
        if (!readPage(page.path, &text, &error)) {
            listed.remove(page.path);
            result->unreadable << page.path;
            continue;
        }
        if (it == known.constEnd()) {
            if (!writer.add(page, stamp, text))
                return fail();
            ++result->added;
        } else {
            PageText old;
            if (!readOld(it->id, &old) || !writer.replace(it->id, old, page, stamp, text))
                return fail();
            ++result->changed;
        }
    }
    for (auto it = known.constBegin(); it != known.constEnd(); ++it) {
        if (listed.contains(it.key()))
            continue;
        if (canceled())
            return fail();
        PageText old;
        if (!readOld(it->id, &old) || !writer.remove(it->id, old))
            return fail();
        ++result->removed;
    }
    if (!exec(m_db, "commit"))
        return fail();
    result->status =
        result->added || result->changed || result->removed ? IndexUpdate::Updated : IndexUpdate::UpToDate;
    return true;
}

bool SearchIndex::search(const QString& typed, QList<SearchHit>* hits, int limit, QString* error,
                         const Canceled& stop)
{
    const CancelScope scope(&m_canceled, stop);
    hits->clear();
    const QStringList typedWords = queryWords(typed);
    if (typedWords.isEmpty())
        return true;
    // Pages are matched and excerpts marked by the words' stems; the find bar gets the page's
    // spelling of the whole typed word where the page has it.
    QStringList words;
    for (const QString& word : typedWords)
        words << wordStem(word);
    if (!open(error))
        return false;
    Statement query(m_db,
                    "select p.path, p.kind, p.section, p.title, p.body, m.rank"
                    " from (select rowid, rank from words where words match ?1 order by rank limit ?2) m"
                    " join pages p on p.id = m.rowid order by m.rank");
    const QString expression = matchExpression(words);
    query.bind(1, expression);
    query.bind(2, qint64(limit));
    while (query.step()) {
        SearchHit hit;
        hit.path = query.text(0);
        hit.kind = PageKind(query.integer(1));
        hit.section = query.text(2);
        hit.title = query.text(3);
        const QString body = query.text(4);
        // A page's body often opens with its title as a heading: the excerpt starts after it.
        const QString excerptFrom =
            !hit.title.isEmpty() && body.startsWith(hit.title) ? body.mid(hit.title.size()).trimmed() : body;
        hit.snippet = snippet(excerptFrom.isEmpty() ? body : excerptFrom, words);
        hit.spellings = spellings(hit.title + QLatin1Char(' ') + body, typedWords, words);
        hit.score = query.real(5);
        hits->append(hit);
    }
    if (query.code() == SQLITE_DONE)
        return true;
    setError(error, msg::withDetails(msg::text(msg::Id::SearchCannotSearch).arg(m_file), dbError(m_db)));
    hits->clear();
    if (isDamage(query.code()) || isDamage(sqlite3_errcode(m_db)))
        discard();
    return false;
}

} // namespace cb::search
