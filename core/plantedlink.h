#pragma once

#include <QString>

#include <functional>

namespace cb::files {

// Whether a folder may have entries added, removed or renamed by the running user.
using FolderTest = std::function<bool(const QString& folder)>;

// The running user's own right to write in folder.
bool userMayWriteFolder(const QString& folder);

// Whether an account other than the running one may write in folder: it belongs to another
// account, or its group or everyone may write it. The test for a program run by the system's
// administrator, who may write in every folder.
bool othersMayWriteFolder(const QString& folder);

// Whether path is a symbolic link lying in a folder that mayWrite says is writable, or leads
// through such a link: anyone able to write there could have put it there to send the program's
// writes to a file of their choice. A link in a folder only an administrator can write (an
// installed package's own) is no such link, as long as the links it leads through are not either.
bool isPlantedLink(const QString& path, const FolderTest& mayWrite = userMayWriteFolder);

// Whether the data file at path may be written: false, with *error saying why (in Russian), when
// it is a planted link (above).
bool mayWriteDataFile(const QString& path, QString* error, const FolderTest& mayWrite = userMayWriteFolder);
// The refusal mayWriteDataFile gives for path.
QString plantedLinkRefusal(const QString& path);

} // namespace cb::files
