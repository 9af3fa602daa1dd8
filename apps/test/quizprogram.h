#pragma once

#include "anchors.h"
#include "resultstore.h"
#include "resultswindow.h"
#include "startwindow.h"
#include "testengine.h"
#include "testwindow.h"

#include <QObject>
#include <memory>

class QThread;

namespace cb::quiz {

// The test program: the results database, the engine and the three windows. At start it makes
// the start window, opens the results database (then the skin, if the database opened), shows
// the start window, and makes the test window and the results window hidden. finished() asks the
// caller to end the program; the windows are hidden by then.
// With a lab setting (root/Data/lab.conf) results go to the lab's server: at start, results
// queued on this PC are sent on a thread of their own, and a result kept on this PC when it is
// stored is told to the student before the program ends.
class QuizProgram : public QObject
{
    Q_OBJECT
public:
    explicit QuizProgram(const Anchors& anchors, QObject* parent = nullptr);
    ~QuizProgram() override;

    TestEngine& engine() { return m_engine; }
    StartWindow* startWindow() const { return m_start.get(); }
    TestWindow* testWindow() const { return m_test.get(); }
    ResultsWindow* resultsWindow() const { return m_results.get(); }

    // Hides every window and emits finished() once.
    void end();

signals:
    void finished();

private:
    // Connects to the results database and opens its tables for the whole run. A failure is
    // shown over the start window; the program goes on without the skin and storing will fail.
    void openResultsDatabase(const Anchors& anchors);

    ResultsDatabase m_database;
    std::unique_ptr<QThread> m_startForwarding; // sends what earlier runs queued
    TestEngine m_engine;
    std::unique_ptr<StartWindow> m_start;
    std::unique_ptr<TestWindow> m_test;
    std::unique_ptr<ResultsWindow> m_results;
    bool m_ended = false;
};

} // namespace cb::quiz
