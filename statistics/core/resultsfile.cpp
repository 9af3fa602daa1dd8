/*
 * Opens a read-only SQLite connection on the file a Qt connection holds, using the C API, and
 * registers a Unicode lower() and a PostgreSQL-style translate() on it. open() copies the Qt
 * connection's name and options. openName() then opens the handle, sets the busy wait and memory
 * mapping, and registers both functions, closing the handle again if any step fails. FileStatement
 * prepares and binds statements on a ResultsFile's handle, so that file must stay open while a
 * statement exists. setStopTest installs a progress handler that can interrupt a running
 * statement.
 */
#include "resultsfile.h"

#include "errortext.h"
#include "messages.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>

#include <sqlite3.h>

namespace cb {

namespace {

// The Qt connection's option for its wait on a writer's lock, and the wait when it has none.
const QLatin1String kBusyOption("QSQLITE_BUSY_TIMEOUT=");
// Used when the Qt connection's options name no busy timeout.
constexpr int kDefaultBusyMs = 5000;
// Bytes of the file a connection maps into memory.
constexpr qint64 kMappedBytes = qint64(256) * 1024 * 1024;

// lower() over UTF-8 text: ASCII by hand, anything else through QString, which folds every
// script.
void unicodeLower(sqlite3_context* context, int, sqlite3_value** values)
{
    // lower(NULL) stays NULL.
    if (sqlite3_value_type(values[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
    const int bytes = sqlite3_value_bytes(values[0]);
    // NULL was ruled out above, so a null pointer here is reported as out of memory.
    if (!text) {
        sqlite3_result_error_nomem(context);
        return;
    }
    bool ascii = true;
    // One byte of 0x80 or more sends the whole text through QString.
    for (int i = 0; i < bytes && ascii; ++i)
        ascii = static_cast<unsigned char>(text[i]) < 0x80;
    QByteArray folded;
    if (ascii) {
        // QByteArray::toLower folds only A to Z, which is all an ASCII text needs, and it avoids a
        // UTF-16 round trip.
        folded = QByteArray(text, bytes).toLower();
    } else {
        folded = QString::fromUtf8(text, bytes).toLower().toUtf8();
    }
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because folded is destroyed on return.
    sqlite3_result_text(context, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
}

QString textOf(sqlite3_value* value)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    // The byte count is read after sqlite3_value_text, so it measures the UTF-8 form just
    // produced.
    return QString::fromUtf8(text, sqlite3_value_bytes(value));
}

// translate(text, from, to) as PostgreSQL has it: each character of text found in from becomes the
// one at the same place in to, or goes when to is shorter; NULL in anything gives NULL.
void translateText(sqlite3_context* context, int, sqlite3_value** values)
{
    for (int i = 0; i < 3; ++i) {
        if (sqlite3_value_type(values[i]) == SQLITE_NULL) {
            sqlite3_result_null(context);
            return;
        }
    }
    // Works on code points, so a character beyond the basic plane maps as one character.
    const QList<uint> text = textOf(values[0]).toUcs4();
    const QList<uint> from = textOf(values[1]).toUcs4();
    const QList<uint> to = textOf(values[2]).toUcs4();
    QList<uint> out;
    out.reserve(text.size());
    for (const uint c : text) {
        // Only the first place in from counts. translate('abc', 'bc', 'X') gives 'aX': b maps to
        // X, and c sits past the end of to, so it is dropped.
        const qsizetype at = from.indexOf(c);
        if (at < 0)
            out.append(c);
        else if (at < to.size())
            out.append(to.at(at));
    }
    const QByteArray utf8 =
        QString::fromUcs4(reinterpret_cast<const char32_t*>(out.constData()), out.size()).toUtf8();
    sqlite3_result_text(context, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

bool bindText(sqlite3_stmt* statement, int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // A transient bind, because utf8 is destroyed on return.
    return sqlite3_bind_text(statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) ==
           SQLITE_OK;
}

bool bindOne(sqlite3_stmt* statement, int index, const QVariant& value)
{
    if (value.isNull())
        return sqlite3_bind_null(statement, index) == SQLITE_OK;
    switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        // Bool and every integer type are bound as 64-bit integers, so true becomes 1.
        return sqlite3_bind_int64(statement, index, value.toLongLong()) == SQLITE_OK;
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(statement, index, value.toDouble()) == SQLITE_OK;
    case QMetaType::QDate:
        // Dates are bound as ISO text so they compare with the dates stored as text.
        return bindText(statement, index, value.toDate().toString(Qt::ISODate));
    case QMetaType::QDateTime:
        return bindText(statement, index, value.toDateTime().toString(Qt::ISODate));
    default:
        return bindText(statement, index, value.toString());
    }
}

} // namespace

ResultsFile::~ResultsFile()
{
    // sqlite3_close_v2 on a null handle does nothing, so a file that never opened is fine here.
    sqlite3_close_v2(m_handle);
}

bool ResultsFile::open(const db::Connection& connection, QString* error)
{
    if (!connection.isConnected()) {
        setError(error, msg::text(msg::Id::ConnectionClosed));
        return false;
    }
    // As the Qt connection opens it: the same name (a file: URI for a file read as unchanging) and
    // the same wait for a writer's lock.
    const QSqlDatabase database = connection.database();
    // Qt keeps its SQLite options as one string separated by semicolons.
    const QStringList options = database.connectOptions().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    int flags = SQLITE_OPEN_READONLY;
    int busyMs = kDefaultBusyMs;
    for (const QString& option : options) {
        const QString o = option.trimmed();
        if (o == QLatin1String("QSQLITE_OPEN_URI"))
            flags |= SQLITE_OPEN_URI;
        else if (o.startsWith(kBusyOption))
            busyMs = o.mid(kBusyOption.size()).toInt();
    }
    return openName(database.databaseName().toUtf8(), flags, busyMs, error);
}

bool ResultsFile::openName(const QByteArray& name, int flags, int busyMs, QString* error)
{
    // Reopening first closes any handle already held.
    sqlite3_close_v2(m_handle);
    m_handle = nullptr;
    // NOMUTEX drops SQLite's locking per connection, so two threads must not use this connection
    // at once.
    const int opened = sqlite3_open_v2(name.constData(), &m_handle, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (opened == SQLITE_OK) {
        sqlite3_busy_timeout(m_handle, busyMs);
        setMapped(true);
        // Registering lower with one argument replaces SQLite's built-in ASCII-only lower() on
        // this connection only.
        if (sqlite3_create_function_v2(m_handle, "lower", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                       unicodeLower, nullptr, nullptr, nullptr) == SQLITE_OK &&
            sqlite3_create_function_v2(m_handle, "translate", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                       translateText, nullptr, nullptr, nullptr) == SQLITE_OK)
            return true;
    }
    // sqlite3_open_v2 usually returns a handle even when it fails, and that handle carries the
    // message; the generic text is used only when there is no handle.
    setError(error,
             m_handle ? lastError() : msg::text(msg::Id::DatabaseCannotOpen).arg(QString::fromUtf8(name)));
    // A handle from a failed open must still be closed.
    sqlite3_close_v2(m_handle);
    m_handle = nullptr;
    return false;
}

void ResultsFile::setMapped(bool mapped)
{
    // A size of 0 turns mapping off; otherwise up to kMappedBytes of the file is mapped.
    const QByteArray mapping = "pragma mmap_size = " + QByteArray::number(mapped ? kMappedBytes : 0);
    sqlite3_exec(m_handle, mapping.constData(), nullptr, nullptr, nullptr);
}

QString ResultsFile::lastError() const
{
    // Wrapped in a QSqlError so the message is formatted as for errors from the Qt connection,
    // with the extended code as the native code.
    return sqlErrorMessage(QSqlError(QString(), QString::fromUtf8(sqlite3_errmsg(m_handle)),
                                     QSqlError::StatementError,
                                     QString::number(sqlite3_extended_errcode(m_handle))));
}

FileStatement::~FileStatement()
{
    finish();
}

bool FileStatement::prepare(const QString& sql, const QVariantList& values)
{
    // Preparing again first finalizes any earlier statement.
    finish();
    // A length of -1 tells SQLite to read the SQL up to its terminating NUL.
    if (sqlite3_prepare_v2(m_file.handle(), sql.toUtf8().constData(), -1, &m_statement, nullptr) != SQLITE_OK)
        return false;
    for (int i = 0; i < values.size(); ++i) {
        // SQLite numbers its ? placeholders from 1.
        if (!bindOne(m_statement, i + 1, values.at(i)))
            return false;
    }
    return true;
}

int FileStatement::step()
{
    return sqlite3_step(m_statement);
}

void FileStatement::finish()
{
    // Finalizing a null statement does nothing, so finish() can run more than once.
    sqlite3_finalize(m_statement);
    m_statement = nullptr;
}

bool execFile(const ResultsFile& file, const char* sql)
{
    return sqlite3_exec(file.handle(), sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// SQLite calls the test every this many steps of its virtual machine: often enough that a stop is
// seen within a millisecond or so, rarely enough to cost nothing measurable.
constexpr int kStepsBetweenStopTests = 10000;

void ResultsFile::setStopTest(std::function<bool()> stop)
{
    m_stop = std::move(stop);
    if (m_handle)
        sqlite3_progress_handler(m_handle, m_stop ? kStepsBetweenStopTests : 0, m_stop ? &askStop : nullptr,
                                 this);
}

int ResultsFile::askStop(void* file)
{
    const auto* self = static_cast<ResultsFile*>(file);
    // A nonzero return makes SQLite abandon the statement with SQLITE_INTERRUPT.
    return self->m_stop && self->m_stop() ? 1 : 0;
}

} // namespace cb
