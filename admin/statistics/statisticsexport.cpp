/*
 * Streams the Statistics table from a SQLite database into a new .xlsx workbook. write opens the
 * database through db::Connection, takes the raw sqlite3 handle, prepares kSelect and steps it row
 * by row. Each field goes through writeCell, which chooses a blank, number, date or string cell
 * from the SQLite type and the column's kind in kKinds, and which reports the characters shown.
 * Column widths gathered in the loop are applied after the last row. libxlsxwriter builds the
 * workbook in constant-memory mode under a temporary name beside the target, and the file is
 * renamed into place only after workbook_close succeeds.
 */
#include "statisticsexport.h"

#include "database.h"
#include "schema.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QTemporaryFile>

#include <sqlite3.h>
#include <xlsxwriter.h>

#include <array>
#include <cstring>

namespace cb {

namespace {

// The column order here is the index order of kFieldNames and kKinds, and each index serves both
// as the statement column and as the sheet column, so the three must change together.
constexpr const char* kSelect =
    "select \"FIO\", \"Spec\", \"Kurs\", \"Prav\", \"NePrav\", \"Ocenka\", \"Data\" from \"Statistics\"";
constexpr const char* kFontName = "Arial cur";
constexpr double kFontSize = 10;
// Excel's built-in number formats that follow the system's short date (and time) format.
constexpr uint8_t kShortDateFormat = 14;
constexpr uint8_t kShortDateTimeFormat = 22;
// The largest column width a sheet allows, in characters.
constexpr double kMaxColumnWidth = 255;
// Progress goes out after rows 8192, 16384 and so on, and once more at the end.
constexpr int kProgressEvery = 8192;

const char* const kFieldNames[StatisticsExport::columnCount] = {"FIO",    "Spec",   "Kurs", "Prav",
                                                                "NePrav", "Ocenka", "Data"};

enum class ColumnKind { Text, Number, Date };
constexpr ColumnKind kKinds[StatisticsExport::columnCount] = {
    ColumnKind::Text,   ColumnKind::Text,   ColumnKind::Number, ColumnKind::Number,
    ColumnKind::Number, ColumnKind::Number, ColumnKind::Date};

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Characters in the longest line of a UTF-8 text.
int longestLine(const unsigned char* text, int bytes)
{
    // Counts every byte except UTF-8 continuation bytes (10xxxxxx), which is one per code point,
    // and each CR or LF closes a line. Example: "ab\nвгд" is 2 + 1 + 6 bytes, its lines count 2
    // and 3, and the result is 3.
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
    // All count bytes must be ASCII digits. The first other byte returns false and leaves *value
    // unchanged; the caller must make sure the count bytes exist.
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
    // The date part has a fixed width: 10 bytes with hyphens at offsets 4 and 7, so a month or day
    // without its leading zero is refused.
    if (bytes < 10 || !digits(p, 4, &year) || p[4] != '-' || !digits(p + 5, 2, &month) || p[7] != '-'
        || !digits(p + 8, 2, &day))
        return false;
    // QDate::isValid also refuses a day beyond its month's end. A refused date falls back to a
    // text cell in writeCell.
    if (year < 1900 || !QDate::isValid(year, month, day))
        return false;
    dt.year = year;
    dt.month = month;
    dt.day = day;
    *hasTime = false;
    if (bytes > 10) {
        int hour = 0, minute = 0, second = 0;
        // Offset 10 must hold T or a blank, and the time needs at least HH:mm (16 bytes). A
        // shorter tail makes the whole value refused rather than read as a date alone.
        if ((p[10] != 'T' && p[10] != ' ') || bytes < 16 || !digits(p + 11, 2, &hour) || p[13] != ':'
            || !digits(p + 14, 2, &minute) || hour > 23 || minute > 59)
            return false;
        double seconds = 0;
        if (bytes > 16) {
            if (bytes < 19 || p[16] != ':' || !digits(p + 17, 2, &second) || second > 59)
                return false;
            seconds = second;
            if (bytes > 19) {
                // A dot must follow the seconds and at least one digit must follow the dot.
                if (p[19] != '.' || bytes == 20)
                    return false;
                int fraction = 0;
                // At most six fraction digits are read; a seventh digit or any trailing byte makes
                // n differ from the remaining length and refuses the value. Example: ".25" gives n
                // 2 and scale 100, adding 0.25 s.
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

int digitCount(sqlite3_int64 value)
{
    // A negative value counts its minus sign. Negating in unsigned arithmetic also covers the most
    // negative 64-bit value. Example: -1234 starts at 2, divides three times and returns 5.
    int count = value < 0 ? 2 : 1;
    sqlite3_uint64 rest = value < 0 ? 0 - static_cast<sqlite3_uint64>(value) : static_cast<sqlite3_uint64>(value);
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
    // All three formats carry the same font; the two date formats add a number format on top.
    lxw_format* cell;      // every cell: the font
    lxw_format* date;      // a date: the font and the short date format
    lxw_format* dateTime;  // a date with a time of day
};

// Writes one field of the current row into its cell; *width gets the characters it shows.
// Text, and any value that is not what its column holds, goes in as the text stored.
lxw_error writeCell(sqlite3_stmt* statement, int col, lxw_worksheet* sheet, lxw_row_t row,
                    const Formats& formats, int* width)
{
    // The checks run in this order: NULL, an integer in a number column, the cases that need the
    // text, then the string fallback. A NULL writes a blank cell that carries the font and leaves
    // *width at the caller's 0.
    const lxw_col_t sheetCol = static_cast<lxw_col_t>(col);
    const int type = sqlite3_column_type(statement, col);
    if (type == SQLITE_NULL)
        return worksheet_write_blank(sheet, row, sheetCol, formats.cell);
    if (kKinds[col] == ColumnKind::Number && type == SQLITE_INTEGER) {
        const sqlite3_int64 whole = sqlite3_column_int64(statement, col);
        *width = digitCount(whole);
        return worksheet_write_number(sheet, row, sheetCol, static_cast<double>(whole), formats.cell);
    }

    // sqlite3_column_text also converts integers and floats to text. A null pointer for a non-NULL
    // value means SQLite ran out of memory, which is reported as libxlsxwriter's allocation error.
    const unsigned char* text = sqlite3_column_text(statement, col);
    const int bytes = sqlite3_column_bytes(statement, col);
    if (!text)
        return LXW_ERROR_MEMORY_MALLOC_FAILED;
    if (kKinds[col] == ColumnKind::Number) {
        double number = 0;
        // A float keeps SQLite's own value, not the parse of its text, while a text value counts
        // only if parseNumber accepts it. The width is the byte count, which for digits, sign and
        // point equals the character count.
        if (type == SQLITE_FLOAT || (type == SQLITE_TEXT && parseNumber(text, bytes, &number))) {
            if (type == SQLITE_FLOAT)
                number = sqlite3_column_double(statement, col);
            *width = bytes;
            return worksheet_write_number(sheet, row, sheetCol, number, formats.cell);
        }
    } else if (kKinds[col] == ColumnKind::Date && type == SQLITE_TEXT) {
        lxw_datetime date;
        bool hasTime = false;
        if (parseDate(text, bytes, &date, &hasTime)) {
            *width = hasTime ? 16 : 10;
            return worksheet_write_datetime(sheet, row, sheetCol, &date,
                                            hasTime ? formats.dateTime : formats.date);
        }
    }
    *width = longestLine(text, bytes);
    return worksheet_write_string(sheet, row, sheetCol, reinterpret_cast<const char*>(text), formats.cell);
}

QString lxwText(lxw_error code)
{
    return QString::fromUtf8(lxw_strerror(code));
}

// These deleters release the statement and the workbook on every early return from write.
struct WorkbookDeleter
{
    void operator()(lxw_workbook* workbook) const { lxw_workbook_free(workbook); }
};

struct StatementDeleter
{
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

sqlite3* sqliteHandle(const db::Connection& connection)
{
    // The Qt SQLite driver hands over its connection as a QVariant holding sqlite3*. The type-name
    // check refuses any other driver before the cast.
    const QVariant handle = connection.database().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

} // namespace

QString StatisticsExport::newWorkbookPath(const QString& folder, const QDateTime& when)
{
    // The time uses hyphens, because a colon cannot be part of a Windows file name. Example: if
    // the plain name exists, "<stem> (2).xlsx" is tried, then (3), until a free name turns up.
    const QString stem = QStringLiteral("Статистика ") + when.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    const QDir dir(folder);
    QString path = dir.filePath(stem + QStringLiteral(".xlsx"));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("%1 (%2).xlsx").arg(stem).arg(n));
    return path;
}

bool StatisticsExport::write(const QString& databasePath, const QString& workbookPath, QString* error,
                             qint64* rowsWritten, const Progress& progress)
{
    if (rowsWritten)
        *rowsWritten = 0;
    const QFileInfo target(workbookPath);
    // Checked before the database is opened, so an existing file is never touched.
    if (target.exists()) {
        setError(error, QStringLiteral("The file '%1' already exists.").arg(workbookPath));
        return false;
    }

    db::Connection connection;
    if (!connection.connect(databasePath, error))
        return false;
    if (!connection.checkTable(QStringLiteral("Statistics"), schema::statisticsFields(), error))
        return false;
    sqlite3* handle = sqliteHandle(connection);
    if (!handle) {
        setError(error, QStringLiteral("'%1': the database driver gives no SQLite handle.").arg(databasePath));
        return false;
    }
    sqlite3_stmt* rawStatement = nullptr;
    // On failure, finalize gets whatever prepare left there, which may be null; finalizing a null
    // statement does nothing.
    if (sqlite3_prepare_v2(handle, kSelect, -1, &rawStatement, nullptr) != SQLITE_OK) {
        setError(error, QString::fromUtf8(sqlite3_errmsg(handle)));
        sqlite3_finalize(rawStatement);
        return false;
    }
    std::unique_ptr<sqlite3_stmt, StatementDeleter> statement(rawStatement);

    // The workbook is written under a temporary name beside the target and renamed when complete.
    QTemporaryFile partial(target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX.part").arg(target.completeBaseName())));
    if (!partial.open()) {
        setError(error, QStringLiteral("Cannot create a file in '%1': %2").arg(target.absolutePath(), partial.errorString()));
        return false;
    }
    // Closed at once: the file only reserves a unique name, and libxlsxwriter writes to it by
    // name.
    partial.close();
    const QByteArray partialName = QFile::encodeName(partial.fileName());
    // options.tmpdir points into this buffer, so it has to outlive the workbook. Declared before
    // workbook, it is destroyed after it. libxlsxwriter's own temporary files go into the target's
    // folder too.
    QByteArray tmpdir = QFile::encodeName(target.absolutePath());

    lxw_workbook_options options{};
    // Constant-memory mode flushes each row once a later one starts, so rows must be written in
    // increasing order, as the loop does.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmpdir.data();
    std::unique_ptr<lxw_workbook, WorkbookDeleter> workbook(workbook_new_opt(partialName.constData(), &options));
    if (!workbook) {
        setError(error, QStringLiteral("Cannot start the workbook '%1'.").arg(workbookPath));
        return false;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), nullptr);
    lxw_format* cellFormat = workbook_add_format(workbook.get());
    lxw_format* dateFormat = workbook_add_format(workbook.get());
    lxw_format* dateTimeFormat = workbook_add_format(workbook.get());
    if (!sheet || !cellFormat || !dateFormat || !dateTimeFormat) {
        setError(error, lxwText(LXW_ERROR_MEMORY_MALLOC_FAILED));
        return false;
    }
    for (lxw_format* f : {cellFormat, dateFormat, dateTimeFormat}) {
        format_set_font_name(f, kFontName);
        format_set_font_size(f, kFontSize);
    }
    format_set_num_format_index(dateFormat, kShortDateFormat);
    format_set_num_format_index(dateTimeFormat, kShortDateTimeFormat);

    const Formats formats{cellFormat, dateFormat, dateTimeFormat};
    std::array<int, columnCount> widest{};  // characters of each column's longest value
    qint64 row = 0;
    int step;
    while ((step = sqlite3_step(statement.get())) == SQLITE_ROW) {
        // Checked before a row is written, so a table of exactly maxRows rows succeeds and row
        // maxRows + 1 fails the whole export.
        if (row >= maxRows) {
            setError(error, QStringLiteral("The table has more than %1 rows, more than one sheet holds.")
                                .arg(maxRows));
            return false;
        }
        const lxw_row_t sheetRow = static_cast<lxw_row_t>(row);
        for (int col = 0; col < columnCount; ++col) {
            int width = 0;
            const lxw_error result = writeCell(statement.get(), col, sheet, sheetRow, formats, &width);
            widest[col] = std::max(widest[col], width);
            if (result != LXW_NO_ERROR) {
                // Row numbers in the message start at 1, as the sheet shows them.
                setError(error, QStringLiteral("Row %1, field '%2': %3")
                                    .arg(row + 1)
                                    .arg(QLatin1String(kFieldNames[col]), lxwText(result)));
                return false;
            }
        }
        ++row;
        if (progress && row % kProgressEvery == 0)
            progress(row);
    }
    // The loop ends with SQLITE_DONE only after every row was read; any other code, such as a busy
    // or damaged database, fails the export.
    if (step != SQLITE_DONE) {
        setError(error, QString::fromUtf8(sqlite3_errmsg(handle)));
        return false;
    }
    // Finalizes the statement as soon as reading ends, before the workbook is closed.
    statement.reset();

    for (int col = 0; col < columnCount; ++col) {
        if (widest[col] == 0)
            continue;  // nothing in it: the column keeps the sheet's default width
        // Arial at 10 pt is about as wide per character as the digit width the sheet counts in,
        // plus a margin on both sides.
        const double width = std::min(kMaxColumnWidth, widest[col] * 1.1 + 1.5);
        // The null format leaves the cells' own formats in place.
        worksheet_set_column(sheet, static_cast<lxw_col_t>(col), static_cast<lxw_col_t>(col), width, nullptr);
    }
    // Row 1 and column 0, counted from zero, make A2.
    worksheet_set_selection(sheet, 1, 0, 1, 0);

    // workbook_close frees the workbook whatever it returns, so ownership is released first, which
    // keeps the deleter from freeing it a second time.
    const lxw_error closed = workbook_close(workbook.release());
    if (closed != LXW_NO_ERROR) {
        setError(error, QStringLiteral("Cannot write the workbook '%1': %2").arg(workbookPath, lxwText(closed)));
        return false;
    }
    // A plain rename, which never replaces a file; the temporary file object would otherwise
    // remove the renamed file when it goes.
    QFile written(partial.fileName());
    if (!written.rename(workbookPath)) {
        setError(error, QStringLiteral("Cannot write the workbook '%1': %2").arg(workbookPath, written.errorString()));
        return false;
    }
    // Auto-remove is switched off only after the rename, so every earlier failure still deletes
    // the partial file.
    partial.setAutoRemove(false);
    // A final call reports the exact count, which is usually not a multiple of 8192.
    if (progress)
        progress(row);
    if (rowsWritten)
        *rowsWritten = row;
    return true;
}

} // namespace cb
