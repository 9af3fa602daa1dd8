#include "resultsheet.h"

#include "errortext.h"
#include "messages.h"
#include "partialworkbook.h"
#include "resultsstore.h"

#include <QByteArray>
#include <QDate>

#include <algorithm>

namespace cb {

namespace {

// Excel's built-in number formats that follow the system's short date (and time) format.
constexpr uint8_t kShortDateFormat = 14;
constexpr uint8_t kShortDateTimeFormat = 22;
// Characters a date shows as, without and with its time of day.
constexpr int kDateWidth = 10;
constexpr int kDateTimeWidth = 16;
constexpr int kMaxCellText = StatisticsExport::maxCellText;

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

// Bytes of the longest head of a UTF-8 text that a cell holds: at most maxCellText UTF-16
// units, cut between two characters.
int cellTextBytes(const unsigned char* text, int bytes)
{
    // Every character takes at least as many bytes as UTF-16 units.
    if (bytes <= kMaxCellText)
        return bytes;
    int units = 0;
    int i = 0;
    while (i < bytes) {
        const unsigned char c = text[i];
        const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        const int needed = length == 4 ? 2 : 1; // beyond the basic plane: a surrogate pair
        if (units + needed > kMaxCellText)
            break;
        units += needed;
        i = std::min(bytes, i + length);
    }
    return i;
}

} // namespace

bool ResultSheet::start(lxw_workbook* workbook, QString* error)
{
    m_sheet = workbook_add_worksheet(workbook, nullptr);
    m_formats = {addCellFormat(workbook), addCellFormat(workbook), addCellFormat(workbook)};
    if (!m_sheet || !m_formats.cell || !m_formats.date || !m_formats.dateTime) {
        setError(error, noMemoryText());
        return false;
    }
    format_set_num_format_index(m_formats.date, kShortDateFormat);
    format_set_num_format_index(m_formats.dateTime, kShortDateTimeFormat);
    return true;
}

bool ResultSheet::writeRow(RowReader& reader, qint64 row, QString* error)
{
    if (row >= StatisticsExport::maxRows) {
        setError(error, msg::text(msg::Id::StatsTooManyRows).arg(StatisticsExport::maxRows));
        return false;
    }
    const lxw_row_t sheetRow = static_cast<lxw_row_t>(row);
    for (int col = 0; col < StatisticsExport::columnCount; ++col) {
        int width = 0;
        bool cut = false;
        const lxw_error result = writeCell(reader, col, sheetRow, &width, &cut);
        m_widest[size_t(col)] = std::max(m_widest[size_t(col)], width);
        if (cut)
            ++m_cutCells;
        if (result != LXW_NO_ERROR) {
            setError(error, msg::withDetails(msg::text(msg::Id::StatsCellCannotWrite)
                                                 .arg(row + 1)
                                                 .arg(schema::statisticsColumnName(col)),
                                             lxwText(result)));
            return false;
        }
    }
    return true;
}

void ResultSheet::finish()
{
    for (int col = 0; col < StatisticsExport::columnCount; ++col) {
        if (m_widest[size_t(col)] == 0)
            continue; // nothing in it: the column keeps the sheet's default width
        worksheet_set_column(m_sheet, static_cast<lxw_col_t>(col), static_cast<lxw_col_t>(col),
                             columnWidth(m_widest[size_t(col)]), nullptr);
    }
    worksheet_set_selection(m_sheet, 1, 0, 1, 0);
}

// Writes one field of the current row into its cell; *width gets the characters it shows and
// *cut is set when its text was longer than a cell holds.
// Text, and any value that is not what its column holds, goes in as the text stored.
lxw_error ResultSheet::writeCell(RowReader& reader, int col, lxw_row_t row, int* width, bool* cut)
{
    const lxw_col_t sheetCol = static_cast<lxw_col_t>(col);
    const RowReader::ValueType type = reader.type(col);
    if (type == RowReader::ValueType::Null)
        return worksheet_write_blank(m_sheet, row, sheetCol, m_formats.cell);
    if (columnKind(col) == ColumnKind::Number && type == RowReader::ValueType::Integer) {
        const qint64 whole = reader.integer(col);
        *width = digitCount(whole);
        return worksheet_write_number(m_sheet, row, sheetCol, static_cast<double>(whole), m_formats.cell);
    }

    int bytes = 0;
    const char* text = reader.text(col, &bytes);
    if (!text)
        return LXW_ERROR_MEMORY_MALLOC_FAILED;
    const auto* utf8 = reinterpret_cast<const unsigned char*>(text);
    if (columnKind(col) == ColumnKind::Number) {
        double number = 0;
        if (type == RowReader::ValueType::Real ||
            (type == RowReader::ValueType::Text && parseNumber(utf8, bytes, &number))) {
            if (type == RowReader::ValueType::Real)
                number = reader.real(col);
            *width = bytes;
            return worksheet_write_number(m_sheet, row, sheetCol, number, m_formats.cell);
        }
    } else if (columnKind(col) == ColumnKind::Date && type == RowReader::ValueType::Text) {
        lxw_datetime date;
        bool hasTime = false;
        if (parseDate(utf8, bytes, &date, &hasTime)) {
            *width = hasTime ? kDateTimeWidth : kDateWidth;
            return worksheet_write_datetime(m_sheet, row, sheetCol, &date,
                                            hasTime ? m_formats.dateTime : m_formats.date);
        }
    }
    const int kept = cellTextBytes(utf8, bytes);
    *width = longestLine(utf8, kept);
    if (kept == bytes)
        return worksheet_write_string(m_sheet, row, sheetCol, text, m_formats.cell);
    *cut = true;
    const QByteArray head(text, kept);
    return worksheet_write_string(m_sheet, row, sheetCol, head.constData(), m_formats.cell);
}

} // namespace cb
