#include "statisticsexport.h"

#include "database.h"
#include "errortext.h"
#include "messages.h"
#include "questionanalysismodel.h"
#include "schema.h"
#include "serverdeadline.h"
#include "sqlitelink.h"
#include "wholefile.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <libpq-fe.h>
#include <sqlite3.h>
#include <xlsxwriter.h>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace cb {

namespace {

constexpr const char* kFontName = "Arial cur";
constexpr double kFontSize = 10;
// Excel's built-in number formats that follow the system's short date (and time) format.
constexpr uint8_t kShortDateFormat = 14;
constexpr uint8_t kShortDateTimeFormat = 22;
constexpr double kMaxColumnWidth = 255;
constexpr int kProgressEvery = 8192;

enum class ColumnKind { Text, Number, Date };
constexpr ColumnKind columnKind(int col)
{
    switch (schema::statisticsColumns[col].kind) {
    case db::FieldKind::Integer:
    case db::FieldKind::Boolean:
        return ColumnKind::Number;
    case db::FieldKind::DateTime:
        return ColumnKind::Date;
    case db::FieldKind::Text:
        break;
    }
    return ColumnKind::Text;
}

// Characters in the longest line of a UTF-8 text.
int longestLine(const unsigned char* text, int bytes)
{
    int longest = 0;
    int current = 0;
    for (int i = 0; i < bytes; ++i) {
        const unsigned char c = text[i];
        if (c == '\n' || c == '\r') {
            longest = std::max(longest, current);
            current = 0;
        } else if ((c & 0xC0) != 0x80) {
            ++current;
        }
    }
    return std::max(longest, current);
}

bool digits(const unsigned char* p, int count, int* value)
{
    int v = 0;
    for (int i = 0; i < count; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return false;
        v = v * 10 + (p[i] - '0');
    }
    *value = v;
    return true;
}

// Reads "yyyy-MM-dd", optionally followed by "T" or a blank and "HH:mm" or "HH:mm:ss" (with or
// without fractions of a second). Dates the spreadsheet cannot hold (before 1900) are refused.
bool parseDate(const unsigned char* p, int bytes, lxw_datetime* out, bool* hasTime)
{
    lxw_datetime dt{};
    int year = 0, month = 0, day = 0;
    if (bytes < 10 || !digits(p, 4, &year) || p[4] != '-' || !digits(p + 5, 2, &month) || p[7] != '-' ||
        !digits(p + 8, 2, &day))
        return false;
    if (year < 1900 || !QDate::isValid(year, month, day))
        return false;
    dt.year = year;
    dt.month = month;
    dt.day = day;
    *hasTime = false;
    if (bytes > 10) {
        int hour = 0, minute = 0, second = 0;
        if ((p[10] != 'T' && p[10] != ' ') || bytes < 16 || !digits(p + 11, 2, &hour) || p[13] != ':' ||
            !digits(p + 14, 2, &minute) || hour > 23 || minute > 59)
            return false;
        double seconds = 0;
        if (bytes > 16) {
            if (bytes < 19 || p[16] != ':' || !digits(p + 17, 2, &second) || second > 59)
                return false;
            seconds = second;
            if (bytes > 19) {
                if (p[19] != '.' || bytes == 20)
                    return false;
                int fraction = 0;
                const int n = std::min(bytes - 20, 6);
                if (!digits(p + 20, n, &fraction) || n != bytes - 20)
                    return false;
                double scale = 1;
                for (int i = 0; i < n; ++i)
                    scale *= 10;
                seconds += fraction / scale;
            }
        }
        dt.hour = hour;
        dt.min = minute;
        dt.sec = seconds;
        *hasTime = hour != 0 || minute != 0 || seconds != 0;
    }
    *out = dt;
    return true;
}

int digitCount(qint64 value)
{
    int count = value < 0 ? 2 : 1;
    quint64 rest = value < 0 ? 0 - static_cast<quint64>(value) : static_cast<quint64>(value);
    while (rest >= 10) {
        rest /= 10;
        ++count;
    }
    return count;
}

// A whole or decimal number written as text, blanks around it allowed.
bool parseNumber(const unsigned char* text, int bytes, double* value)
{
    const QByteArray trimmed = QByteArray::fromRawData(reinterpret_cast<const char*>(text), bytes).trimmed();
    if (trimmed.isEmpty())
        return false;
    bool ok = false;
    const double v = trimmed.toDouble(&ok);
    if (ok)
        *value = v;
    return ok;
}

struct Formats
{
    lxw_format* cell;     // every cell: the font
    lxw_format* date;     // a date: the font and the short date format
    lxw_format* dateTime; // a date with a time of day
};

enum class ValueType { Null, Integer, Real, Text };

// Streams the rows of Statistics straight through SQLite on the connection's own handle, field by
// field, keeping no more than the current row: no value is copied or converted that the cell does
// not need. The count and the rows are read in one transaction, so they agree.
// From a server the rows come the same way, as the text the server sends, one row at a time
// (libpq's single-row mode on the connection's own handle), in a read-only transaction that sees
// one state of the table.
class RowReader
{
public:
    enum class Step { Row, Done, Failed };
    ~RowReader()
    {
        sqlite3_finalize(m_statement);
        if (m_inTransaction && m_handle)
            sqlite3_exec(m_handle, "rollback", nullptr, nullptr, nullptr);
        if (m_pg) {
            PQclear(m_row);
            if (m_streaming) {
                // Stopped before the end: the server is told to stop sending.
                if (PGcancel* cancel = PQgetCancel(m_pg)) {
                    char ignored[256];
                    PQcancel(cancel, ignored, sizeof ignored);
                    PQfreeCancel(cancel);
                }
                while (PGresult* rest = PQgetResult(m_pg))
                    PQclear(rest);
            }
            if (m_inTransaction)
                PQclear(PQexec(m_pg, "rollback"));
        }
    }
    bool start(const db::Connection& connection, const RunSelection& rows, const QString& orderBy,
               QString* error)
    {
        if (connection.isServer())
            return startOnServer(connection, rows, orderBy, error);
        m_handle = sqliteHandle(connection);
        if (!m_handle) {
            setError(error, msg::text(msg::Id::StatsCannotReadRows));
            return false;
        }
        if (!prepareResultsHandle(m_handle, error))
            return false;
        if (sqlite3_exec(m_handle, "begin", nullptr, nullptr, nullptr) != SQLITE_OK)
            return fail(error);
        m_inTransaction = true;
        const QByteArray count =
            QStringLiteral("select count(*) from \"Statistics\"%1").arg(rows.whereClause()).toUtf8();
        if (sqlite3_prepare_v2(m_handle, count.constData(), -1, &m_statement, nullptr) != SQLITE_OK ||
            !bindValues(m_statement, rows.values) || sqlite3_step(m_statement) != SQLITE_ROW)
            return fail(error);
        m_count = sqlite3_column_int64(m_statement, 0);
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
        const QByteArray select = QStringLiteral("select %1 from \"Statistics\"%2%3")
                                      .arg(schema::statisticsSelectList(), rows.whereClause(), orderBy)
                                      .toUtf8();
        if (sqlite3_prepare_v2(m_handle, select.constData(), -1, &m_statement, nullptr) != SQLITE_OK ||
            !bindValues(m_statement, rows.values))
            return fail(error);
        return true;
    }
    // Rows in the table when the reading began.
    qint64 count() const { return m_count; }
    Step step(QString* error)
    {
        if (m_pg) {
            PQclear(m_row);
            m_row = m_streaming ? PQgetResult(m_pg) : nullptr;
            const ExecStatusType status = m_row ? PQresultStatus(m_row) : PGRES_TUPLES_OK;
            if (status == PGRES_SINGLE_TUPLE)
                return Step::Row;
            m_streaming = false;
            const bool done = status == PGRES_TUPLES_OK;
            if (!done)
                failOnServer(m_row, error);
            while (PGresult* rest = PQgetResult(m_pg))
                PQclear(rest);
            return done ? Step::Done : Step::Failed;
        }
        const int result = sqlite3_step(m_statement);
        if (result == SQLITE_ROW)
            return Step::Row;
        if (result == SQLITE_DONE)
            return Step::Done;
        fail(error);
        return Step::Failed;
    }
    ValueType type(int col)
    {
        // The server's values are all text; numbers and dates are read from it as stored ones are.
        if (m_pg)
            return PQgetisnull(m_row, 0, col) ? ValueType::Null : ValueType::Text;
        switch (sqlite3_column_type(m_statement, col)) {
        case SQLITE_NULL:
            return ValueType::Null;
        case SQLITE_INTEGER:
            return ValueType::Integer;
        case SQLITE_FLOAT:
            return ValueType::Real;
        default:
            return ValueType::Text;
        }
    }
    qint64 integer(int col) { return sqlite3_column_int64(m_statement, col); }
    double real(int col) { return sqlite3_column_double(m_statement, col); }
    // The field as UTF-8 text, NUL-terminated; valid until the next step.
    const char* text(int col, int* bytes)
    {
        if (m_pg) {
            *bytes = PQgetlength(m_row, 0, col);
            return PQgetvalue(m_row, 0, col);
        }
        const unsigned char* t = sqlite3_column_text(m_statement, col);
        *bytes = sqlite3_column_bytes(m_statement, col);
        return reinterpret_cast<const char*>(t);
    }

private:
    bool fail(QString* error)
    {
        setError(error, sqliteError(m_handle));
        return false;
    }

