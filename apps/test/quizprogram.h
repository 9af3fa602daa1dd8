#pragma once

#include "anchors.h"
#include "resultstore.h"
#include "resultswindow.h"
#include "startwindow.h"
#include "testengine.h"
#include "testwindow.h"

#include <QObject>
#include <memory>

namespace cb::quiz {

// The test program: the results database, the engine and the three windows. At start it makes
// the start window, opens the results database (then the skin, if the database opened), shows
// the start window, and makes the test window and the results window hidden. finished() asks the
// caller to end the program; the windows are hidden by then.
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
    TestEngine m_engine;
    std::unique_ptr<StartWindow> m_start;
    std::unique_ptr<TestWindow> m_test;
    std::unique_ptr<ResultsWindow> m_results;
    bool m_ended = false;
};

} // namespace cb::quiz
