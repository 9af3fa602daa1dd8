#include "resultstore.h"

#include "errortext.h"
#include "question.h"
#include "schema.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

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
                    m_statistics->open(&reason) && ensureAnswersTable(&reason);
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
            setError(
                error,
                QStringLiteral("The table 'Answers' cannot be made: %1").arg(sqlErrorText(q.lastError())));
            return false;
        }
    }
    return m_connection.checkTable(table, schema::answersFields(), error);
}

namespace {
QString checkAnswers(const QList<GivenAnswer>& answers)
{
    QSet<int> seen;
    for (const GivenAnswer& a : answers) {
        if (a.question < 1 || a.question > kQuestionCount || seen.contains(a.question))
            return QStringLiteral(
                       "The result cannot be stored: question %1 is out of place among its answers.")
                .arg(a.question);
        if (a.choice < 0 || a.choice > 5 || a.key < 0 || a.key > 5)
            return QStringLiteral("The result cannot be stored: the answer to question %1 is not a choice.")
                .arg(a.question);
        seen.insert(a.question);
    }
    return {};
}

QVariant choiceValue(int choice)
{
    return choice == 0 ? QVariant(QMetaType::fromType<int>()) : QVariant(choice);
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
            *error = QStringLiteral("The result cannot be stored: the table 'Statistics' is not open.");
            if (!m_openError.isEmpty())
                *error += QLatin1Char(' ') + m_openError;
        }
        return false;
    }
    if (!row.date.isValid()) {
        if (error)
            *error = QStringLiteral("The result cannot be stored: the date is not valid.");
        return false;
    }
    if (row.correctCount < 0 || row.correctCount > kQuestionCount) {
        if (error)
            *error = QStringLiteral("The result cannot be stored: %1 correct answers out of %2 questions.")
                         .arg(row.correctCount)
                         .arg(kQuestionCount);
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

    // The run's answers are tied to its Statistics row by that row's rowid, so both go in one
    // transaction: a failure or a crash between them keeps neither. IMMEDIATE takes the write lock
    // at once, so the transaction never has to give up half way for another writer.
    const QSqlDatabase db = m_connection.database();
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        setError(error, sqlErrorText(q.lastError()));
        return false;
    }
    const auto fail = [&](const QString& text) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        setError(error, text);
        return false;
    };
    QString reason;
    if (!m_connection.insertRow(QStringLiteral("Statistics"), fields, values, &reason))
        return fail(reason);
    if (!q.exec(QStringLiteral("select last_insert_rowid()")) || !q.next())
        return fail(sqlErrorText(q.lastError()));
    const qint64 runId = q.value(0).toLongLong();
    q.finish();
    if (m_afterStatistics)
        m_afterStatistics();
    // Answers left by a deleted run whose rowid has just been given again are not this run's.
    q.prepare(QStringLiteral("delete from \"Answers\" where \"RunId\" = ?"));
    q.addBindValue(runId);
    if (!q.exec())
        return fail(sqlErrorText(q.lastError()));
    if (!q.prepare(QStringLiteral("insert into \"Answers\" (\"RunId\", \"Question\", \"Choice\", \"Key\") "
                                  "values (?, ?, ?, ?)")))
        return fail(sqlErrorText(q.lastError()));
    for (const GivenAnswer& a : row.answers) {
        q.bindValue(0, runId);
        q.bindValue(1, a.question);
        q.bindValue(2, choiceValue(a.choice));
        q.bindValue(3, choiceValue(a.key));
        if (!q.exec())
            return fail(sqlErrorText(q.lastError()));
    }
    q.finish();
    if (!q.exec(QStringLiteral("COMMIT")))
        return fail(sqlErrorText(q.lastError()));
    return true;
}

} // namespace cb::quiz
