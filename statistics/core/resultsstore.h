#pragma once

#include "database.h"
#include "questionanalysis.h"
#include "schema.h"
#include "statisticsquery.h"

#include <QString>
#include <QVariant>
#include <QVector>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace cb {

// Where results are read: a results file (Data/Base.mdb), or a lab's results server as a login.
struct ResultsPlace
{
    QString file;
    std::optional<db::ServerLogin> server; // read instead of the file while set

    bool operator==(const ResultsPlace& other) const;
    bool operator!=(const ResultsPlace& other) const { return !(*this == other); }
};

// One row of Statistics as the grid shows it.
struct ResultsRow
{
    std::array<QVariant, schema::statisticsColumnCount> values;
    bool late = false; // a lab's run submitted after its time (the server's column Late)
};

// Where a reading of pages stands: the rows read so far and the last of them, by its row key and
// its value in the sort column. The next page starts after that row.
struct PagePosition
{
    qint64 rowsRead = 0;
    qint64 lastKey = 0;
    QVariant lastValue;
};

struct ResultsPage
{
    QVector<ResultsRow> rows;
    PagePosition next;  // where the page after this one starts
    bool atEnd = false; // no row follows
};

// The rows of Statistics as the export writes them, one at a time, keeping no more than the
// current row; the count and the rows are read in one read-only transaction, which sees one state
// of the table.
class RowReader
{
public:
    enum class Step { Row, Done, Failed };
    enum class ValueType { Null, Integer, Real, Text };

    virtual ~RowReader() = default;
    // Rows selected when the reading began.
    virtual qint64 count() const = 0;
    virtual Step step(QString* error) = 0;
    // The fields of the current row (Data as its stored text).
    virtual ValueType type(int col) const = 0;
    virtual qint64 integer(int col) const = 0;
    virtual double real(int col) const = 0;
    // The field as UTF-8 text, NUL-terminated; valid until the next step.
    virtual const char* text(int col, int* bytes) = 0;
};

// Why a store's call failed, beyond its message.
enum class StoreFailure {
    None,
    Failed,          // the message says why
    PasswordRefused, // the server refused the login's password: ask for it again
    Stopped,         // the stop test ended the call; no message
};

// The results as the statistics read them: the grid's pages, the grade counts, the question
// analysis and the rows of an export, from a results file or from a lab's server. Each store owns
// its connection; make and use it on one thread. Every call that fails sets *error to a sentence
// for the teacher that names the file or the server, and lastFailure() to its kind.
class ResultsStore
{
public:
    virtual ~ResultsStore() = default;

    // Asked now and then while a call waits or reads: true ends the call soon (StoreFailure::Stopped).
    virtual void setStop(std::function<bool()> stop) = 0;
    // Connects (again, if it was connected) and checks the table; the rows there now are the ones
    // coveredRows() takes from then on.
    virtual bool open(QString* error) = 0;
    // The rows there at the last open(), narrowed by the filter.
    virtual RunSelection coveredRows(const StatisticsFilter& filter) const = 0;
    // The page of up to limit rows after position, in the order given.
    virtual bool readPage(const RunSelection& rows, const StatisticsOrder& order,
                          const PagePosition& position, int limit, ResultsPage* page, QString* error) = 0;
    virtual bool countGrades(const RunSelection& rows, GradeCounts* counts, QString* error) = 0;
    // See analyseQuestions in questionanalysis.h.
    virtual bool analyse(const RunSelection& rows, QuestionAnalysis* analysis, QString* error) = 0;
    // Starts reading the rows selected in the order given (the stored order without one); none on
    // failure.
    virtual std::unique_ptr<RowReader>
    readRows(const RunSelection& rows, const std::optional<StatisticsOrder>& order, QString* error) = 0;

    StoreFailure lastFailure() const { return m_failure; }

protected:
    bool failed(StoreFailure failure, const QString& message, QString* error);
    StoreFailure m_failure = StoreFailure::None;
};

// The store for the place: the file's or the server's.
std::unique_ptr<ResultsStore> makeResultsStore(const ResultsPlace& place);

// Analyses the runs the selection takes from Statistics and their rows in Answers, read in one
// transaction: a Base.mdb file, or a lab's results server, where Answers ties to Statistics by
// RunId, with the same figures. False with *error set when the results cannot be read or have no
// table Answers. stop, when given, is asked now and then from the thread that analyses; once it
// says stop, the analysis ends soon, false and with *error left as it was.
bool analyseQuestions(const ResultsPlace& place, const RunSelection& selection, QuestionAnalysis* out,
                      QString* error = nullptr, const std::function<bool()>& stop = {});

// What a window says while it waits for the place to answer.
QString waitingText(const ResultsPlace& place);

} // namespace cb
