#include "pagescheme.h"

#include "anchors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace cb {

namespace {
const char kProgramHost[] = "program";
const char kCurrentHost[] = "current";

#ifdef Q_OS_WIN
constexpr Qt::CaseSensitivity kFileNameCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity kFileNameCase = Qt::CaseSensitive;
#endif

// A folder as a prefix of the paths inside it: single separators, no trailing one.
QString folderPrefix(const QString& folder)
{
    QString prefix = PageFolders::singleSeparators(QDir::fromNativeSeparators(folder));
    while (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    return prefix;
}
} // namespace

QString pageScheme()
{
    return QStringLiteral("coursebook-page");
}

void registerPageScheme()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;

    // Host syntax gives page URLs a path that relative links resolve against. The scheme is not
    // marked secure or local: its pages count as remote content, which may never reach file URLs,
    // and the engine offers them none of the interfaces kept for secure pages.
    QWebEngineUrlScheme scheme(pageScheme().toLatin1());
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setDefaultPort(QWebEngineUrlScheme::PortUnspecified);
    scheme.setFlags(QWebEngineUrlScheme::CorsEnabled); // a page may read files of its own folder
    QWebEngineUrlScheme::registerScheme(scheme);

    // Pages reach no network, and WebRTC opens its connections past every request filter: kept off
    // UDP unless proxied (there is no proxy), and every host name or address the engine would
    // connect to (a TURN relay over TCP included) fails to resolve. Appended last, so that they win
    // over the same switches set before.
    const char* variable = "QTWEBENGINE_CHROMIUM_FLAGS";
    QByteArray flags = qgetenv(variable);
    if (!flags.isEmpty())
        flags += ' ';
    flags += "--force-webrtc-ip-handling-policy=disable_non_proxied_udp"
             " --host-resolver-rules=\"MAP * ~NOTFOUND\"";
    qputenv(variable, flags);
}

// For a program whose main() did not register the scheme: still before any engine object exists.
Q_COREAPP_STARTUP_FUNCTION(registerPageScheme)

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
        if (folder->isEmpty() || !file.startsWith(*folder + QLatin1Char('/'), kFileNameCase))
            continue;
        const QString name = QDir::cleanPath(file.mid(folder->size() + 1));
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
            name.startsWith(QLatin1String("../")) || QDir::isAbsolutePath(name))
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

QString PageFolders::fileOf(const QUrl& url) const
{
    if (url.scheme().compare(pageScheme(), Qt::CaseInsensitive) != 0)
        return {};
    const QString host = url.host().toLower();
    const QString folder = host == QLatin1String(kProgramHost)   ? m_program
                           : host == QLatin1String(kCurrentHost) ? m_current
                                                                 : QString();
    if (folder.isEmpty())
        return {};
    const QString base = QFileInfo(folder).canonicalFilePath();
    if (base.isEmpty())
        return {};
    QString name = url.path(QUrl::FullyDecoded);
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
    if (!QFileInfo(file).isFile())
        return {};
    return file;
}

PageSchemeHandler::PageSchemeHandler(PageFolders folders, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent)
    , m_folders(std::move(folders))
{}

QByteArray PageSchemeHandler::contentType(const QString& fileName)
{
    static const QHash<QString, QByteArray> types = {
        {QStringLiteral("htm"), "text/html"},     {QStringLiteral("html"), "text/html"},
        {QStringLiteral("css"), "text/css"},      {QStringLiteral("js"), "text/javascript"},
        {QStringLiteral("png"), "image/png"},     {QStringLiteral("jpg"), "image/jpeg"},
        {QStringLiteral("jpeg"), "image/jpeg"},   {QStringLiteral("gif"), "image/gif"},
        {QStringLiteral("svg"), "image/svg+xml"}, {QStringLiteral("bmp"), "image/bmp"},
        {QStringLiteral("ico"), "image/x-icon"},
    };
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    const auto known = types.constFind(suffix);
    if (known != types.constEnd())
        return known.value();
    return QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension).name().toLatin1();
}

void PageSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    if (job->requestMethod() != QByteArrayLiteral("GET")) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const QString path = m_folders.fileOf(job->requestUrl());
    if (path.isEmpty()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto* file = new QFile(path);
    if (!file->open(QIODevice::ReadOnly) || file->isSequential()) {
        delete file;
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The engine reads the file while the job lives, and deletes the job when it is done.
    connect(job, &QObject::destroyed, file, &QObject::deleteLater);
    job->reply(contentType(path), file);
}

} // namespace cb
