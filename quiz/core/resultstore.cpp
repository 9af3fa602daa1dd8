#include "resultstore.h"

#include "errortext.h"
#include "messages.h"
#include "question.h"
#include "schema.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace cb::quiz {

ResultsDatabase::ResultsDatabase()
    : m_menu(std::make_unique<db::Dataset>(&m_connection, QStringLiteral("Menu"), schema::menuFields(),
                                           QStringLiteral("CompanyID")))
    , m_labs(std::make_unique<db::Dataset>(&m_connection, QStringLiteral("Labs"), schema::menuFields()))
    , m_statistics(std::make_unique<db::Dataset>(&m_connection, QStringLiteral("Statistics"),
                                                 schema::statisticsFields()))
{}

ResultsDatabase::~ResultsDatabase()
{
    // The tables go before the connection they read through.
    m_statistics.reset();
    m_labs.reset();
    m_menu.reset();
}

bool ResultsDatabase::open(const QString& path, QString* error)
{
    m_statistics->close();
    m_labs->close();
    m_menu->close();
    m_connection.disconnect();
    QString reason;
    const bool ok = m_connection.connect(path, &reason) && m_menu->open(&reason) && m_labs->open(&reason) &&
                    m_statistics->open(&reason) && ensureAnswersTable(&reason) &&
                    (!isLab() || ensureQueueTables(&reason));
    m_forwarder.reset();
    if (ok && isLab())
        m_forwarder = std::make_unique<LabForwarder>(m_lab, path);
    m_openError = ok ? QString() : reason;
    if (!ok && error)
        *error = reason;
    return ok;
}

bool ResultsDatabase::ensureAnswersTable(QString* error)
{
    const QString table = QStringLiteral("Answers");
    if (!m_connection.hasTable(table)) {
        QSqlQuery q(m_connection.database());
        if (!q.exec(schema::answersTableDdl())) {
            setError(error, msg::withDetails(msg::text(msg::Id::QuizAnswersTableNotMade),
                                             sqlErrorText(q.lastError())));
            return false;
        }
    }
    return m_connection.checkTable(table, schema::answersFields(), error);
}

void ResultsDatabase::useLab(const lab::Settings& settings)
{
    m_lab = settings;
}

QString ResultsDatabase::queueTable()
{
    return QStringLiteral("LabQueue");
}

QString ResultsDatabase::queueAnswersTable()
{
    return QStringLiteral("LabQueueAnswers");
}

bool ResultsDatabase::ensureQueueTables(QString* error)
{
    // Results waiting for the lab's server, keyed by the id the server will know them by.
    const QStringList ddl = {
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (\"RunId\" TEXT NOT NULL PRIMARY KEY, "
                       "\"FIO\" VARCHAR(50), \"Prav\" SMALLINT, \"NePrav\" SMALLINT, \"Ocenka\" SMALLINT, "
                       "\"Data\" DATETIME)")
            .arg(db::quoted(queueTable())),
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS %1 (\"RunId\" TEXT NOT NULL, \"Question\" SMALLINT NOT NULL, "
            "\"Choice\" SMALLINT, \"Key\" SMALLINT, PRIMARY KEY (\"RunId\", \"Question\"))")
            .arg(db::quoted(queueAnswersTable()))};
    QSqlQuery q(m_connection.database());
    for (const QString& statement : ddl) {
        if (!q.exec(statement)) {
            setError(error, msg::withDetails(msg::text(msg::Id::QuizQueueNotMade).arg(m_connection.path()),
                                             sqlErrorText(q.lastError())));
            return false;
        }
    }
    return true;
}

