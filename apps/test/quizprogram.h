#pragma once

#include "anchors.h"
#include "resultstore.h"
#include "resultswindow.h"
#include "startwindow.h"
#include "testengine.h"
#include "testwindow.h"

#include <QFuture>
#include <QObject>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <vector>

namespace cb::quiz {

// The test program: the results database, the engine and the three windows. At start it makes
// the start window, opens the results database (then the skin, if the database opened), shows
// the start window, and makes the test window and the results window hidden. finished() asks the
// caller to end the program; the windows are hidden by then.
// With a lab setting (root/Data/lab.conf) the lab's server holds the questions and grades: the
// test starts a run on the server (its titles instead of the question file), the answered run
// waits in the local queue until the server has graded and stored it, and the results window
// shows the server's count and grade. Every server call runs in the background with a deadline;
// runs queued by earlier starts are sent at start. At the end the calls under way are stopped.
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
    // "Тестке кошу": shows the test window; in a lab, first starts the run on the server.
    void requestTest();
    // Lab mode, the test finished: queues the run and sends it to the server.
    void submitRun();
    // Runs work in the background, then done with its result on this object's thread (not when
    // the program ends first). work gets the test that says the program is ending.
    template <typename Result>
    void runOffWindowThread(std::function<Result(const std::function<bool()>& stop)> work,
                            std::function<void(const Result&)> done);

    ResultsDatabase m_database;
    lab::Settings m_lab;
    QString m_resultsPath;
    LabRun m_run;                         // lab mode: the run started on the server
    QString m_secret;                     // its secret, never written anywhere
    bool m_starting = false;              // a start of the run is on its way
    QThreadPool m_calls;                  // server calls: a thread each, none waits for another
    std::vector<QFuture<void>> m_running; // stopped and waited for at the end
    TestEngine m_engine;
    std::unique_ptr<StartWindow> m_start;
    std::unique_ptr<TestWindow> m_test;
    std::unique_ptr<ResultsWindow> m_results;
    bool m_ended = false;
};

} // namespace cb::quiz
