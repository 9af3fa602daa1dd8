// coursebook's start-up, as its main() does it, over the installation given as the first argument
// (root, program folder and current folder alike); ends at the title window's first paint.
#include "anchors.h"
#include "coursebook.h"
#include "edition.h"
#include "firstpaint.h"

int main(int argc, char* argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    if (argc < 2)
        return 1;
    const QString root = QString::fromLocal8Bit(argv[1]);
    cb::Coursebook coursebook(cb::Anchors(root, root, root), cb::editions::standard(),
                              root + QStringLiteral("/reader.conf"));
    if (!coursebook.start(cb::Coursebook::OtherWindows::AfterFirstPaint))
        return 1;
    FirstPaint watch(coursebook.titleWindow());
    coursebook.titleWindow()->show();
    return app.exec();
}