namespace {
QString checkAnswers(const QList<GivenAnswer>& answers)
{
    QSet<int> seen;
    for (const GivenAnswer& a : answers) {
        if (a.question < 1 || a.question > kQuestionCount || seen.contains(a.question))
            return msg::text(msg::Id::QuizAnswerOutOfPlace).arg(a.question);
        if (a.choice < 0 || a.choice > 5 || a.key < 0 || a.key > 5)
            return msg::text(msg::Id::QuizAnswerNotChoice).arg(a.question);
        seen.insert(a.question);
    }
    return {};
}

QVariant choiceValue(int choice)
{
    return choice == 0 ? QVariant(QMetaType::fromType<int>()) : QVariant(choice);
}

// Runs work in one transaction on a results database file: committed when work returns true,
// rolled back (with *error set to work's reason or the commit's) otherwise. IMMEDIATE takes the
// write lock at once, so the transaction never has to give up half way for another writer.
bool inWriteTransaction(const QSqlDatabase& db, QString* error, const std::function<bool(QString*)>& work)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        setError(error, sqlErrorMessage(q.lastError()));
        return false;
    }
    QString reason;
    bool ok = work(&reason);
    if (ok && !q.exec(QStringLiteral("COMMIT"))) {
        reason = sqlErrorMessage(q.lastError());
        ok = false;
    }
    if (!ok) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        setError(error, reason);
    }
    return ok;
}

// Adds a run's answers to an answers table with the columns RunId, Question, Choice and Key.
bool insertAnswers(const QSqlDatabase& db, const QString& table, const QVariant& runId,
                   const QList<GivenAnswer>& answers, QString* error)
{
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("insert into %1 (\"RunId\", \"Question\", \"Choice\", \"Key\") "
                                  "values (?, ?, ?, ?)")
                       .arg(db::quoted(table)))) {
        setError(error, sqlErrorMessage(q.lastError()));
        return false;
    }
    for (const GivenAnswer& a : answers) {
        q.bindValue(0, runId);
        q.bindValue(1, a.question);
        q.bindValue(2, choiceValue(a.choice));
        q.bindValue(3, choiceValue(a.key));
        if (!q.exec()) {
            setError(error, sqlErrorMessage(q.lastError()));
            return false;
        }
    }
    return true;
}
} // namespace

bool ResultsDatabase::isStatisticsOpen() const
{
    return m_statistics->isOpen() && m_connection.isConnected();
}

bool ResultsDatabase::store(const ResultRow& row, QString* error)
{
    // An open that failed after Statistics (the table Answers) leaves nowhere to put the answers.
    if (!isStatisticsOpen() || !m_openError.isEmpty()) {
        if (error) {
            *error = msg::text(msg::Id::QuizStatisticsNotOpen);
            if (!m_openError.isEmpty())
                *error += QLatin1Char(' ') + m_openError;
        }
        return false;
    }
    if (!row.date.isValid()) {
        if (error)
            *error = msg::text(msg::Id::QuizDateInvalid);
        return false;
    }
    if (row.correctCount < 0 || row.correctCount > kQuestionCount) {
        if (error)
            *error = msg::text(msg::Id::QuizCountInvalid).arg(row.correctCount).arg(kQuestionCount);
        return false;
    }
    // The database would keep a longer text whole; the column holds 50 characters, as the
    // identity file does when registration writes it.
    QString fio = row.fio.left(kFioLength);
    if (fio.size() == kFioLength && fio.back().isHighSurrogate())
        fio.chop(1);
    const QStringList fields = {schema::statisticsColumnName(schema::StatisticsFio),
                                schema::statisticsColumnName(schema::StatisticsPrav),
                                schema::statisticsColumnName(schema::StatisticsNePrav),
                                schema::statisticsColumnName(schema::StatisticsOcenka),
                                schema::statisticsColumnName(schema::StatisticsData)};
    const QVariantList values = {fio, row.correctCount, kQuestionCount - row.correctCount, row.grade,
                                 row.date.toString(Qt::ISODate)};
    const QString badAnswers = checkAnswers(row.answers);
    if (!badAnswers.isEmpty()) {
        setError(error, badAnswers);
        return false;
    }
    m_notice.clear();
    if (isLab()) {
        // Queued first, so that nothing is lost whatever happens to the sending.
        const QString runId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        if (!queueRow(runId, fields, values, row.answers, error))
            return false;
        QString reason;
        m_forwarder->forwardQueued(nullptr, &reason);
        if (m_forwarder->isQueued(runId))
            m_notice = msg::text(msg::Id::QuizQueuedNotice) +
                       (reason.isEmpty() ? QString() : QStringLiteral("\n\n") + reason);
        return true;
    }

    // The run's answers are tied to its Statistics row by that row's rowid, so both go in one
    // transaction: a failure or a crash between them keeps neither.
    const QSqlDatabase db = m_connection.database();
    return inWriteTransaction(db, error, [&](QString* reason) {
        if (!m_connection.insertRow(QStringLiteral("Statistics"), fields, values, reason))
            return false;
        qint64 runId;
        {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("select last_insert_rowid()")) || !q.next()) {
                setError(reason, sqlErrorMessage(q.lastError()));
                return false;
            }
            runId = q.value(0).toLongLong();
        }
        if (m_afterStatistics)
            m_afterStatistics();
        // Answers left by a deleted run whose rowid has just been given again are not this run's.
        QSqlQuery q(db);
        q.prepare(QStringLiteral("delete from \"Answers\" where \"RunId\" = ?"));
        q.addBindValue(runId);
        if (!q.exec()) {
            setError(reason, sqlErrorMessage(q.lastError()));
            return false;
        }
        return insertAnswers(db, QStringLiteral("Answers"), runId, row.answers, reason);
    });
}

