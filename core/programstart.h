#pragma once

#include <QString>

namespace cb {

// Starts a program by a path relative to the current folder, as a separate process that inherits
// the current folder; nothing waits for it. Returns whether it started; callers that must report
// nothing simply ignore the result.
bool startProgram(const QString& relativePath);

// Every program calls this right after its application object is made (which sets the C
// library's locale from the environment): the C library formats and reads numbers with a full
// stop again, whatever the desktop's language, so the numbers that libraries write into files
// (the workbooks' XML) stay valid. Qt's own number formatting follows QLocale and is unaffected.
void keepCNumericLocale();

} // namespace cb
