// Print preview: how long from the command to the first painted preview page, and to the preview
// re-laid in landscape. Prints the median of the runs in milliseconds.
#include "anchors.h"
#include "pageview.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {
QString defaultPage()
{
    // A page of the sample course, as the test build installs it.
    const QDir html(QStringLiteral(COURSEBOOK_ROOT "/html"));
    const QStringList pages = html.entryList({QStringLiteral("*.htm")}, QDir::Files, QDir::Name);
    return pages.isEmpty() ? QString() : html.filePath(pages.first());
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const QString page = argc > 1 ? QString::fromLocal8Bit(argv[1]) : defaultPage();
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    if (page.isEmpty()) {
        std::fprintf(stderr, "no page: give a page file of an html folder\n");
        return 2;
    }

    cb::PageView view;
    // The view serves pages from html folders only: here the one the page lies in.
    const QString above = QFileInfo(QFileInfo(page).absolutePath()).absolutePath();
    view.setAnchors(cb::Anchors(above, above, above));
    view.resize(800, 600);
    view.navigate(page);
    view.show();
    QEventLoop wait;
    QObject::connect(&view, &cb::PageView::loadFinished, &wait, &QEventLoop::quit);
    QTimer::singleShot(30000, &wait, &QEventLoop::quit);
    wait.exec();
    if (!view.pageComplete()) {
        std::fprintf(stderr, "the page did not load\n");
        return 1;
    }

    std::vector<double> first, landscape;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        int painted = 0;
        // Once the preview is painted, turn it to landscape; once that is painted, close it.
        QObject::connect(&view, &cb::PageView::printPreviewPainted, &view, [&] {
            ++painted;
            auto* dialog = qApp->activeModalWidget()
                               ? qobject_cast<QPrintPreviewDialog*>(qApp->activeModalWidget())
                               : nullptr;
            if (painted == 1) {
                first.push_back(timer.nsecsElapsed() / 1e6);
                timer.restart();
                if (auto* widget = dialog ? dialog->findChild<QPrintPreviewWidget*>() : nullptr)
                    QTimer::singleShot(0, widget, &QPrintPreviewWidget::setLandscapeOrientation);
            } else if (painted == 2) {
                landscape.push_back(timer.nsecsElapsed() / 1e6);
                if (dialog)
                    QTimer::singleShot(0, dialog, &QDialog::reject);
            }
        });
        timer.start();
        view.printPreview();
        QObject::disconnect(&view, &cb::PageView::printPreviewPainted, nullptr, nullptr);
    }
    std::printf("print preview of %s\n", qPrintable(QFileInfo(page).fileName()));
    std::printf("  first preview painted: %.0f ms (median of %d)\n", median(first), runs);
    std::printf("  re-laid in landscape:  %.0f ms\n", median(landscape));
    return 0;
}
