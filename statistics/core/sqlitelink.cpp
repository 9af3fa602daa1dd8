/*
 * Links Qt's SQLite driver to the SQLite C API used by the statistics code. sqliteHandle takes the
 * raw sqlite3* out of a connection's driver. prepareResultsHandle registers replacements for
 * lower() and translate() on that handle, which then serve every later query on it. bindValues
 * binds QVariants to a prepared statement's placeholders, and sqliteError turns the handle's last
 * error into the app's message. Registering a function with the same name and argument count
 * replaces the earlier one, so preparing a connection twice changes nothing.
 */
#include "sqlitelink.h"

#include "errortext.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDriver>

#include <sqlite3.h>

namespace cb {

namespace {

// lower() over UTF-8 text: ASCII by hand, anything else through QString, which folds every
// script.
void unicodeLower(sqlite3_context* context, int, sqlite3_value** values)
{
    // NULL stays NULL, as with SQLite's own lower(). A null text pointer for a non-NULL value can
    // only mean SQLite ran out of memory.
    if (sqlite3_value_type(values[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
    const int bytes = sqlite3_value_bytes(values[0]);
    if (!text) {
        sqlite3_result_error_nomem(context);
        return;
    }
    // Fast path: "ABC" is all bytes below 0x80 and is lowered byte by byte to "abc". Cyrillic text
    // such as "АБВ" has bytes of 0x80 and above, so it goes through QString.
    bool ascii = true;
    for (int i = 0; i < bytes && ascii; ++i)
        ascii = static_cast<unsigned char>(text[i]) < 0x80;
    QByteArray folded;
    if (ascii) {
        folded = QByteArray(text, bytes).toLower();
    } else {
        folded = QString::fromUtf8(text, bytes).toLower().toUtf8();
    }
    // SQLITE_TRANSIENT makes SQLite copy the result, since folded is destroyed on return.
    sqlite3_result_text(context, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
}

QString textOf(sqlite3_value* value)
{
    // The text is fetched before the byte count, so the count is that of the UTF-8 form just
    // produced.
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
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
    // The texts are compared as UCS-4, so a character outside the BMP counts as one place in from
    // and to.
    const QList<uint> text = textOf(values[0]).toUcs4();
    const QList<uint> from = textOf(values[1]).toUcs4();
    const QList<uint> to = textOf(values[2]).toUcs4();
    QList<uint> out;
    out.reserve(text.size());
    for (const uint c : text) {
        // The first match in from decides. For translate('abc', 'ab', 'x'): a becomes x; b is at
        // index 1, past the end of to, so it is dropped; c is kept. The result is "xc".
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
    return sqlite3_bind_text(statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) ==
           SQLITE_OK;
}

bool bindOne(sqlite3_stmt* statement, int index, const QVariant& value)
{
    // NULL is tested first, so a null integer variant binds NULL rather than 0. Booleans bind as 0
    // or 1.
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
        return sqlite3_bind_int64(statement, index, value.toLongLong()) == SQLITE_OK;
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(statement, index, value.toDouble()) == SQLITE_OK;
    case QMetaType::QDate:
        return bindText(statement, index, value.toDate().toString(Qt::ISODate));
    case QMetaType::QDateTime:
        return bindText(statement, index, value.toDateTime().toString(Qt::ISODate));
    default:
        return bindText(statement, index, value.toString());
    }
}

} // namespace

sqlite3* sqliteHandle(const db::Connection& connection)
{
    // A handle is given only when the driver's handle type is named "sqlite3*"; other drivers give
    // other names and get null here.
    if (!connection.isConnected())
        return nullptr;
    const QSqlDriver* driver = connection.database().driver();
    const QVariant handle = driver ? driver->handle() : QVariant();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(handle.constData());
    return nullptr;
}

bool prepareResultsHandle(sqlite3* handle, QString* error)
{
    if (sqlite3_create_function_v2(handle, "lower", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   unicodeLower, nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_create_function_v2(handle, "translate", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   translateText, nullptr, nullptr, nullptr) != SQLITE_OK) {
        setError(error, sqliteError(handle));
        return false;
    }
    return true;
}

bool prepareResultsConnection(const db::Connection& connection, QString* error)
{
    sqlite3* handle = sqliteHandle(connection);
    // Only a non-SQLite connection (null handle) returns true untouched.
    return !handle || prepareResultsHandle(handle, error);
}

bool bindValues(sqlite3_stmt* statement, const QVariantList& values)
{
    // SQLite numbers placeholders from 1. Binding stops at the first failure, and the values bound
    // before it stay bound.
    for (int i = 0; i < values.size(); ++i) {
        if (!bindOne(statement, i + 1, values.at(i)))
            return false;
    }
    return true;
}

QString sqliteError(sqlite3* handle)
{
    // The extended SQLite code goes in as the native error code, and sqlite3_errmsg gives the
    // words.
    return sqlErrorMessage(QSqlError(QString(), QString::fromUtf8(sqlite3_errmsg(handle)),
                                     QSqlError::StatementError,
                                     QString::number(sqlite3_extended_errcode(handle))));
}

} // namespace cb