    bool failOnServer(const PGresult* result, QString* error)
    {
        const char* message = result ? PQresultErrorMessage(result) : nullptr;
        const QString text =
            QString::fromUtf8(message && *message ? message : PQerrorMessage(m_pg)).trimmed();
        const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
        setError(error, db::serverErrorText(QSqlError(QString(), text, QSqlError::StatementError,
                                                      QString::fromLatin1(state ? state : "")),
                                            m_login));
        return false;
    }

    bool startOnServer(const db::Connection& connection, const RunSelection& rows, const QString& orderBy,
                       QString* error)
    {
        m_login = connection.serverLogin();
        const QSqlDriver* driver = connection.database().driver();
        const QVariant handle = driver ? driver->handle() : QVariant();
        // The driver names the type of its handle after libpq's struct.
        if (handle.isValid() &&
            (qstrcmp(handle.typeName(), "pg_conn*") == 0 || qstrcmp(handle.typeName(), "PGconn*") == 0))
            m_pg = *static_cast<PGconn* const*>(handle.constData());
        if (!m_pg) {
            setError(error, msg::text(msg::Id::StatsCannotReadRows));
            return false;
        }
        PGresult* begun = PQexec(m_pg, "begin isolation level repeatable read, read only");
        const bool ok = PQresultStatus(begun) == PGRES_COMMAND_OK;
        PQclear(begun);
        if (!ok)
            return failOnServer(nullptr, error);
        m_inTransaction = true;

        // The values go as text parameters, never into the statement.
        const int n = int(rows.values.size());
        std::vector<QByteArray> texts(static_cast<size_t>(n));
        std::vector<const char*> values(size_t(n), nullptr);
        for (int i = 0; i < n; ++i) {
            const QVariant& v = rows.values.at(i);
            if (v.isNull())
                continue;
            if (v.typeId() == QMetaType::QDate)
                texts[size_t(i)] = v.toDate().toString(Qt::ISODate).toUtf8();
            else if (v.typeId() == QMetaType::QDateTime)
                texts[size_t(i)] = v.toDateTime().toString(Qt::ISODate).toUtf8();
            else
                texts[size_t(i)] = v.toString().toUtf8();
            values[size_t(i)] = texts[size_t(i)].constData();
        }
        const QByteArray where = numberedPlaceholders(rows.whereClause()).toUtf8();
        const QByteArray count = "select count(*) from \"Statistics\"" + where;
        PGresult* counted =
            PQexecParams(m_pg, count.constData(), n, nullptr, values.data(), nullptr, nullptr, 0);
        if (PQresultStatus(counted) != PGRES_TUPLES_OK || PQntuples(counted) != 1) {
            failOnServer(counted, error);
            PQclear(counted);
            return false;
        }
        m_count = QByteArray(PQgetvalue(counted, 0, 0)).toLongLong();
        PQclear(counted);
        const QByteArray select =
            QStringLiteral("select %1 from \"Statistics\"").arg(schema::statisticsSelectList()).toUtf8() +
            where + orderBy.toUtf8();
        if (!PQsendQueryParams(m_pg, select.constData(), n, nullptr, values.data(), nullptr, nullptr, 0))
            return failOnServer(nullptr, error);
        m_streaming = true;
        if (!PQsetSingleRowMode(m_pg))
            return failOnServer(nullptr, error);
        return true;
    }

