// Stores result rows the way the test program does, for the concurrent-store test:
//   quiz_store_helper <database> <fio> <correct count> <start time, ms since the epoch> <rows>
// Waits until the start time, then opens the database and stores the row that many times on the
// one connection. Exit code 0 on success.
#include "resultstore.h"
#include "testengine.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6)
        return 2;
    const qint64 startAt = args.at(4).toLongLong();
    while (QDateTime::currentMSecsSinceEpoch() < startAt)
        QThread::msleep(1);

    cb::quiz::ResultsDatabase results;
    QString error;
    const int count = args.at(3).toInt();
    const int rows = args.at(5).toInt();
    bool ok = results.open(args.at(1), &error);
    for (int i = 0; ok && i < rows; ++i)
        ok = results.store({args.at(2), count, cb::quiz::gradeFor(count, 0), QDate::currentDate()}, &error);
    if (!ok) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
