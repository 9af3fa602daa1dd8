/*
 * Starts the textbook program. The edition is chosen at build time, the course book is built from
 * the system anchors, and its title window is shown. The event loop then runs until closing the
 * title window asks the program to quit.
 */
#include "anchors.h"
#include "coursebook.h"
#include "edition.h"
#include "translations.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    // Qt reads this attribute only when the application object is constructed, so it must be set
    // before QApplication is made.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    cb::setUpWindowProgram();
    // Closing the title window ends the program; hiding windows never does.
    app.setQuitOnLastWindowClosed(false);

#ifdef COURSEBOOK_EARLY
    const cb::Edition& edition = cb::editions::early();
#else
    const cb::Edition& edition = cb::editions::standard();
#endif

    cb::Coursebook coursebook(cb::Anchors::system(), edition);
    // The connection is queued, so quit runs only after the close handler that emitted the signal
    // has returned.
    QObject::connect(&coursebook, &cb::Coursebook::quitRequested, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    if (!coursebook.start(cb::Coursebook::OtherWindows::AfterFirstPaint))
        return 1;
    coursebook.titleWindow()->show();
    return app.exec();
}