    // The condition's ? placeholders as the server numbers them: $1, $2, ... (a ? inside a quoted
    // literal or name stays as it is).
    static QString numberedPlaceholders(const QString& sql)
    {
        QString out;
        int number = 0;
        QChar quote;
        for (const QChar c : sql) {
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                quote = c;
            } else if (c == QLatin1Char('?')) {
                out += QStringLiteral("$%1").arg(++number);
                continue;
            }
            out += c;
        }
        return out;
    }

    sqlite3* m_handle = nullptr;
    sqlite3_stmt* m_statement = nullptr;
    bool m_inTransaction = false;
    qint64 m_count = 0;
    // Reading a server.
    PGconn* m_pg = nullptr;
    PGresult* m_row = nullptr; // the current row
    bool m_streaming = false;  // rows are still coming
    db::ServerLogin m_login;
};

// Bytes of the longest head of a UTF-8 text that a cell holds: at most maxCellText UTF-16
// units, cut between two characters.
int cellTextBytes(const unsigned char* text, int bytes)
{
    // Every character takes at least as many bytes as UTF-16 units.
    if (bytes <= StatisticsExport::maxCellText)
        return bytes;
    int units = 0;
    int i = 0;
    while (i < bytes) {
        const unsigned char c = text[i];
        const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        const int needed = length == 4 ? 2 : 1; // beyond the basic plane: a surrogate pair
        if (units + needed > StatisticsExport::maxCellText)
            break;
        units += needed;
        i = std::min(bytes, i + length);
    }
    return i;
}

