#pragma once

#include "anchors.h"
#include "resultswindow.h"
#include "startwindow.h"
#include "testengine.h"
#include "testwindow.h"

#include <QObject>
#include <memory>

namespace cb::quiz {

// The test program: the engine and its three windows, created in this order: the start window
// (shown), the test window and the results window (both hidden). finished() asks the caller to
// end the program; the windows are hidden by then.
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
    TestEngine m_engine;
    std::unique_ptr<StartWindow> m_start;
    std::unique_ptr<TestWindow> m_test;
    std::unique_ptr<ResultsWindow> m_results;
    bool m_ended = false;
};

} // namespace cb::quiz
