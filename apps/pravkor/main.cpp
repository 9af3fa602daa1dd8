#include "anchors.h"
#include "editorwindow.h"
#include "translations.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    cb::setUpWindowProgram();

#if defined(EDITOR_BUILD_EXAMPLES)
    const cb::editor::EditorBuild build = cb::editor::EditorBuild::Examples;
#elif defined(EDITOR_BUILD_LABS)
    const cb::editor::EditorBuild build = cb::editor::EditorBuild::Labs;
#else
    const cb::editor::EditorBuild build = cb::editor::EditorBuild::Content;
#endif

    // A missing database or table has been reported by now; the program ends without a window.
    const std::unique_ptr<cb::editor::EditorWindow> window =
        cb::editor::startEditor(cb::Anchors::system(), build);
    if (!window)
        return 1;
    window->show();
    return app.exec();
}
