/*
 * Gives each page view a QWebEngineView whose page belongs to one profile shared per pair of page
 * folders, and turns the engine's signals into the PageSurfaceEvents callbacks passed in.
 * pageProfile builds each profile once. It gives the profile a request interceptor that blocks
 * every scheme but four, and a scheme handler that serves files only from those folders. Later
 * surfaces over equal folders reuse it. WebPageEngine is the factory that makes these surfaces.
 */
#include "webpagesurface.h"

#include "pagescheme.h"

#include <QApplication>
#include <QHash>
#include <QPointer>
#include <QWebEngineFindTextResult>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>

#include <utility>

namespace cb {

namespace {
// Lets pages load course pages, inline data and the engine's empty page only: no file, no network.
class PageSchemeOnlyInterceptor : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        // Built on the first request and shared by the interceptors of every profile.
        static const QStringList allowed = {pageScheme(), QStringLiteral("data"), QStringLiteral("blob"),
                                            QStringLiteral("about")};
        if (!allowed.contains(info.requestUrl().scheme(), Qt::CaseInsensitive))
            info.block(true);
    }
};
} // namespace

QWebEngineProfile* WebPageSurface::pageProfile(const PageFolders& folders)
{
    // One profile per pair of folders, kept for the process's life. The QPointer turns null if a
    // profile is ever deleted, and the next call then makes a new one.
    static QHash<QString, QPointer<QWebEngineProfile>> profiles;
    // A NUL, which no path holds, joins the two folders, so two different pairs cannot run
    // together into the same key.
    const QString key = folders.programFolder() + QChar(0) + folders.currentFolder();
    QPointer<QWebEngineProfile>& profile = profiles[key];
    if (!profile) {
        // Off the record: nothing is written to disk. Owned by the application.
        profile = new QWebEngineProfile(qApp);
        profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        // The interceptor and the handler are children of the profile and are deleted with it.
        profile->setUrlRequestInterceptor(new PageSchemeOnlyInterceptor(profile));
        // The handler keeps these folders. A later call with equal folders returns this profile
        // unchanged, so its handler goes on serving the same folders.
        profile->installUrlSchemeHandler(pageScheme().toLatin1(), new PageSchemeHandler(folders, profile));
        QWebEngineSettings* settings = profile->settings();
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
        settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
        settings->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
        settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
        settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, true);
    }
    return profile;
}

WebPageSurface::WebPageSurface(const PageFolders& folders, PageSurfaceEvents events, QWidget* parent)
    : QWebEngineView(parent)
    , m_events(std::move(events))
{
    setObjectName(QStringLiteral("WebEngineView"));
    // The page is a child of the view and goes with it. Surfaces over equal folders share the
    // profile, and with it the in-memory cache and cookies.
    auto* page = new QWebEnginePage(pageProfile(folders), this);
    setPage(page);
    // Camera, microphone, location, notifications and the like: a course page gets none.
    connect(page, &QWebEnginePage::featurePermissionRequested, page,
            [page](const QUrl& origin, QWebEnginePage::Feature feature) {
                page->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
            });
    // Every status but started (succeeded, failed or stopped) ends a load, and ok is true only for
    // success.
    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
            if (m_events.loadStarted)
                m_events.loadStarted(info.url());
        } else if (m_events.loadFinished) {
            m_events.loadFinished(info.status() == QWebEngineLoadingInfo::LoadSucceededStatus, info.url());
        }
    });
    connect(page, &QWebEnginePage::findTextFinished, this, [this](const QWebEngineFindTextResult& result) {
        if (m_events.findFinished)
            m_events.findFinished(result.activeMatch(), result.numberOfMatches());
    });
    connect(this, &QWebEngineView::printFinished, this, [this](bool ok) {
        if (m_events.printFinished)
            m_events.printFinished(ok);
    });
}

void WebPageSurface::clearHistory()
{
    history()->clear();
}

void WebPageSurface::findText(const QString& text, bool backward)
{
    // With no flag set, the search runs forward and ignores case.
    QWebEnginePage::FindFlags flags;
    if (backward)
        flags |= QWebEnginePage::FindBackward;
    QWebEngineView::findText(text, flags);
}

void WebPageSurface::readPlainText(std::function<void(const QString&)> done)
{
    // The engine calls done later, so by then another page may be shown, or the view may be gone.
    page()->toPlainText(done);
}

PageSurface* WebPageEngine::createSurface(const PageFolders& folders, PageSurfaceEvents events,
                                          QWidget* parent)
{
    // The events are moved into the surface, which keeps them as m_events for its signal handlers.
    return new WebPageSurface(folders, std::move(events), parent);
}

} // namespace cb
