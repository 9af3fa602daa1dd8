/*
 * Writes the question analysis to a new xlsx workbook through libxlsxwriter. The workbook has one
 * sheet: a bold title row taken from the model's long titles, then one row per question. Shares,
 * discrimination and whole numbers each get their own number format. A path that already exists is
 * refused. PartialWorkbook opens the file before writing and finishes it afterwards.
 */
#include "statisticsexport.h"

#include "errortext.h"
#include "messages.h"
#include "partialworkbook.h"
#include "questionanalysismodel.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>

// The question analysis as a workbook.

namespace cb {

namespace {
// Shares in per cent with one decimal; the discrimination with two.
const char* const kShareFormat = "0.0";
const char* const kIndexFormat = "0.00";
// The narrowest column, in characters: room for the figures under a short title.
constexpr double kMinColumnWidth = 8;
} // namespace

bool StatisticsExport::writeAnalysis(const QuestionAnalysis& analysis, const QString& workbookPath,
                                     QString* error)
{
    // An existing file is never overwritten; the caller must supply a free name, for example from
    // newWorkbookPath.
    if (nameTaken(workbookPath)) {
        setError(error, msg::text(msg::Id::StatsFileExists).arg(workbookPath));
        return false;
    }
    PartialWorkbook partial;
    if (!partial.start(workbookPath, error))
        return false;
    lxw_workbook* workbook = partial.workbook();
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Анализ вопросов");
    lxw_format* title = addCellFormat(workbook);
    lxw_format* whole = addCellFormat(workbook);
    lxw_format* share = addCellFormat(workbook);
    lxw_format* index = addCellFormat(workbook);
    // The sheet and all four formats are checked together, and any null among them is reported as
    // lack of memory.
    if (!sheet || !title || !whole || !share || !index) {
        setError(error, noMemoryText());
        return false;
    }
    format_set_bold(title);
    format_set_num_format(share, kShareFormat);
    format_set_num_format(index, kIndexFormat);

    lxw_error result = LXW_NO_ERROR;
    // The loop stops at the first failed write, and result carries that error to the check after
    // the data rows. Column widths are not checked.
    for (int c = 0; c < QuestionAnalysisModel::ColumnCount && result == LXW_NO_ERROR; ++c) {
        const QString text = QuestionAnalysisModel::longTitle(c);
        result = worksheet_write_string(sheet, 0, lxw_col_t(c), text.toUtf8().constData(), title);
        // The width follows the title length but never drops below kMinColumnWidth, so a short
        // title still leaves room for the figures.
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c),
                             std::max(kMinColumnWidth, columnWidth(int(text.size()))), nullptr);
    }
    lxw_row_t row = 1;
    for (const QuestionFigures& f : analysis.questions) {
        // The result test also stops every later row once a write fails, so no further cells are
        // written.
        for (int c = 0; c < QuestionAnalysisModel::ColumnCount && result == LXW_NO_ERROR; ++c) {
            const double v = QuestionAnalysisModel::value(f, c);
            // Right and unanswered shares get one decimal, discrimination gets two, and every
            // other column uses the plain format.
            lxw_format* format =
                c == QuestionAnalysisModel::RightShare || c == QuestionAnalysisModel::UnansweredShare ? share
                : c == QuestionAnalysisModel::Discrimination                                          ? index
                                                                                                      : whole;
            // A NaN value becomes a blank cell that keeps its column format, instead of a number.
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
    // Freezing the first row keeps the titles in view; finish then completes the file and reports
    // its own errors.
    worksheet_freeze_panes(sheet, 1, 0);
    return partial.finish(error);
}

} // namespace cb
