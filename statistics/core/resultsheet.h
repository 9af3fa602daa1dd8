#pragma once

#include "statisticsexport.h"

#include <xlsxwriter.h>

#include <array>

namespace cb {

class RowReader;

// The sheet of a results export, laid out as StatisticsExport says, written a row at a time as a
// RowReader reads them.
class ResultSheet
{
public:
    // Adds the sheet and its formats to the workbook.
    bool start(lxw_workbook* workbook, QString* error);
    // Writes the reader's current row as the sheet's row (counted from 0).
    bool writeRow(RowReader& reader, qint64 row, QString* error);
    // Sets the columns' widths and the selected cell once every row is written.
    void finish();
    // Cells whose text was cut to maxCellText characters.
    qint64 cutCells() const { return m_cutCells; }

private:
    // Writes one field of the current row into its cell; *width gets the characters it shows and
    // *cut is set when its text was longer than a cell holds.
    lxw_error writeCell(RowReader& reader, int col, lxw_row_t row, int* width, bool* cut);

    struct Formats
    {
        lxw_format* cell = nullptr;     // every cell: the font
        lxw_format* date = nullptr;     // a date: the font and the short date format
        lxw_format* dateTime = nullptr; // a date with a time of day
    };
    lxw_worksheet* m_sheet = nullptr;
    Formats m_formats;
    std::array<int, StatisticsExport::columnCount> m_widest{}; // characters of each column's longest value
    qint64 m_cutCells = 0;
};

} // namespace cb
