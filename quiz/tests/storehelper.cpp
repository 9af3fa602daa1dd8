// Stores result rows the way the test program does, for the concurrent-store test:
//   quiz_store_helper <database> <fio> <correct count> <start time, ms since the epoch> <rows>
// Waits until the start time, then opens the database and stores the row that many times on the
// one connection. Each row comes with fifty answers, key A throughout, the first <correct count>
// answered A and the rest B. Exit code 0 on success.
// With QUIZ_STORE_ABORT set the helper aborts inside the first store, after its Statistics row is
// written and before its answers are, as a program killed at that point would end.
#include "resultstore.h"
#include "testengine.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>
#include <cstdio>
#include <cstdlib>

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
    if (qEnvironmentVariableIsSet("QUIZ_STORE_ABORT"))
        results.setAfterStatisticsHook([] { std::abort(); });
    cb::quiz::ResultRow row{args.at(2), count, cb::quiz::gradeFor(count, 0), QDate::currentDate()};
    for (int q = 1; q <= cb::quiz::kQuestionCount; ++q)
        row.answers.append({q, q <= count ? 1 : 2, 1});
    bool ok = results.open(args.at(1), &error);
    for (int i = 0; ok && i < rows; ++i)
        ok = results.store(row, &error);
    if (!ok) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