bool ResultsDatabase::queueRow(const QString& runId, const QStringList& fields, const QVariantList& values,
                               const QList<GivenAnswer>& answers, QString* error)
{
    const QSqlDatabase db = m_connection.database();
    return inWriteTransaction(db, error, [&](QString* reason) {
        return m_connection.insertRow(queueTable(), QStringList{QStringLiteral("RunId")} + fields,
                                      QVariantList{runId} + values, reason) &&
               insertAnswers(db, queueAnswersTable(), runId, answers, reason);
    });
}

// ---------------------------------------------------------------------------------------------

LabForwarder::LabForwarder(lab::Settings settings, QString localPath)
    : m_settings(std::move(settings))
    , m_localPath(std::move(localPath))
{}

bool LabForwarder::connectLocal(QString* error)
{
    return m_local.connect(m_localPath, error);
}

bool LabForwarder::connectServer(QString* error)
{
    if (!m_settings.usableFor(lab::Role::Store, error))
        return false;
    db::ServerLogin login{m_settings.host, m_settings.port, m_settings.database, m_settings.storeRole,
                          m_settings.storePassword};
    return m_server.connectServer(login, error);
}

int LabForwarder::queuedCount()
{
    if (!connectLocal(nullptr))
        return -1;
    QSqlQuery q(m_local.database());
    if (!q.exec(QStringLiteral("select count(*) from %1").arg(db::quoted(ResultsDatabase::queueTable()))) ||
        !q.next())
        return -1;
    return q.value(0).toInt();
}

bool LabForwarder::isQueued(const QString& runId)
{
    if (!connectLocal(nullptr))
        return true;
    QSqlQuery q(m_local.database());
    q.prepare(QStringLiteral("select 1 from %1 where \"RunId\" = ?")
                  .arg(db::quoted(ResultsDatabase::queueTable())));
    q.addBindValue(runId);
    return !q.exec() || q.next();
}

bool LabForwarder::forwardQueued(int* forwarded, QString* error)
{
    if (forwarded)
        *forwarded = 0;
    if (!connectLocal(error))
        return false;
    QStringList runIds;
    {
        QSqlQuery q(m_local.database());
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("select \"RunId\" from %1 order by rowid")
                        .arg(db::quoted(ResultsDatabase::queueTable())))) {
            setError(error, sqlErrorMessage(q.lastError()));
            return false;
        }
        while (q.next())
            runIds << q.value(0).toString();
    }
    if (runIds.isEmpty())
        return true;
    if (!connectServer(error))
        return false;
    bool all = true;
    for (const QString& runId : runIds) {
        QString reason;
        if (!sendOne(runId, &reason)) {
            // The connection may have been cut since it was made (the server restarted): one
            // fresh try. A server that answers again but refuses the result keeps it queued and
            // goes on with the others; one that does not answer ends the sending.
            m_server.disconnect();
            if (!connectServer(error))
                return false;
            if (!sendOne(runId, &reason)) {
                m_server.disconnect();
                if (all)
                    setError(error, reason);
                all = false;
                continue;
            }
        }
        if (forwarded)
            ++*forwarded;
    }
    return all;
}

