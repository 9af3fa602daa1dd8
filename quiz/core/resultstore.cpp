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
                    (!isLab() || LabQueue::ensureTable(m_connection.database(), &reason));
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

bool ResultsDatabase::queueLabRun(const LabRun& run, QString* error)
{
    if (!isStatisticsOpen() || !m_openError.isEmpty()) {
        setError(error, msg::withDetails(msg::text(msg::Id::LabRunNotKept), m_openError));
        return false;
    }
    QString reason;
    if (!LabQueue::add(m_connection.database(), run, &reason)) {
        setError(error, msg::withDetails(msg::text(msg::Id::LabRunNotKept), reason));
        return false;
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
    if (isLab()) {
        setError(error, msg::text(msg::Id::LabStoreOnServerOnly));
        return false;
    }

    // The run's answers are tied to its Statistics row by that row's rowid, so both go in one
    // transaction: a failure or a crash between them keeps neither.
    const QSqlDatabase db = m_connection.database();
    return inWriteTransaction(db, error, [&](QString* reason) {
        QVariant statisticsRow;
        if (!m_connection.insertRow(QStringLiteral("Statistics"), fields, values, reason, &statisticsRow))
            return false;
        const qint64 runId = statisticsRow.toLongLong();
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

} // namespace cb::quiz
