#include "pageengineloader.h"

#include "messages.h"
#include "pageengine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

#include <algorithm>

namespace cb::pageengine {

namespace {
// The engine draws through OpenGL contexts shared with the application's: they must be asked for
// before the application object is made, long before the module is loaded. A program that shows
// pages gets this even when its main() does not ask for it.
void shareOpenGLContexts()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}
Q_CONSTRUCTOR_FUNCTION(shareOpenGLContexts)
} // namespace

QString moduleFileName()
{
    return QStringLiteral("coursebook-pages.so");
}

QStringList moduleFiles()
{
    QStringList files = {QDir(QCoreApplication::applicationDirPath()).filePath(moduleFileName())};
#ifdef COURSEBOOK_PAGE_ENGINE_BUILT
    files << QStringLiteral(COURSEBOOK_PAGE_ENGINE_BUILT);
#endif
    return files;
}

PageEngine* loadEngine(const QStringList& files, QString* error)
{
    const auto found = std::find_if(files.begin(), files.end(),
                                    [](const QString& file) { return QFileInfo(file).isFile(); });
    if (found == files.end()) {
        if (error)
            *error = msg::text(msg::Id::PageEngineMissing).arg(QDir::toNativeSeparators(files.value(0)));
        return nullptr;
    }
    // Kept loaded for the process's life: the engine's objects live until the application ends.
    auto* loader = new QPluginLoader(*found, QCoreApplication::instance());
    auto* engine = qobject_cast<PageEngine*>(loader->instance());
    if (!engine) {
        delete loader;
        if (error)
            *error = msg::text(msg::Id::PageEngineMissing).arg(QDir::toNativeSeparators(*found));
    }
    return engine;
}

PageEngine* engine(QString* error)
{
    static QString failure;
    static PageEngine* const loaded = loadEngine(moduleFiles(), &failure);
    if (!loaded && error)
        *error = failure;
    return loaded;
}

} // namespace cb::pageengine
