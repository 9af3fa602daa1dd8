/*
 * Keeps answered runs in a local SQLite table until the lab server has them. LabQueue::add makes
 * sure the table exists and inserts one row per run with an empty Secret and the time it was
 * queued. LabForwarder opens the local database on every call and sends the rows that are not set
 * aside, oldest first, through one store-role lab::Client. A row is deleted once the server stores
 * it or reports it already stored. A refusal adds one try and may set the row aside. Any other
 * failure ends the pass, and the grades and refusals of the last pass are kept for callers.
 */
#include "labqueue.h"

#include "errortext.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

namespace cb::quiz {

namespace {
// The empty check matters because splitting empty text yields one empty part, which would read as
// choice 0; "1,2,1" gives [1,2,1], and a part that is not a number reads as 0.
QList<int> choicesFrom(const QString& text)
{
    QList<int> choices;
    if (text.isEmpty())
        return choices;
    for (const QString& part : text.split(QLatin1Char(',')))
        choices << part.toInt();
    return choices;
}
} // namespace

QString LabQueue::table()
{
    return QStringLiteral("LabRuns");
}

bool LabQueue::ensureTable(const QSqlDatabase& database, QString* error)
{
    QSqlQuery q(database);
    // Secret: only in rows an earlier version queued (new rows keep it empty, and Tag instead).
    if (!q.exec(
            QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (\"RunId\" TEXT NOT NULL PRIMARY KEY, "
                           "\"Secret\" TEXT NOT NULL DEFAULT '', \"Choices\" TEXT NOT NULL, "
                           "\"Tries\" INTEGER NOT NULL DEFAULT 0, \"SetAside\" INTEGER NOT NULL DEFAULT 0, "
                           "\"LastError\" TEXT, \"Queued\" TEXT, \"Tag\" TEXT)")
                .arg(db::quoted(table())))) {
        setError(error, sqlErrorText(q.lastError()));
        return false;
    }
    if (!q.exec(
            QStringLiteral("select count(*) from pragma_table_info('%1') where name = 'Tag'").arg(table())) ||
        !q.next()) {
        setError(error, sqlErrorText(q.lastError()));
        return false;
    }
    if (q.value(0).toInt() == 0 &&
        !q.exec(QStringLiteral("alter table %1 add column \"Tag\" TEXT").arg(db::quoted(table())))) {
        setError(error, sqlErrorText(q.lastError()));
        return false;
    }
    return true;
}

// RunId is the primary key, so adding the same run a second time fails and returns false with the
// SQL error.
bool LabQueue::add(const QSqlDatabase& database, const LabRun& run, QString* error)
{
    if (!ensureTable(database, error))
        return false;
    QSqlQuery q(database);
    q.prepare(QStringLiteral("insert into %1 (\"RunId\", \"Secret\", \"Choices\", \"Tag\", \"Queued\") "
                             "values (?, '', ?, ?, ?)")
                  .arg(db::quoted(table())));
    q.addBindValue(run.runId);
    q.addBindValue(lab::choicesText(run.choices));
    q.addBindValue(run.tag);
    q.addBindValue(QDateTime::currentDateTime().toString(Qt::ISODate));
    if (!q.exec()) {
        setError(error, sqlErrorText(q.lastError()));
        return false;
    }
    return true;
}

LabForwarder::LabForwarder(lab::Settings settings, QString localPath)
    : m_settings(std::move(settings))
    , m_localPath(std::move(localPath))
{}

bool LabForwarder::connectLocal(QString* error)
{
    return m_local.connect(m_localPath, error) && LabQueue::ensureTable(m_local.database(), error);
}

// Returns -1 when the database cannot be opened or the query fails, which keeps it apart from a
// real count of 0.
int LabForwarder::count(const QString& where)
{
    if (!connectLocal(nullptr))
        return -1;
    QSqlQuery q(m_local.database());
    if (!q.exec(
            QStringLiteral("select count(*) from %1 where %2").arg(db::quoted(LabQueue::table()), where)) ||
        !q.next())
        return -1;
    return q.value(0).toInt();
}

int LabForwarder::queuedCount()
{
    return count(QStringLiteral("\"SetAside\" = 0"));
}

int LabForwarder::setAsideCount()
{
    return count(QStringLiteral("\"SetAside\" <> 0"));
}

// When the database cannot be opened or the query fails, the run is reported as still queued.
bool LabForwarder::isQueued(const QString& runId)
{
    if (!connectLocal(nullptr))
        return true;
    QSqlQuery q(m_local.database());
    q.prepare(QStringLiteral("select 1 from %1 where \"RunId\" = ? and \"SetAside\" = 0")
                  .arg(db::quoted(LabQueue::table())));
    q.addBindValue(runId);
    return !q.exec() || q.next();
}

void LabForwarder::remove(const QString& runId)
{
    // Left queued when this fails: sent again, the server answers that it has it, and it goes then.
    QSqlQuery q(m_local.database());
    q.prepare(QStringLiteral("delete from %1 where \"RunId\" = ?").arg(db::quoted(LabQueue::table())));
    q.addBindValue(runId);
    q.exec();
}

void LabForwarder::countRefusal(const QString& runId, const QString& reason)
{
    QSqlQuery q(m_local.database());
    // SetAside is compared with Tries + 1 because the SET expressions read the old Tries, so the
    // row is set aside on the refusal that brings Tries up to kLabRunTries.
    q.prepare(QStringLiteral("update %1 set \"Tries\" = \"Tries\" + 1, \"LastError\" = ?, "
                             "\"SetAside\" = (\"Tries\" + 1 >= ?) where \"RunId\" = ?")
                  .arg(db::quoted(LabQueue::table())));
    q.addBindValue(reason);
    q.addBindValue(kLabRunTries);
    q.addBindValue(runId);
    q.exec();
}

bool LabForwarder::forwardQueued(int* forwarded, QString* error)
{
    // Grades and refusals describe only this pass, so earlier results are cleared before anything
    // can fail.
    m_grades.clear();
    m_refused.clear();
    if (forwarded)
        *forwarded = 0;
    if (!connectLocal(error))
        return false;
    QList<LabRun> runs;
    {
        QSqlQuery q(m_local.database());
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("select \"RunId\", \"Choices\", \"Tag\", \"Secret\" from %1 "
                                   "where \"SetAside\" = 0 order by rowid")
                        .arg(db::quoted(LabQueue::table())))) {
            setError(error, sqlErrorText(q.lastError()));
            return false;
        }
        while (q.next())
            runs.append({q.value(0).toString(), choicesFrom(q.value(1).toString()), q.value(2).toString(),
                         q.value(3).toString()});
    }
    // An empty queue succeeds before the settings are checked, so a PC with nothing queued needs
    // no usable store login.
    if (runs.isEmpty())
        return true;
    if (!m_settings.usableFor(lab::Role::Store, error))
        return false;
    lab::Client server(db::ServerLogin{m_settings.host, m_settings.port, m_settings.database,
                                       m_settings.storeRole, m_settings.storePassword});
    // The stop test and patience also bound each single call, so a frozen server cannot hold the
    // pass past them.
    server.setStop(m_stop);
    server.setPatience(m_patienceMs);
    bool all = true;
    for (const LabRun& run : runs) {
        // A stop between runs returns false without an error text and leaves the remaining rows
        // queued.
        if (m_stop && m_stop())
            return false;
        // A row an earlier version queued holds the secret: its tag is made from it here.
        const QString tag = run.tag.isEmpty() ? lab::runTag(run.runId, run.secret, run.choices) : run.tag;
        lab::RunGrade grade;
        lab::CallError failure;
        if (server.submitRun(run.runId, run.choices, tag, &failure)) {
            // Stored: the grade is asked in a call of its own, and a failure to get it loses nothing.
            if (server.runGrade(run.runId, tag, &grade))
                m_grades.insert(run.runId, grade);
            remove(run.runId);
            if (forwarded)
                ++*forwarded;
            continue;
        }
        switch (failure.outcome) {
        case lab::Outcome::AlreadySubmitted:
            // Stored by an earlier send whose answer never came back, or by another program (any
            // holder of the queued row may send it, but only as it was answered).
            if (server.runGrade(run.runId, tag, &grade))
                m_grades.insert(run.runId, grade);
            remove(run.runId);
            continue;
        case lab::Outcome::Refused:
            countRefusal(run.runId, failure.message);
            m_refused.insert(run.runId, failure.message);
            // *error keeps the first refusal's message, while the loop still sends the runs after
            // it.
            if (all)
                setError(error, failure.message);
            all = false;
            continue;
        // Returning here leaves this run and all later ones queued for the next pass.
        default:
            // Unreachable, or the login refused: nothing else will go either.
            setError(error, failure.message);
            return false;
        }
    }
    return all;
}

} // namespace cb::quiz
