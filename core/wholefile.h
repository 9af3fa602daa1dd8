#pragma once

#include <QByteArray>
#include <QString>

namespace cb::files {

// Who may read and write a file the writer below creates.
enum class Access {
    Keep,     // an existing file keeps its permissions; a new one gets the usual ones
    OwnerOnly // only the owner may read and write
};

// Replaces the file at path with bytes, whole or not at all.
//
// The bytes go to a temporary file in the same folder ("<name>.XXXXXX.part"); every write, the
// sync to disk and the close are checked before that file is renamed over the old one, so on any
// failure the old file stays as it was, nothing half-written is left behind, and *error says why.
// Leftovers of an earlier write that was killed ("<name>.part", "<name>.XXXXXX.part" and the
// "<name>.XXXXXX" files of Qt's QSaveFile) are removed first; a temporary file that a running
// writer still holds is left alone.
bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                    Access access = Access::Keep);

// Whether entry, a file name in the same folder as the file name, looks like a leftover of a
// killed write of that file (see above).
bool isLeftoverOf(const QString& name, const QString& entry);

// Removes file, a leftover of some writer's temporary file, unless a running writer still holds
// it (locked, as the writer above holds its own until the rename). A link or anything but a
// plain file is kept. True when it was removed.
bool removeUnheldLeftover(const QString& file);

} // namespace cb::files
