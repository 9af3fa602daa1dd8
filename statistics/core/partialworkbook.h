#pragma once

#include <QString>

#include <xlsxwriter.h>

#include <memory>

class QTemporaryFile;

namespace cb {

// The look every workbook of the statistics shares: the font of every cell, and column widths.
lxw_format* addCellFormat(lxw_workbook* workbook);
// The width of a column whose longest value has this many characters.
double columnWidth(int characters);
// libxlsxwriter's words for a failure.
QString lxwText(lxw_error code);
// The system's words for an errno code.
QString systemError(int code);
// The text for formats or sheets that could not be made.
QString noMemoryText();

// True when something stands at path: a file, a folder, or a link, even one that leads nowhere.
bool nameTaken(const QString& path);

// A workbook written under a temporary name beside its target (".<name>.XXXXXX.part") and moved
// into place only when it is complete, never over anything that has taken the name meanwhile and
// never through a link; until then, and on any failure, the temporary file is removed when this
// goes. The temporary file stays open and locked until then, so that another export's clean-up
// leaves it; those that killed exports left behind are removed when a new one starts.
class PartialWorkbook
{
public:
    PartialWorkbook();
    ~PartialWorkbook();
    PartialWorkbook(const PartialWorkbook&) = delete;
    PartialWorkbook& operator=(const PartialWorkbook&) = delete;

    bool start(const QString& workbookPath, QString* error);
    lxw_workbook* workbook() const { return m_workbook.get(); }
    // Closes the workbook and moves it into place.
    bool finish(QString* error);

private:
    struct WorkbookDeleter
    {
        void operator()(lxw_workbook* workbook) const { lxw_workbook_free(workbook); }
    };
    QString m_target;
    std::unique_ptr<QTemporaryFile> m_file;
    std::unique_ptr<lxw_workbook, WorkbookDeleter> m_workbook;
};

} // namespace cb