// Writes one field of the current row into its cell; *width gets the characters it shows and
// *cut is set when its text was longer than a cell holds.
// Text, and any value that is not what its column holds, goes in as the text stored.
lxw_error writeCell(RowReader& reader, int col, lxw_worksheet* sheet, lxw_row_t row, const Formats& formats,
                    int* width, bool* cut)
{
    const lxw_col_t sheetCol = static_cast<lxw_col_t>(col);
    const ValueType type = reader.type(col);
    if (type == ValueType::Null)
        return worksheet_write_blank(sheet, row, sheetCol, formats.cell);
    if (columnKind(col) == ColumnKind::Number && type == ValueType::Integer) {
        const qint64 whole = reader.integer(col);
        *width = digitCount(whole);
        return worksheet_write_number(sheet, row, sheetCol, static_cast<double>(whole), formats.cell);
    }

    int bytes = 0;
    const char* text = reader.text(col, &bytes);
    if (!text)
        return LXW_ERROR_MEMORY_MALLOC_FAILED;
    const auto* utf8 = reinterpret_cast<const unsigned char*>(text);
    if (columnKind(col) == ColumnKind::Number) {
        double number = 0;
        if (type == ValueType::Real || (type == ValueType::Text && parseNumber(utf8, bytes, &number))) {
            if (type == ValueType::Real)
                number = reader.real(col);
            *width = bytes;
            return worksheet_write_number(sheet, row, sheetCol, number, formats.cell);
        }
    } else if (columnKind(col) == ColumnKind::Date && type == ValueType::Text) {
        lxw_datetime date;
        bool hasTime = false;
        if (parseDate(utf8, bytes, &date, &hasTime)) {
            *width = hasTime ? 16 : 10;
            return worksheet_write_datetime(sheet, row, sheetCol, &date,
                                            hasTime ? formats.dateTime : formats.date);
        }
    }
    const int kept = cellTextBytes(utf8, bytes);
    *width = longestLine(utf8, kept);
    if (kept == bytes)
        return worksheet_write_string(sheet, row, sheetCol, text, formats.cell);
    *cut = true;
    const QByteArray head(text, kept);
    return worksheet_write_string(sheet, row, sheetCol, head.constData(), formats.cell);
}

