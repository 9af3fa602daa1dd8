#include "partialworkbook.h"

#include "errortext.h"
#include "messages.h"
#include "wholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>

namespace cb {

namespace {

constexpr const char* kFontName = "Arial cur";
constexpr double kFontSize = 10;
// The widest column a sheet allows, in characters.
constexpr double kMaxColumnWidth = 255;
// Tries at a temporary name before giving up on the folder.
constexpr int kNameAttempts = 10;

// Moves the finished workbook from to its name. Whatever stands at the name already (a file, or a
// link that may lead anywhere) stays as it is and the move fails; no link is ever followed.
bool placeWorkbook(const QString& from, const QString& to, QString* error)
{
#ifdef Q_OS_UNIX
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    int code = 0;
#ifdef Q_OS_LINUX
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    code = errno;
    // File systems that cannot rename without replacing can still link without replacing.
    if (code == EINVAL || code == ENOSYS || code == ENOTSUP) {
        code = 0;
#endif
        if (::link(source.constData(), target.constData()) == 0) {
            ::unlink(source.constData());
            return true;
        }
        code = errno;
#ifdef Q_OS_LINUX
    }
#endif
    setError(error, code == EEXIST ? msg::text(msg::Id::StatsWorkbookNameTaken).arg(to)
                                   : msg::withDetails(msg::text(msg::Id::StatsWorkbookCannotWrite).arg(to),
                                                      systemError(code)));
    return false;
#else
    // A plain rename, which never replaces a file.
    QFile written(from);
    if (!written.rename(to)) {
        setError(error, msg::withDetails(msg::text(msg::Id::StatsWorkbookCannotWrite).arg(to),
                                         written.errorString()));
        return false;
    }
    return true;
#endif
}

// The temporary name of a workbook being written: ".<name>.XXXXXX.part" beside it.
const QLatin1String kPartialSuffix(".XXXXXX.part");

// Removes the temporary files that killed exports left in folder; those of exports still running
// are locked and stay.
void removeStalePartials(const QDir& folder)
{
    const QStringList entries = folder.entryList({QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden);
    for (const QString& entry : entries) {
        if (entry.size() > kPartialSuffix.size() + 1 &&
            files::isLeftoverOf(entry.chopped(kPartialSuffix.size()), entry))
            files::removeUnheldLeftover(folder.filePath(entry));
    }
}

} // namespace

lxw_format* addCellFormat(lxw_workbook* workbook)
{
    lxw_format* format = workbook_add_format(workbook);
    if (format) {
        format_set_font_name(format, kFontName);
        format_set_font_size(format, kFontSize);
    }
    return format;
}

double columnWidth(int characters)
{
    // Arial at 10 pt is about as wide per character as the digit width the sheet counts in, plus a
    // margin on both sides.
    return std::min(kMaxColumnWidth, characters * 1.1 + 1.5);
}

QString noMemoryText()
{
    return msg::withDetails(msg::text(msg::Id::StatsNoMemory), lxwText(LXW_ERROR_MEMORY_MALLOC_FAILED));
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

QString lxwText(lxw_error code)
{
    return QString::fromUtf8(lxw_strerror(code));
}

bool nameTaken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

PartialWorkbook::PartialWorkbook() = default;

PartialWorkbook::~PartialWorkbook() = default;

bool PartialWorkbook::start(const QString& workbookPath, QString* error)
{
    m_target = workbookPath;
    const QFileInfo target(workbookPath);
    removeStalePartials(target.absoluteDir());
    for (int attempt = 1;; ++attempt) {
        m_file = std::make_unique<QTemporaryFile>(
            target.absoluteDir().filePath(QLatin1Char('.') + target.completeBaseName() + kPartialSuffix));
        if (!m_file->open()) {
            setError(error,
                     msg::withDetails(msg::text(msg::Id::StatsCannotCreateFileIn).arg(target.absolutePath()),
                                      m_file->errorString()));
            return false;
        }
#ifdef Q_OS_UNIX
        // Another export's clean-up that came between the making and the lock has removed it:
        // take another name.
        struct stat st = {};
        if (::flock(m_file->handle(), LOCK_EX) == 0 && ::fstat(m_file->handle(), &st) == 0 &&
            st.st_nlink == 0 && attempt < kNameAttempts)
            continue;
#else
        m_file->close();
#endif
        break;
    }
    const QByteArray partialName = QFile::encodeName(m_file->fileName());
    QByteArray tmpdir = QFile::encodeName(target.absolutePath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmpdir.data();
    m_workbook.reset(workbook_new_opt(partialName.constData(), &options));
    if (!m_workbook) {
        setError(error, msg::text(msg::Id::StatsWorkbookCannotStart).arg(workbookPath));
        return false;
    }
    return true;
}

bool PartialWorkbook::finish(QString* error)
{
    const lxw_error closed = workbook_close(m_workbook.release());
    if (closed != LXW_NO_ERROR) {
        setError(error, msg::withDetails(msg::text(msg::Id::StatsWorkbookCannotWrite).arg(m_target),
                                         lxwText(closed)));
        return false;
    }
    if (!placeWorkbook(m_file->fileName(), m_target, error))
        return false;
    // The temporary name is gone; its file object must not remove whatever takes it next.
    m_file->setAutoRemove(false);
    return true;
}

} // namespace cb
