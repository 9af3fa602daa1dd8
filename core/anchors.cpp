/*
 * Forms every file path of the system from three folders kept in a normal form: forward slashes
 * throughout, the root and current folder without a trailing slash, and the program folder with
 * one. Each accessor appends a fixed relative name to one of the three, so names under the root
 * and the current folder begin with a slash and names under the program folder do not. system()
 * captures the built-in root, the executable's folder and the working folder as they are at the
 * moment it is called.
 */
#include "anchors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace cb {

namespace {
QString withSeparator(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString withoutSeparator(QString folder)
{
    // At least one character is kept, so a root of "/" stays "/" instead of becoming empty, while
    // "/a//" becomes "/a".
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

QString program(const QString& name)
{
#ifdef Q_OS_WIN
    // The path is relative, so it names a program under whatever the current folder is when it is
    // started. Only Windows adds the ".exe" suffix.
    return QStringLiteral("Тест/") + name + QStringLiteral(".exe");
#else
    return QStringLiteral("Тест/") + name;
#endif
}
} // namespace

Anchors::Anchors(QString root, QString programFolder, QString currentFolder)
    : m_root(withoutSeparator(QDir::fromNativeSeparators(root)))
    , m_programFolder(withSeparator(QDir::fromNativeSeparators(programFolder)))
    , m_currentFolder(withoutSeparator(QDir::fromNativeSeparators(currentFolder)))
{}

Anchors Anchors::system()
{
    return Anchors(builtInRoot(), QCoreApplication::applicationDirPath(), QDir::currentPath());
}

QString Anchors::builtInRoot()
{
    return QString::fromUtf8(COURSEBOOK_ROOT);
}

QString Anchors::contentDatabase() const
{
    return m_root + QStringLiteral("/MDB.mdb");
}
QString Anchors::resultsDatabase() const
{
    return m_root + QStringLiteral("/Data/Base.mdb");
}
QString Anchors::labSettingsFile() const
{
    return m_root + QStringLiteral("/Data/lab.conf");
}
QString Anchors::usersFile() const
{
    return m_root + QStringLiteral("/Data/Users.db");
}
QString Anchors::candidateFile() const
{
    // A shared root puts each account's candidate file under that account's own writable data
    // location, so the file is not in the common root.
    if (isSharedInstallation())
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
               QStringLiteral("/coursebook/Users.log");
    return m_root + QStringLiteral("/Users.log");
}

bool Anchors::isSharedInstallation() const
{
#ifdef Q_OS_WIN
    return false;
#else
    struct stat st = {};
    // The root counts as shared only when stat succeeds and the root's owner differs from the
    // effective user. A root that cannot be examined counts as unshared, and its candidate file
    // stays under the root.
    return ::stat(QFile::encodeName(m_root).constData(), &st) == 0 && st.st_uid != ::geteuid();
#endif
}

QString Anchors::searchIndex() const
{
    return m_root + QStringLiteral("/search.idx");
}
QString Anchors::passwordFile() const
{
    return m_root + QStringLiteral("/pas.log");
}

QString Anchors::skinFile() const
{
    // No separator is added here because the program folder already ends with one, which gives,
    // for example, "/opt/app/Acryl".
    return m_programFolder + QStringLiteral("Acryl");
}
QString Anchors::programPage(const QString& name) const
{
    return programPageFolder() + QLatin1Char('/') + name + QStringLiteral(".htm");
}
QString Anchors::programPageFolder() const
{
    return m_programFolder + QStringLiteral("html");
}

QString Anchors::questionFile() const
{
    return m_currentFolder + QStringLiteral("/test.txt");
}
QString Anchors::currentPage(const QString& name) const
{
    return currentPageFolder() + QLatin1Char('/') + name + QStringLiteral(".htm");
}
QString Anchors::currentPageFolder() const
{
    return m_currentFolder + QStringLiteral("/html");
}

QString Anchors::testProgram()
{
    return program(QStringLiteral("Test"));
}
QString Anchors::editorProgram()
{
    return program(QStringLiteral("Pravkor"));
}

} // namespace cb