bool cancelled(QString* error, StatisticsExport::Summary* summary)
{
    setError(error, msg::text(msg::Id::StatsExportCancelled));
    if (summary)
        summary->cancelled = true;
    return false;
}

QString lxwText(lxw_error code)
{
    return QString::fromUtf8(lxw_strerror(code));
}

struct WorkbookDeleter
{
    void operator()(lxw_workbook* workbook) const { lxw_workbook_free(workbook); }
};

// True when something stands at path: a file, a folder, or a link, even one that leads nowhere.
bool nameTaken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

#ifdef Q_OS_UNIX
QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}
#endif

// Moves the finished workbook from to its name. Whatever stands at the name already (a file, or a
// link that may lead anywhere) stays as it is and the move fails; no link is ever followed.
bool placeWorkbook(const QString& from, const QString& to, QString* error)
{
#ifdef Q_OS_UNIX
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    int code = 0;
#ifdef Q_OS_LINUX
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    code = errno;
    // File systems that cannot rename without replacing can still link without replacing.
    if (code == EINVAL || code == ENOSYS || code == ENOTSUP) {
        code = 0;
#endif
        if (::link(source.constData(), target.constData()) == 0) {
            ::unlink(source.constData());
            return true;
        }
        code = errno;
#ifdef Q_OS_LINUX
    }
#endif
    setError(error, code == EEXIST ? msg::text(msg::Id::StatsWorkbookNameTaken).arg(to)
                                   : msg::withDetails(msg::text(msg::Id::StatsWorkbookCannotWrite).arg(to),
                                                      systemError(code)));
    return false;
#else
    // A plain rename, which never replaces a file.
    QFile written(from);
    if (!written.rename(to)) {
        setError(error, msg::withDetails(msg::text(msg::Id::StatsWorkbookCannotWrite).arg(to),
                                         written.errorString()));
        return false;
    }
    return true;
#endif
}

// The temporary name of a workbook being written: ".<name>.XXXXXX.part" beside it.
const QLatin1String kPartialSuffix(".XXXXXX.part");

