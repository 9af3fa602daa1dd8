#pragma once

// Waiting for the statistics model, which reads off the calling thread: the tests turn the event
// loop until the answers are in.

#include "statisticsmodel.h"

#include <QObject>
#include <QTest>

namespace cbtest {

// Until the model waits for nothing; false when it still waits at the end.
inline bool waitForModel(cb::StatisticsModel& model, int timeoutMs = 30000)
{
    return QTest::qWaitFor([&model] { return !model.isWaiting(); }, timeoutMs);
}

// Reads the table from the place and waits for the first page; false with *error when the
// reading failed (the model's message) or did not end.
inline bool loadModel(cb::StatisticsModel& model, const cb::ResultsPlace& place, QString* error = nullptr,
                      bool* loginRefused = nullptr)
{
    QString failure;
    bool failed = false;
    const QMetaObject::Connection c = QObject::connect(&model, &cb::StatisticsModel::readingFailed,
                                                       [&](const QString& message, bool refused) {
                                                           failure = message;
                                                           failed = true;
                                                           if (loginRefused)
                                                               *loginRefused = refused;
                                                       });
    model.reload(place);
    const bool ended = waitForModel(model);
    QObject::disconnect(c);
    if (!ended || failed) {
        if (error)
            *error = ended ? failure : QStringLiteral("the reading did not end");
        return false;
    }
    return true;
}

inline cb::ResultsPlace filePlace(const QString& path)
{
    return cb::ResultsPlace{path, {}};
}

// Asks for rows up to row and waits for them.
inline bool fetchUpTo(cb::StatisticsModel& model, int row)
{
    model.fetchUpTo(row);
    return waitForModel(model);
}

} // namespace cbtest
