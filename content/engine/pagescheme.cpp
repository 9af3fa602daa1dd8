#include "pagescheme.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace cb {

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

// In a program that links the engine: while its application object is made, before any page.
Q_COREAPP_STARTUP_FUNCTION(registerPageScheme)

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
