/*
 * Maps course page files to coursebook-page URLs and back, keeping them within two folder prefixes
 * fixed at construction. The constructors normalise each folder through folderPrefix. urlOf
 * matches a path's text against the program folder first, then the current folder, and nameInside
 * refuses names that climb out. fileOf resolves a URL's host to its folder and canonicalises both
 * the folder and the file, so links are followed before the containment test. pathOf rebuilds the
 * path from text alone and never touches the disk.
 */
#include "pagefolders.h"

#include "anchors.h"

#include <QDir>
#include <QFileInfo>

namespace cb {

namespace {
const char kProgramHost[] = "program";
const char kCurrentHost[] = "current";

#ifdef Q_OS_WIN
// File names compare without case on Windows and with case elsewhere; every prefix test below uses
// this.
constexpr Qt::CaseSensitivity kFileNameCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity kFileNameCase = Qt::CaseSensitive;
#endif

// A folder as a prefix of the paths inside it: single separators, no trailing one.
QString folderPrefix(const QString& folder)
{
    // Example: "C:/Course//html/" becomes "C:/Course/html". A root folder "/" loses its only slash
    // and ends up empty, so it serves no pages.
    QString prefix = PageFolders::singleSeparators(QDir::fromNativeSeparators(folder));
    while (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    return prefix;
}

// The name of a page inside its folder after "." and ".." are read; "" when it leaves the folder.
QString nameInside(const QString& relative)
{
    // cleanPath folds "a/../b" to "b"; a lone ".." or "../x" means the name escapes its folder, so
    // it is refused.
    const QString name = QDir::cleanPath(relative);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.startsWith(QLatin1String("../")) || QDir::isAbsolutePath(name))
        return {};
    return name;
}
} // namespace

QString pageScheme()
{
    return QStringLiteral("coursebook-page");
}

PageFolders::PageFolders(const Anchors& anchors)
    : PageFolders(anchors.programPageFolder(), anchors.currentPageFolder())
{}

PageFolders::PageFolders(const QString& programFolder, const QString& currentFolder)
    : m_program(folderPrefix(programFolder))
    , m_current(folderPrefix(currentFolder))
{}

QString PageFolders::singleSeparators(const QString& path)
{
    QString cleaned;
    cleaned.reserve(path.size());
    int start = 0;
#ifdef Q_OS_WIN
    if (path.startsWith(QLatin1String("//"))) {
        cleaned = QStringLiteral("//");
        start = 2;
    }
#endif
    for (int i = start; i < path.size(); ++i) {
        // A slash is dropped when the output already ends in one, so "a///b" becomes "a/b".
        if (path.at(i) == QLatin1Char('/') && cleaned.endsWith(QLatin1Char('/')))
            continue;
        cleaned += path.at(i);
    }
    return cleaned;
}

QUrl PageFolders::urlOf(const QString& path) const
{
    const QString file = singleSeparators(QDir::fromNativeSeparators(path));
    const std::pair<const char*, const QString*> folders[] = {{kProgramHost, &m_program},
                                                              {kCurrentHost, &m_current}};
    for (const auto& [host, folder] : folders) {
        // The added '/' keeps a file in "/html2" from matching the folder "/html".
        if (folder->isEmpty() || !file.startsWith(*folder + QLatin1Char('/'), kFileNameCase))
            continue;
        const QString name = nameInside(file.mid(folder->size() + 1));
        if (name.isEmpty())
            continue; // leaves the folder
        QUrl url;
        url.setScheme(pageScheme());
        url.setHost(QString::fromLatin1(host));
        // Encoded here, so that no character of a name ("%", "#", "?", "\") is read as URL syntax.
        url.setPath(QString::fromLatin1(QUrl::toPercentEncoding(QLatin1Char('/') + name, "/")),
                    QUrl::StrictMode);
        return url;
    }
    return {};
}

QString PageFolders::folderOf(const QUrl& url) const
{
    if (url.scheme().compare(pageScheme(), Qt::CaseInsensitive) != 0)
        return {};
    const QString host = url.host().toLower();
    return host == QLatin1String(kProgramHost)   ? m_program
           : host == QLatin1String(kCurrentHost) ? m_current
                                                 : QString();
}

QString PageFolders::fileOf(const QUrl& url) const
{
    const QString folder = folderOf(url);
    if (folder.isEmpty())
        return {};
    // A canonical base makes the later prefix test compare resolved paths; a folder that does not
    // exist gives "" and refuses the URL.
    const QString base = QFileInfo(folder).canonicalFilePath();
    if (base.isEmpty())
        return {};
    QString name = url.path(QUrl::FullyDecoded);
    // A decoded path containing a NUL character is refused outright.
    if (name.contains(QChar(0)))
        return {};
    while (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    if (name.isEmpty())
        return {};
    // Links and ".." followed to the end; what is left must still lie inside the folder.
    const QString file = QFileInfo(base + QLatin1Char('/') + name).canonicalFilePath();
    if (file.isEmpty() || !file.startsWith(base + QLatin1Char('/'), kFileNameCase))
        return {};
    // Folders and other entries that are not regular files are refused even when they lie inside
    // the folder.
    if (!QFileInfo(file).isFile())
        return {};
    return file;
}

QString PageFolders::pathOf(const QUrl& url) const
{
    const QString folder = folderOf(url);
    if (folder.isEmpty())
        return {};
    const QString name = url.path(QUrl::FullyDecoded);
    if (name.contains(QChar(0)))
        return {};
    // One leading slash is stripped before nameInside, so "/a/../b.htm" yields "b.htm" and "/../x"
    // yields "".
    const QString inside = nameInside(singleSeparators(name).mid(name.startsWith(QLatin1Char('/')) ? 1 : 0));
    return inside.isEmpty() ? QString() : folder + QLatin1Char('/') + inside;
}

} // namespace cb