bool LabForwarder::sendOne(const QString& runId, QString* error)
{
    const QSqlDatabase local = m_local.database();
    QSqlQuery row(local);
    row.prepare(QStringLiteral(
                    "select \"FIO\", \"Prav\", \"NePrav\", \"Ocenka\", \"Data\" from %1 where \"RunId\" = ?")
                    .arg(db::quoted(ResultsDatabase::queueTable())));
    row.addBindValue(runId);
    if (!row.exec()) {
        setError(error, sqlErrorMessage(row.lastError()));
        return false;
    }
    if (!row.next())
        return true; // another program sent it meanwhile
    QVariantList values;
    for (int i = 0; i < 4; ++i)
        values << row.value(i);
    const QDate date = QDate::fromString(row.value(4).toString(), Qt::ISODate);
    values << (date.isValid() ? QVariant(date) : row.value(4));
    values << runId;
    row.finish();

    QList<QVariantList> answers;
    {
        QSqlQuery q(local);
        q.prepare(QStringLiteral("select \"Question\", \"Choice\", \"Key\" from %1 where \"RunId\" = ? "
                                 "order by \"Question\"")
                      .arg(db::quoted(ResultsDatabase::queueAnswersTable())));
        q.addBindValue(runId);
        if (!q.exec()) {
            setError(error, sqlErrorMessage(q.lastError()));
            return false;
        }
        while (q.next())
            answers.append({q.value(0), q.value(1), q.value(2)});
    }

    QSqlDatabase server = m_server.database();
    const db::ServerLogin& login = m_server.serverLogin();
    const auto fail = [&](const QSqlError& failure) {
        if (server.isOpen())
            server.rollback();
        setError(error, db::serverErrorText(failure, login));
        return false;
    };
    if (!server.transaction())
        return fail(server.lastError());
    // The storing role may only add rows. ON CONFLICT naming its column would need the right to
    // read that column; without a target it needs none, and the only key a row can clash on is
    // RunId (the server makes "id" itself).
    QSqlQuery q(server);
    QStringList names;
    for (int field : {schema::StatisticsFio, schema::StatisticsPrav, schema::StatisticsNePrav,
                      schema::StatisticsOcenka, schema::StatisticsData})
        names << db::quoted(schema::statisticsColumnName(field));
    names << QStringLiteral("\"RunId\"");
    if (!q.prepare(QStringLiteral("insert into \"Statistics\" (%1) values (?, ?, ?, ?, ?, ?) "
                                  "on conflict do nothing")
                       .arg(names.join(QStringLiteral(", ")))))
        return fail(q.lastError());
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        return fail(q.lastError());
    if (!answers.isEmpty()) {
        QStringList rows;
        for (int i = 0; i < answers.size(); ++i)
            rows << QStringLiteral("(?, ?, ?, ?)");
        QSqlQuery a(server);
        if (!a.prepare(
                QStringLiteral("insert into \"Answers\" (\"RunId\", \"Question\", \"Choice\", \"Key\") "
                               "values %1 on conflict do nothing")
                    .arg(rows.join(QStringLiteral(", ")))))
            return fail(a.lastError());
        for (const QVariantList& answer : answers) {
            a.addBindValue(runId);
            for (const QVariant& v : answer)
                a.addBindValue(v);
        }
        if (!a.exec())
            return fail(a.lastError());
    }
    if (!server.commit())
        return fail(server.lastError());

    // Committed on the server: only now does the result leave the queue.
    // Left queued, whole, when this fails: sent again, the server keeps it once.
    inWriteTransaction(local, nullptr, [&](QString*) {
        QSqlQuery done(local);
        for (const QString& table : {ResultsDatabase::queueAnswersTable(), ResultsDatabase::queueTable()}) {
            done.prepare(QStringLiteral("delete from %1 where \"RunId\" = ?").arg(db::quoted(table)));
            done.addBindValue(runId);
            if (!done.exec())
                return false;
        }
        return true;
    });
    return true;
}

} // namespace cb::quiz
