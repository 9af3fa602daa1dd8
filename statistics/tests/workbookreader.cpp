/*
 * Builds a Workbook from an .xlsx file in three steps. First a Python reader, run as a child
 * process, supplies typed values for every sheet. Then unzip extracts the first worksheet's XML
 * and the styles XML, and QXmlStreamReader scans them for the selection, column widths, rows, raw
 * cells, fonts and cell formats. A failing step leaves its message in error and returns the book
 * early with ok still false, so ok is true only after all three succeed. A cell's font and format
 * are resolved later through styleOf, which uses the cell's s attribute as an index into styles.
 */
#include "workbookreader.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QXmlStreamReader>

namespace {
// unzip -p writes the member's bytes to standard output, so the whole part is read from stdout
// once the process ends. A start failure, 60 s passing, a crash or a nonzero exit code all count
// as failure, with stderr quoted in *error.
bool unzipPart(const QString& archive, const QString& part, QByteArray* out, QString* error)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, part});
    if (!unzip.waitForFinished(60000) || unzip.exitStatus() != QProcess::NormalExit ||
        unzip.exitCode() != 0) {
        *error = QStringLiteral("unzip %1 %2 failed: %3")
                     .arg(archive, part, QString::fromLocal8Bit(unzip.readAllStandardError()));
        return false;
    }
    *out = unzip.readAllStandardOutput();
    return true;
}
// Reads the file with the spreadsheet reader; false with its refusal in *error.
bool readAsSpreadsheet(const QString& path, Workbook* book)
{
    QProcess reader;
    // Debian's own interpreter, which has the reader installed, whatever else is on the path.
    reader.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(COURSEBOOK_WORKBOOK_READER), path});
    if (!reader.waitForFinished(120000) || reader.exitStatus() != QProcess::NormalExit ||
        reader.exitCode() != 0) {
        book->error = QStringLiteral("the spreadsheet reader refused %1: %2")
                          .arg(path, QString::fromUtf8(reader.readAllStandardError()));
        return false;
    }
    // The reader's stdout should be a JSON array of sheets, each with a "name" and a "cells"
    // object that maps a reference to a [type, value] pair. Output that is not an array parses as
    // an empty array, which leaves values and sheetNames empty and returns true.
    const QJsonArray sheets = QJsonDocument::fromJson(reader.readAllStandardOutput()).array();
    for (const QJsonValue& sheet : sheets) {
        QHash<QString, QVariant> cells;
        const QJsonObject read = sheet[QLatin1String("cells")].toObject();
        for (auto it = read.begin(); it != read.end(); ++it) {
            const QJsonArray cell = it.value().toArray();
            const QString type = cell.at(0).toString();
            const QJsonValue value = cell.at(1);
            // A missing pair element reads as an undefined value, so a cell with no type tag falls
            // through to the string branch with empty text.
            if (type == QLatin1String("n"))
                cells.insert(it.key(), value.toDouble());
            else if (type == QLatin1String("d"))
                cells.insert(it.key(), QDate::fromString(value.toString(), Qt::ISODate));
            else if (type == QLatin1String("b"))
                cells.insert(it.key(), value.toBool());
            else
                cells.insert(it.key(), value.toString());
        }
        // Both lists are appended together, so index i in values and sheetNames names the same
        // sheet.
        book->values << cells;
        book->sheetNames << sheet[QLatin1String("name")].toString();
    }
    return true;
}
} // namespace

