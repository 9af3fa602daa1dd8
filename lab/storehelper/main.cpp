// Stores one test result the way Test does, for the lab tests and the lab benchmark.
//
//   lab_store_helper ROOT FIO CORRECT   stores a result under the installation root ROOT
//   lab_store_helper ROOT --forward     sends what is queued, as Test does when it starts
//
// The lab setting and the results database are ROOT/Data/lab.conf and ROOT/Data/Base.mdb. Prints
// the notice the student would see, if any; exits 0 when the result is kept (on the server or
// in the local queue), 1 with the error on standard error otherwise, 2 on wrong arguments.
#include "anchors.h"
#include "labsettings.h"
#include "resultstore.h"
#include "testengine.h"

#include <QCoreApplication>
#include <QDate>
#include <QTextStream>

using namespace cb;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (args.size() < 3) {
        err << "usage: lab_store_helper ROOT FIO CORRECT | ROOT --forward\n";
        return 2;
    }
    const Anchors anchors(args.at(1), args.at(1) + QLatin1Char('/'), args.at(1));
    const lab::Settings settings = lab::readSettings(anchors.labSettingsFile());
    if (args.at(2) == QLatin1String("--forward")) {
        QString error;
        int forwarded = 0;
        const bool ok =
            quiz::LabForwarder(settings, anchors.resultsDatabase()).forwardQueued(&forwarded, &error);
        out << forwarded << "\n";
        if (!ok)
            err << error << "\n";
        return ok ? 0 : 1;
    }
    if (args.size() != 4) {
        err << "usage: lab_store_helper ROOT FIO CORRECT\n";
        return 2;
    }
    quiz::ResultsDatabase database;
    if (settings.present)
        database.useLab(settings);
    QString error;
    if (!database.open(anchors.resultsDatabase(), &error)) {
        err << error << "\n";
        return 1;
    }
    quiz::ResultRow row;
    row.fio = args.at(2);
    row.correctCount = args.at(3).toInt();
    row.grade = quiz::gradeFor(row.correctCount, 0);
    row.date = QDate::currentDate();
    for (int q = 1; q <= 3; ++q)
        row.answers.append({q, q, q == 2 ? 1 : q});
    if (!database.store(row, &error)) {
        err << error << "\n";
        return 1;
    }
    out << database.takeNotice() << "\n";
    return 0;
}
