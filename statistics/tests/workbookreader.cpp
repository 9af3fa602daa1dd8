#include "workbookreader.h"

#include <QProcess>
#include <QXmlStreamReader>

namespace {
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
} // namespace

Workbook Workbook::read(const QString& path)
{
    Workbook book;
    QByteArray sheetXml, stylesXml;
    if (!unzipPart(path, QStringLiteral("xl/worksheets/sheet1.xml"), &sheetXml, &book.error) ||
        !unzipPart(path, QStringLiteral("xl/styles.xml"), &stylesXml, &book.error))
        return book;

    QXmlStreamReader sheet(sheetXml);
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
            for (int c = min; c <= max; ++c)
                book.columnWidths.insert(c, a.value(QLatin1String("width")).toDouble());
        } else if (name == QLatin1String("row")) {
            book.rows << a.value(QLatin1String("r")).toInt();
        } else if (name == QLatin1String("c")) {
            cellRef = a.value(QLatin1String("r")).toString();
            SheetCell cell;
            cell.type = a.value(QLatin1String("t")).toString();
            cell.style = a.value(QLatin1String("s")).toInt();
            book.cells.insert(cellRef, cell);
        } else if (name == QLatin1String("v") || name == QLatin1String("t")) {
            SheetCell& cell = book.cells[cellRef];
            cell.value += sheet.readElementText();
            cell.hasValue = true;
        }
    }
    if (sheet.hasError()) {
        book.error = QStringLiteral("sheet1.xml: ") + sheet.errorString();
        return book;
    }

    QXmlStreamReader styles(stylesXml);
    QList<QPair<QString, double>> fonts;
    bool inFonts = false, inCellXfs = false;
    while (!styles.atEnd()) {
        styles.readNext();
        const auto name = styles.name();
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
            fonts.append({QString(), 0});
        } else if (inFonts && name == QLatin1String("sz") && !fonts.isEmpty()) {
            fonts.last().second = a.value(QLatin1String("val")).toDouble();
        } else if (inFonts && name == QLatin1String("name") && !fonts.isEmpty()) {
            fonts.last().first = a.value(QLatin1String("val")).toString();
        } else if (inCellXfs && name == QLatin1String("xf")) {
            CellStyle style;
            style.numberFormat = a.value(QLatin1String("numFmtId")).toInt();
            const auto font = fonts.value(a.value(QLatin1String("fontId")).toInt());
            style.fontName = font.first;
            style.fontSize = font.second;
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
