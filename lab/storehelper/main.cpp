// Runs one test in lab mode the way Test does, for the lab tests and the lab benchmark.
//
//   lab_store_helper ROOT FIO CHOICES   starts a run on the lab's server, answers it with
//                                       CHOICES ("1,3,0,..." for A, C, none, ...; missing ones
//                                       are none), keeps it in the local queue and sends the queue
//   lab_store_helper ROOT --forward     sends what is queued, as Test does when it starts
//
// The lab setting and the results database are ROOT/Data/lab.conf and ROOT/Data/Base.mdb. Prints
// "PRAV NEPRAV OCENKA" as the server graded the run, or the notice the student would see when the
// answers stay queued; exits 0 when the run is graded or kept, 1 with the error on standard error
// otherwise (the test did not start, or the answers could not be kept), 2 on wrong arguments.
#include "anchors.h"
#include "labclient.h"
#include "labqueue.h"
#include "labsettings.h"
#include "messages.h"
#include "programstart.h"
#include "resultstore.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace cb;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    cb::keepCNumericLocale();
    const QStringList args = app.arguments();
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (args.size() < 3) {
        err << "usage: lab_store_helper ROOT FIO CHOICES | ROOT --forward\n";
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
        err << "usage: lab_store_helper ROOT FIO CHOICES\n";
        return 2;
    }
    QString error;
    if (!settings.present || !settings.usableFor(lab::Role::Store, &error)) {
        err << msg::text(msg::Id::LabTestNotStarted) << "\n" << error << "\n";
        return 1;
    }
    quiz::ResultsDatabase database;
    database.useLab(settings);
    if (!database.open(anchors.resultsDatabase(), &error)) {
        err << error << "\n";
        return 1;
    }
    const db::ServerLogin login{settings.host, settings.port, settings.database, settings.storeRole,
                                settings.storePassword};
    lab::RunStart started;
    lab::CallError failure;
    if (!lab::Client(login).startRun(args.at(2), &started, &failure)) {
        err << msg::text(msg::Id::LabTestNotStarted) << "\n" << failure.message << "\n";
        return 1;
    }
    quiz::LabRun run{started.runId, {}, {}, {}};
    const QStringList given = args.at(3).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (int i = 0; i < started.titles.size(); ++i)
        run.choices << given.value(i).toInt();
    run.tag = lab::runTag(run.runId, started.secret, run.choices);
    if (!database.queueLabRun(run, &error)) {
        err << error << "\n";
        return 1;
    }
    quiz::LabForwarder forwarder(settings, anchors.resultsDatabase());
    forwarder.forwardQueued(nullptr, &error);
    if (forwarder.grades().contains(run.runId)) {
        const lab::RunGrade grade = forwarder.grades().value(run.runId);
        out << grade.prav << " " << grade.neprav << " " << grade.ocenka << "\n";
    } else {
        out << msg::text(msg::Id::LabAnswersKept) << "\n" << error << "\n";
    }
    return 0;
}
