#include "resultstore.h"

#include "question.h"
#include "schema.h"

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
                    m_statistics->open(&reason);
    m_openError = ok ? QString() : reason;
    if (!ok && error)
        *error = reason;
    return ok;
}

bool ResultsDatabase::isStatisticsOpen() const
{
    return m_statistics->isOpen() && m_connection.isConnected();
}

bool ResultsDatabase::store(const ResultRow& row, QString* error)
{
    if (!isStatisticsOpen()) {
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
    return m_connection.insertRow(QStringLiteral("Statistics"), fields, values, error);
}

} // namespace cb::quiz
