#pragma once

#include "database.h"
#include "resultsfile.h"

#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>

namespace cb {

// One read of the statistics, with its ? values bound, on either kind of results database: on a
// file through the file's own connection (see resultsfile.h: lower() and translate() there fold as
// a server does), on a server through the Qt connection. Rows are read forward only; the values
// come as QSqlQuery gives them (whole numbers as qlonglong, reals as double, text as QString, NULL
// as a null QVariant).
class ResultsQuery
{
public:
    // file: the results file's own connection, open already, when the caller keeps one; without
    // it a file's reads open one of their own for as long as this lives.
    explicit ResultsQuery(const db::Connection& connection, const ResultsFile* file = nullptr);
    ResultsQuery(const ResultsQuery&) = delete;
    ResultsQuery& operator=(const ResultsQuery&) = delete;

    bool exec(const QString& sql, const QVariantList& values = {});
    // The next row; false at the end or on a failure (see failed()).
    bool next();
    QVariant value(int column) const;
    // Whether the last exec() or next() failed.
    bool failed() const { return m_failed; }
    // The failure in the words of the database's kind: statementError() on a server, the file's
    // own text on a file.
    QString errorText() const;
    // Done with the statement: it holds no read from now on.
    void finish();

private:
    const db::Connection& m_connection;
    const ResultsFile* m_file;
    std::unique_ptr<ResultsFile> m_ownFile;
    std::unique_ptr<FileStatement> m_statement;
    QSqlQuery m_query;
    QString m_fileError;
    bool m_failed = false;
};

} // namespace cb
