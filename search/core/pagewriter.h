#pragma once

#include "folding.h"
#include "pagetext.h"
#include "searchindex.h"
#include "sqlitestatement.h"

namespace cb::search {

// What tells a changed page file from the indexed one.
struct FileStamp
{
    bool exists = false;
    qint64 mtime = 0;
    qint64 size = 0;
};

// The file's modification time and size, as the index compares them.
FileStamp stampOf(const QString& path);

// The page's text as indexed: its title, or its file name when it has none.
bool readPage(const QString& path, PageText* text, QString* error);

// Writes pages and their words; one object per transaction.
class PageWriter
{
public:
    explicit PageWriter(sqlite3* db)
        : m_insertPage(db, "insert into pages(path, kind, section, title, mtime, size, body)"
                           " values(?1, ?2, ?3, ?4, ?5, ?6, ?7)")
        , m_updatePage(db, "update pages set kind = ?2, section = ?3, title = ?4, mtime = ?5, size = ?6,"
                           " body = ?7 where id = ?1")
        , m_deletePage(db, "delete from pages where id = ?1")
        , m_insertWords(db, "insert into words(rowid, title, body) values(?1, ?2, ?3)")
        , m_deleteWords(db, "insert into words(words, rowid, title, body) values('delete', ?1, ?2, ?3)")
        , m_db(db)
    {}

    bool prepared() const
    {
        return m_insertPage.ok() && m_updatePage.ok() && m_deletePage.ok() && m_insertWords.ok() &&
               m_deleteWords.ok();
    }
    int code() const { return sqlite3_errcode(m_db); }

    bool add(const PageSource& page, const FileStamp& stamp, const PageText& text)
    {
        m_insertPage.bind(1, page.path);
        bindPage(m_insertPage, page, stamp, text);
        if (!m_insertPage.run())
            return false;
        return addWords(sqlite3_last_insert_rowid(m_db), text);
    }

    bool replace(qint64 id, const PageText& old, const PageSource& page, const FileStamp& stamp,
                 const PageText& text)
    {
        if (!dropWords(id, old))
            return false;
        m_updatePage.bind(1, id);
        bindPage(m_updatePage, page, stamp, text);
        return m_updatePage.run() && addWords(id, text);
    }

    bool remove(qint64 id, const PageText& old)
    {
        if (!dropWords(id, old))
            return false;
        m_deletePage.bind(1, id);
        return m_deletePage.run();
    }

private:
    // Binds what is stored of a page, ?2 to ?7, as both the insert and the update take it.
    static void bindPage(Statement& statement, const PageSource& page, const FileStamp& stamp,
                         const PageText& text)
    {
        statement.bind(2, qint64(page.kind));
        statement.bind(3, page.section);
        statement.bind(4, text.title);
        statement.bind(5, stamp.mtime);
        statement.bind(6, stamp.size);
        statement.bind(7, text.body);
    }
    bool addWords(qint64 id, const PageText& text) { return runWithWords(m_insertWords, id, text); }
    // The words table keeps no text: taking a row out needs the very words that went in.
    bool dropWords(qint64 id, const PageText& old) { return runWithWords(m_deleteWords, id, old); }
    // Runs statement with the page's id and its folded title and body.
    static bool runWithWords(Statement& statement, qint64 id, const PageText& text)
    {
        statement.bind(1, id);
        statement.bind(2, fold(text.title));
        statement.bind(3, fold(text.body));
        return statement.run();
    }

    Statement m_insertPage;
    Statement m_updatePage;
    Statement m_deletePage;
    Statement m_insertWords;
    Statement m_deleteWords;
    sqlite3* m_db;
};

} // namespace cb::search