// Removes the temporary files that killed exports left in folder; those of exports still running
// are locked and stay.
void removeStalePartials(const QDir& folder)
{
    const QStringList entries = folder.entryList({QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden);
    for (const QString& entry : entries) {
        if (entry.size() > kPartialSuffix.size() + 1 &&
            files::isLeftoverOf(entry.chopped(kPartialSuffix.size()), entry))
            files::removeUnheldLeftover(folder.filePath(entry));
    }
}

// A workbook written under a temporary name beside its target and moved into place only when it is
// complete; until then, and on any failure, the temporary file is removed when this goes. The
// temporary file stays open and locked until then, so that another export's clean-up leaves it.
class PartialWorkbook
{
public:
    bool start(const QString& workbookPath, QString* error)
    {
        m_target = workbookPath;
        const QFileInfo target(workbookPath);
        removeStalePartials(target.absoluteDir());
        for (int attempt = 1;; ++attempt) {
            m_file = std::make_unique<QTemporaryFile>(
                target.absoluteDir().filePath(QLatin1Char('.') + target.completeBaseName() + kPartialSuffix));
            if (!m_file->open()) {
                setError(error, msg::withDetails(
                                    msg::text(msg::Id::StatsCannotCreateFileIn).arg(target.absolutePath()),
                                    m_file->errorString()));
                return false;
            }
#ifdef Q_OS_UNIX
            // Another export's clean-up that came between the making and the lock has removed it:
            // take another name.
            struct stat st = {};
            if (::flock(m_file->handle(), LOCK_EX) == 0 && ::fstat(m_file->handle(), &st) == 0 &&
                st.st_nlink == 0 && attempt < 10)
                continue;
#else
            m_file->close();
#endif
            break;
        }
        const QByteArray partialName = QFile::encodeName(m_file->fileName());
        QByteArray tmpdir = QFile::encodeName(target.absolutePath());
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        options.tmpdir = tmpdir.data();
        m_workbook.reset(workbook_new_opt(partialName.constData(), &options));
        if (!m_workbook) {
            setError(error, msg::text(msg::Id::StatsWorkbookCannotStart).arg(workbookPath));
            return false;
        }
        return true;
    }
    lxw_workbook* workbook() const { return m_workbook.get(); }
    bool finish(QString* error)
    {
        const lxw_error closed = workbook_close(m_workbook.release());
        if (closed != LXW_NO_ERROR) {
            setError(error, msg::withDetails(msg::text(msg::Id::StatsWorkbookCannotWrite).arg(m_target),
                                             lxwText(closed)));
            return false;
        }
        if (!placeWorkbook(m_file->fileName(), m_target, error))
            return false;
        // The temporary name is gone; its file object must not remove whatever takes it next.
        m_file->setAutoRemove(false);
        return true;
    }

private:
    QString m_target;
    std::unique_ptr<QTemporaryFile> m_file;
    std::unique_ptr<lxw_workbook, WorkbookDeleter> m_workbook;
};

} // namespace

bool StatisticsExport::privateFolder(const QString& givenBase, QString* folder, QString* error)
{
    const QString base =
        givenBase.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::TempLocation) : givenBase;
#ifdef Q_OS_UNIX
    const QString path = QDir(base).filePath(QStringLiteral("coursebook-statistics-%1").arg(::getuid()));
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
        setError(error,
                 msg::withDetails(msg::text(msg::Id::StatsFolderCannotCreate).arg(path), systemError(errno)));
        return false;
    }
    // Opened without following a link, and looked at through that handle, so what is checked is
    // what is used.
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        setError(error, code == ELOOP || code == ENOTDIR
                            ? msg::text(msg::Id::StatsFolderNotAFolder).arg(path)
                            : msg::withDetails(msg::text(msg::Id::StatsFolderCannotOpen).arg(path),
                                               systemError(code)));
        return false;
    }
    struct stat st
    {
    };
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok) {
        setError(error,
                 msg::withDetails(msg::text(msg::Id::StatsFolderCannotOpen).arg(path), systemError(errno)));
    } else if (st.st_uid != ::getuid()) {
        ok = false;
        setError(error, msg::text(msg::Id::StatsFolderForeign).arg(path));
    } else if ((st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
        ok = false;
        setError(error, msg::withDetails(msg::text(msg::Id::StatsFolderCannotMakePrivate).arg(path),
                                         systemError(errno)));
    }
    ::close(fd);
    if (ok)
        *folder = path;
    return ok;
#else
    const QString path = QDir(base).filePath(QStringLiteral("coursebook-statistics"));
    if (!QDir().mkpath(path)) {
        setError(error, msg::text(msg::Id::StatsFolderCannotCreate).arg(path));
        return false;
    }
    *folder = path;
    return true;
#endif
}

QString StatisticsExport::newWorkbookPath(const QString& folder, const QDateTime& when, const QString& name)
{
    const QString stem = name + QLatin1Char(' ') + when.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    const QDir dir(folder);
    QString path = dir.filePath(stem + QStringLiteral(".xlsx"));
    for (int n = 2; nameTaken(path); ++n)
        path = dir.filePath(QStringLiteral("%1 (%2).xlsx").arg(stem).arg(n));
    return path;
}

bool StatisticsExport::write(const QString& databasePath, const QString& workbookPath, QString* error,
                             Summary* summary, const Progress& progress)
{
    return writeRows(databasePath, {}, {}, workbookPath, error, summary, progress);
}

