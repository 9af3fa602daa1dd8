#pragma once

#include "pageview.h"

#include <QElapsedTimer>
#include <QTest>
#include <QWebEngineView>

namespace cbtest {

// Waits until view has finished loading the page titled title. False after 20 s, with a warning
// naming the page on show.
inline bool waitLoaded(cb::PageView* view, const QString& title)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 20000) {
        if (view->webView() && view->pageComplete() && view->webView()->title() == title)
            return true;
        QTest::qWait(20);
    }
    qWarning("page shows \"%s\", not \"%s\"",
             qPrintable(view->webView() ? view->webView()->title() : QString()), qPrintable(title));
    return false;
}

} // namespace cbtest
