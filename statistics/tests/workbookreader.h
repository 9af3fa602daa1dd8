#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

// Reads back what a test needs from an .xlsx file: the first sheet's cells, selection and column
// widths, and the fonts and number formats of the cell styles. The archive is opened with unzip.
// The file is also read by a spreadsheet reader (openpyxl): a file it refuses is not read, and
// `values` holds every sheet's cells as that reader types them.
struct SheetCell
{
    QString type;  // the cell's t attribute: "inlineStr", "s", "str", or empty for a number
    QString value; // text of <v>, or of <is><t>
    int style = 0; // index into the cell styles
    bool hasValue = false;
};

struct CellStyle
{
    int numberFormat = 0;
    QString fontName;
    double fontSize = 0;
};

struct Workbook
{
    bool ok = false;
    QString error;
    QHash<QString, SheetCell> cells; // by reference, "A1"
    QList<int> rows;                 // row numbers in file order
    QString activeCell;
    QString selection;
    QHash<int, double> columnWidths; // by 1-based column number
    QList<CellStyle> styles;
    // Sheet by sheet, in order: each cell as the spreadsheet reader gives it, by reference: a
    // double for a number, a QDate for a date, a QString for text, a bool for yes/no.
    QList<QHash<QString, QVariant>> values;
    QStringList sheetNames;

    static Workbook read(const QString& path);
    CellStyle styleOf(const QString& cell) const { return styles.value(cells.value(cell).style); }
};
