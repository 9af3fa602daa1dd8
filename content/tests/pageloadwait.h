#pragma once

#include "pageview.h"

#include <QElapsedTimer>
#include <QTest>
#include <QWebEngineView>

namespace cbtest {

// The engine's view of view; nullptr before the engine has started.
inline QWebEngineView* webView(const cb::PageView* view)
{
    return qobject_cast<QWebEngineView*>(view->engineWidget());
}

// Waits until view has finished loading the page titled title. False after 20 s, with a warning
// naming the page on show.
inline bool waitLoaded(cb::PageView* view, const QString& title)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 20000) {
        if (webView(view) && view->pageComplete() && webView(view)->title() == title)
            return true;
        QTest::qWait(20);
    }
    qWarning("page shows \"%s\", not \"%s\"", qPrintable(webView(view) ? webView(view)->title() : QString()),
             qPrintable(title));
    return false;
}

} // namespace cbtest