bool StatisticsExport::writeRows(const QString& databasePath, const RunSelection& rows,
                                 const std::optional<StatisticsOrder>& order, const QString& workbookPath,
                                 QString* error, Summary* summary, const Progress& progress)
{
    return writeRowsFrom([&](db::Connection& c, QString* e) { return c.connect(databasePath, e); }, rows,
                         order, workbookPath, error, summary, progress);
}

bool StatisticsExport::writeRows(const db::ServerLogin& server, const RunSelection& rows,
                                 const std::optional<StatisticsOrder>& order, const QString& workbookPath,
                                 QString* error, Summary* summary, const Progress& progress)
{
    return writeRowsFrom([&](db::Connection& c, QString* e) { return c.connectServer(server, e); }, rows,
                         order, workbookPath, error, summary, progress);
}

bool StatisticsExport::writeRowsFrom(const std::function<bool(db::Connection&, QString*)>& connect,
                                     const RunSelection& rows, const std::optional<StatisticsOrder>& order,
                                     const QString& workbookPath, QString* error, Summary* summary,
                                     const Progress& progress)
{
    if (summary)
        *summary = {};
    const QFileInfo target(workbookPath);
    if (nameTaken(workbookPath)) {
        setError(error, msg::text(msg::Id::StatsFileExists).arg(workbookPath));
        return false;
    }

    db::Connection connection;
    if (!connect(connection, error))
        return false;
    // A server that stops answering ends the export at a deadline, made anew for each stretch of
    // rows, instead of holding it (and the window that waits for it) for good.
    std::optional<db::ServerDeadline> deadline(std::in_place, connection);
    const auto failed = [&] {
        setError(error, deadline->errorText(error ? *error : QString()));
        return false;
    };
    if (!connection.checkTable(QStringLiteral("Statistics"), schema::statisticsFields(), error))
        return failed();
    auto reader = std::make_unique<RowReader>();
    if (!reader->start(connection, rows, order ? order->orderByClause() : QString(), error))
        return failed();
    const qint64 total = reader->count();
    deadline.emplace(connection);
    // A cancel that came before the first row writes nothing at all.
    if (progress && !progress(0, total))
        return cancelled(error, summary);

    PartialWorkbook partial;
    if (!partial.start(workbookPath, error))
        return false;
    lxw_workbook* workbook = partial.workbook();
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_format* cellFormat = workbook_add_format(workbook);
    lxw_format* dateFormat = workbook_add_format(workbook);
    lxw_format* dateTimeFormat = workbook_add_format(workbook);
    if (!sheet || !cellFormat || !dateFormat || !dateTimeFormat) {
        setError(error, msg::withDetails(msg::text(msg::Id::StatsNoMemory),
                                         lxwText(LXW_ERROR_MEMORY_MALLOC_FAILED)));
        return false;
    }
    for (lxw_format* f : {cellFormat, dateFormat, dateTimeFormat}) {
        format_set_font_name(f, kFontName);
        format_set_font_size(f, kFontSize);
    }
    format_set_num_format_index(dateFormat, kShortDateFormat);
    format_set_num_format_index(dateTimeFormat, kShortDateTimeFormat);

    const Formats formats{cellFormat, dateFormat, dateTimeFormat};
    std::array<int, columnCount> widest{}; // characters of each column's longest value
    qint64 row = 0;
    qint64 cutCells = 0;
    RowReader::Step step;
    while ((step = reader->step(error)) == RowReader::Step::Row) {
        if (row >= maxRows) {
            setError(error, msg::text(msg::Id::StatsTooManyRows).arg(maxRows));
            return false;
        }
        const lxw_row_t sheetRow = static_cast<lxw_row_t>(row);
        for (int col = 0; col < columnCount; ++col) {
            int width = 0;
            bool cut = false;
            const lxw_error result = writeCell(*reader, col, sheet, sheetRow, formats, &width, &cut);
            widest[col] = std::max(widest[col], width);
            if (cut)
                ++cutCells;
            if (result != LXW_NO_ERROR) {
                setError(error, msg::withDetails(msg::text(msg::Id::StatsCellCannotWrite)
                                                     .arg(row + 1)
                                                     .arg(schema::statisticsColumnName(col)),
                                                 lxwText(result)));
                return false;
            }
        }
        ++row;
        if (row % kProgressEvery == 0) {
            deadline.emplace(connection);
            if (progress && !progress(row, std::max(row, total)))
                return cancelled(error, summary);
        }
    }
    if (step == RowReader::Step::Failed)
        return failed();
    reader.reset();

    for (int col = 0; col < columnCount; ++col) {
        if (widest[col] == 0)
            continue; // nothing in it: the column keeps the sheet's default width
        // Arial at 10 pt is about as wide per character as the digit width the sheet counts in,
        // plus a margin on both sides.
        const double width = std::min(kMaxColumnWidth, widest[col] * 1.1 + 1.5);
        worksheet_set_column(sheet, static_cast<lxw_col_t>(col), static_cast<lxw_col_t>(col), width, nullptr);
    }
    worksheet_set_selection(sheet, 1, 0, 1, 0);

    if (!partial.finish(error))
        return false;
    if (progress)
        progress(row, row);
    if (summary)
        *summary = {row, cutCells};
    return true;
}

} // namespace cb

