// Build tool of the sample course.
//   coursebook-sample build <course folder> <skin file> <stage folder>
//   coursebook-sample install <stage folder> <installation root>
#include "output.h"
#include "programstart.h"

#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    cb::keepCNumericLocale();
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    QString error;
    bool ok = false;
    if (args.size() == 5 && args.at(1) == QLatin1String("build"))
        ok = cb::sample::buildStage(args.at(2), args.at(3), args.at(4), &error);
    else if (args.size() == 4 && args.at(1) == QLatin1String("install"))
        ok = cb::sample::installData(args.at(2), args.at(3), &error);
    else
        error = QStringLiteral("usage: coursebook-sample build <course folder> <skin file> <stage folder>\n"
                               "       coursebook-sample install <stage folder> <installation root>");
    if (!ok) {
        err << "coursebook-sample: " << error << Qt::endl;
        return 1;
    }
    return 0;
}
