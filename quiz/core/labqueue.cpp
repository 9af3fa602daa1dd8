#include "labqueue.h"

#include "errortext.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

namespace cb::quiz {

namespace {
QString choicesText(const QList<int>& choices)
{
    QStringList parts;
    for (int c : choices)
        parts << QString::number(c >= 1 && c <= 5 ? c : 0);
    return parts.join(QLatin1Char(','));
}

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
    if (!q.exec(
            QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (\"RunId\" TEXT NOT NULL PRIMARY KEY, "
                           "\"Secret\" TEXT NOT NULL, \"Choices\" TEXT NOT NULL, "
                           "\"Tries\" INTEGER NOT NULL DEFAULT 0, \"SetAside\" INTEGER NOT NULL DEFAULT 0, "
                           "\"LastError\" TEXT, \"Queued\" TEXT)")
                .arg(db::quoted(table())))) {
        setError(error, sqlErrorText(q.lastError()));
        return false;
    }
    return true;
}

bool LabQueue::add(const QSqlDatabase& database, const LabRun& run, QString* error)
{
    if (!ensureTable(database, error))
        return false;
    QSqlQuery q(database);
    q.prepare(
        QStringLiteral("insert into %1 (\"RunId\", \"Secret\", \"Choices\", \"Queued\") values (?, ?, ?, ?)")
            .arg(db::quoted(table())));
    q.addBindValue(run.runId);
    q.addBindValue(run.secret);
    q.addBindValue(choicesText(run.choices));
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
        if (!q.exec(QStringLiteral("select \"RunId\", \"Secret\", \"Choices\" from %1 where \"SetAside\" = 0 "
                                   "order by rowid")
                        .arg(db::quoted(LabQueue::table())))) {
            setError(error, sqlErrorText(q.lastError()));
            return false;
        }
        while (q.next())
            runs.append({q.value(0).toString(), q.value(1).toString(), choicesFrom(q.value(2).toString())});
    }
    if (runs.isEmpty())
        return true;
    if (!m_settings.usableFor(lab::Role::Store, error))
        return false;
    lab::Client server(db::ServerLogin{m_settings.host, m_settings.port, m_settings.database,
                                       m_settings.storeRole, m_settings.storePassword});
    server.setStop(m_stop);
    bool all = true;
    for (const LabRun& run : runs) {
        if (m_stop && m_stop())
            return false;
        lab::RunGrade grade;
        lab::CallError failure;
        if (server.submitRun(run.runId, run.secret, run.choices, &grade, &failure)) {
            m_grades.insert(run.runId, grade);
            remove(run.runId);
            if (forwarded)
                ++*forwarded;
            continue;
        }
        switch (failure.outcome) {
        case lab::Outcome::AlreadySubmitted:
            // Stored by an earlier send whose answer never came back, or by another program.
            remove(run.runId);
            continue;
        case lab::Outcome::Refused:
            countRefusal(run.runId, failure.message);
            m_refused.insert(run.runId, failure.message);
            if (all)
                setError(error, failure.message);
            all = false;
            continue;
        default:
            // Unreachable, or the login refused: nothing else will go either.
            setError(error, failure.message);
            return false;
        }
    }
    return all;
}

} // namespace cb::quiz