Workbook Workbook::read(const QString& path)
{
    Workbook book;
    // A file the spreadsheet reader refuses returns at once with only error set, before any
    // archive part is extracted.
    if (!readAsSpreadsheet(path, &book))
        return book;
    QByteArray sheetXml, stylesXml;
    if (!unzipPart(path, QStringLiteral("xl/worksheets/sheet1.xml"), &sheetXml, &book.error) ||
        !unzipPart(path, QStringLiteral("xl/styles.xml"), &stylesXml, &book.error))
        return book;

    QXmlStreamReader sheet(sheetXml);
    // cellRef holds the reference of the last <c> start tag, so the <v> or <t> elements nested
    // inside it, which come later in the stream, add their text to that cell.
    QString cellRef;
    while (!sheet.atEnd()) {
        sheet.readNext();
        if (!sheet.isStartElement())
            continue;
        const auto a = sheet.attributes();
        const auto name = sheet.name();
        if (name == QLatin1String("selection")) {
            book.activeCell = a.value(QLatin1String("activeCell")).toString();
            book.selection = a.value(QLatin1String("sqref")).toString();
        } else if (name == QLatin1String("col")) {
            const int min = a.value(QLatin1String("min")).toInt();
            const int max = a.value(QLatin1String("max")).toInt();
            // A <col> element covers columns min through max inclusive, all with one width; min=2,
            // max=4, width=12.5 puts 12.5 under keys 2, 3 and 4.
            for (int c = min; c <= max; ++c)
                book.columnWidths.insert(c, a.value(QLatin1String("width")).toDouble());
        } else if (name == QLatin1String("row")) {
            book.rows << a.value(QLatin1String("r")).toInt();
        } else if (name == QLatin1String("c")) {
            cellRef = a.value(QLatin1String("r")).toString();
            SheetCell cell;
            cell.type = a.value(QLatin1String("t")).toString();
            cell.style = a.value(QLatin1String("s")).toInt();
            // insert replaces an earlier cell with the same reference, so a repeated reference
            // keeps only the last one's type and style.
            book.cells.insert(cellRef, cell);
        } else if (name == QLatin1String("v") || name == QLatin1String("t")) {
            // Text is appended rather than set, so several <t> runs of one inline string are
            // joined; operator[] creates the cell if no <c> preceded it, and hasValue becomes true
            // even for empty text.
            SheetCell& cell = book.cells[cellRef];
            cell.value += sheet.readElementText();
            cell.hasValue = true;
        }
    }
    // A parse error makes atEnd true and ends the loop; the parser's message is kept, prefixed
    // with the part's name.
    if (sheet.hasError()) {
        book.error = QStringLiteral("sheet1.xml: ") + sheet.errorString();
        return book;
    }

    QXmlStreamReader styles(stylesXml);
    QList<QPair<QString, double>> fonts;
    // The flags limit <font>, <sz>, <name> and <xf> to the <fonts> and <cellXfs> sections;
    // elements with the same names elsewhere in the styles part are ignored.
    bool inFonts = false, inCellXfs = false;
    while (!styles.atEnd()) {
        styles.readNext();
        const auto name = styles.name();
        // End tags are handled before the start-element test because they are what clear the
        // section flags.
        if (styles.isEndElement()) {
            if (name == QLatin1String("fonts"))
                inFonts = false;
            if (name == QLatin1String("cellXfs"))
                inCellXfs = false;
            continue;
        }
        if (!styles.isStartElement())
            continue;
        const auto a = styles.attributes();
        if (name == QLatin1String("fonts")) {
            inFonts = true;
        } else if (name == QLatin1String("cellXfs")) {
            inCellXfs = true;
        } else if (inFonts && name == QLatin1String("font")) {
            // Each <font> adds an entry with an empty name and size 0, filled in by the <sz> and
            // <name> children that follow it; a font lacking either keeps that default.
            fonts.append({QString(), 0});
        } else if (inFonts && name == QLatin1String("sz") && !fonts.isEmpty()) {
            fonts.last().second = a.value(QLatin1String("val")).toDouble();
        } else if (inFonts && name == QLatin1String("name") && !fonts.isEmpty()) {
            fonts.last().first = a.value(QLatin1String("val")).toString();
        } else if (inCellXfs && name == QLatin1String("xf")) {
            CellStyle style;
            style.numberFormat = a.value(QLatin1String("numFmtId")).toInt();
            // QList::value gives a default pair for a fontId outside the list, so such an id
            // yields a style with an empty font name and size 0 rather than an error.
            const auto font = fonts.value(a.value(QLatin1String("fontId")).toInt());
            style.fontName = font.first;
            style.fontSize = font.second;
            // styles keeps cellXfs order, so a style's position is the index that a cell's s
            // attribute refers to.
            book.styles << style;
        }
    }
    if (styles.hasError()) {
        book.error = QStringLiteral("styles.xml: ") + styles.errorString();
        return book;
    }
    book.ok = true;
    return book;
}
