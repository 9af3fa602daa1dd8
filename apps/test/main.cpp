#include "anchors.h"
#include "quizprogram.h"
#include "translations.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    cb::setUpWindowProgram();
    app.setApplicationName(QStringLiteral("Test"));
    // The program ends when the start window closes or the results window ends it, not when the
    // last window happens to be hidden.
    app.setQuitOnLastWindowClosed(false);

    cb::quiz::QuizProgram program(cb::Anchors::system());
    QObject::connect(&program, &cb::quiz::QuizProgram::finished, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    return app.exec();
}