namespace cb {

bool StatisticsExport::writeAnalysis(const QuestionAnalysis& analysis, const QString& workbookPath,
                                     QString* error)
{
    if (nameTaken(workbookPath)) {
        setError(error, msg::text(msg::Id::StatsFileExists).arg(workbookPath));
        return false;
    }
    PartialWorkbook partial;
    if (!partial.start(workbookPath, error))
        return false;
    lxw_workbook* workbook = partial.workbook();
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Анализ вопросов");
    lxw_format* title = workbook_add_format(workbook);
    lxw_format* whole = workbook_add_format(workbook);
    lxw_format* share = workbook_add_format(workbook);
    lxw_format* index = workbook_add_format(workbook);
    if (!sheet || !title || !whole || !share || !index) {
        setError(error, msg::withDetails(msg::text(msg::Id::StatsNoMemory),
                                         lxwText(LXW_ERROR_MEMORY_MALLOC_FAILED)));
        return false;
    }
    for (lxw_format* f : {title, whole, share, index}) {
        format_set_font_name(f, kFontName);
        format_set_font_size(f, kFontSize);
    }
    format_set_bold(title);
    format_set_num_format(share, "0.0");
    format_set_num_format(index, "0.00");

    lxw_error result = LXW_NO_ERROR;
    for (int c = 0; c < QuestionAnalysisModel::ColumnCount && result == LXW_NO_ERROR; ++c) {
        const QString text = QuestionAnalysisModel::longTitle(c);
        result = worksheet_write_string(sheet, 0, lxw_col_t(c), text.toUtf8().constData(), title);
        const double width = std::min(kMaxColumnWidth, text.size() * 1.1 + 1.5);
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), std::max(8.0, width), nullptr);
    }
    lxw_row_t row = 1;
    for (const QuestionFigures& f : analysis.questions) {
        for (int c = 0; c < QuestionAnalysisModel::ColumnCount && result == LXW_NO_ERROR; ++c) {
            const double v = QuestionAnalysisModel::value(f, c);
            lxw_format* format =
                c == QuestionAnalysisModel::RightShare || c == QuestionAnalysisModel::UnansweredShare ? share
                : c == QuestionAnalysisModel::Discrimination                                          ? index
                                                                                                      : whole;
            result = std::isnan(v) ? worksheet_write_blank(sheet, row, lxw_col_t(c), format)
                                   : worksheet_write_number(sheet, row, lxw_col_t(c), v, format);
        }
        ++row;
    }
    if (result != LXW_NO_ERROR) {
        setError(error, msg::withDetails(msg::text(msg::Id::StatsWorkbookCannotWrite).arg(workbookPath),
                                         lxwText(result)));
        return false;
    }
    worksheet_freeze_panes(sheet, 1, 0);
    return partial.finish(error);
}

} // namespace cb
