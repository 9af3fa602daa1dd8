#pragma once

#include <QString>

#include <functional>

class QUrl;

namespace cb {

// Opens a file in a program outside this one; false when nothing could open it. Windows take one
// so that another can stand in for the desktop's.
using Opener = std::function<bool(const QUrl&)>;

// Opens the file through QDesktopServices, after making sure the desktop knows a program for the
// file's type where it can tell.
bool openInDesktop(const QUrl& url);

// Opens the workbook at path with opener, or in the desktop's program when opener is empty. False
// with *error saying where the workbook was saved when nothing opened it.
bool openWorkbook(const QString& path, const Opener& opener, QString* error);

} // namespace cb
