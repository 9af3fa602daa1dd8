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
// A symbolic link at path is written through: the new file replaces the file the link names, and
// the link stays (an installation's links into its changing data, in folders only an administrator
// may write). In a folder shared by a group (set-group-ID), the new file's group gets what its
// owner has, so the group's next member can read and replace it whatever umask the writer had.
//
// The bytes go to a temporary file in the same folder ("<name>.XXXXXX.part"); every write, the
// sync to disk and the close are checked before that file is renamed over the old one, so on any
// failure the old file stays as it was, nothing half-written is left behind, and *error says why.
// Leftovers of an earlier write that was killed ("<name>.part", "<name>.XXXXXX.part" and the
// "<name>.XXXXXX" files of Qt's QSaveFile) are removed first; a temporary file that a running
// writer still holds is left alone.
bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                    Access access = Access::Keep);

// The file a symbolic link at path names, followed through every link; path itself when it is
// no link. The named file need not exist.
QString linkTarget(const QString& path);

// In a folder shared by a group (set-group-ID), gives the file at path the same read and write
// for its group as for its owner; elsewhere, and on systems without such folders, does nothing.
// False (error says why) when the permissions could not be changed.
bool shareWithFolderGroup(const QString& path, QString* error = nullptr);

// Whether entry, a file name in the same folder as the file name, looks like a leftover of a
// killed write of that file (see above).
bool isLeftoverOf(const QString& name, const QString& entry);

// Removes file, a leftover of some writer's temporary file, unless a running writer still holds
// it (locked, as the writer above holds its own until the rename). A link or anything but a
// plain file is kept. True when it was removed.
bool removeUnheldLeftover(const QString& file);

// An exclusive lock on the whole of an open file (its descriptor), waited for up to timeoutMs and
// released when it goes out of scope.
class FileLock
{
public:
    FileLock(int fd, int timeoutMs);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool isHeld() const { return m_held; }
    // Why the lock is not held: another program holds the file, or the system refused the lock.
    QString failure() const;

private:
    int m_fd;
    bool m_held = false;
    QString m_refusal; // the system's reason, when it refused the lock outright
};

// Flushes what the system holds of the open file to the disk. False when it failed (errno says why).
bool syncToDisk(int fd);

} // namespace cb::files
