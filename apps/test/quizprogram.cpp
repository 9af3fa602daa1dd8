#include "quizprogram.h"

#include "errorbox.h"
#include "skin.h"
#include "windowflow.h"

namespace cb::quiz {

QuizProgram::QuizProgram(const Anchors& anchors, QObject* parent)
    : QObject(parent)
{
    m_start = std::make_unique<StartWindow>(anchors);
    openResultsDatabase(anchors);
    m_start->show();
    m_test = std::make_unique<TestWindow>(anchors, m_engine);
    StartWindow* start = m_start.get();
    m_results = std::make_unique<ResultsWindow>(m_engine, m_database, [start] { return start->identity(); });

    connect(m_start.get(), &StartWindow::testRequested, this, [this] { showModeless(m_test.get()); });
    connect(m_start.get(), &StartWindow::closed, this, &QuizProgram::end);
    connect(m_test.get(), &TestWindow::stepFinished, m_results.get(), &ResultsWindow::showScore);
    connect(m_test.get(), &TestWindow::testFinished, this, [this] { showModeless(m_results.get()); });
    connect(m_results.get(), &ResultsWindow::endProgram, this, &QuizProgram::end);
}

QuizProgram::~QuizProgram()
{
    m_results.reset();
    m_test.reset();
    m_start.reset();
}

void QuizProgram::openResultsDatabase(const Anchors& anchors)
{
    QString error;
    if (!m_database.open(anchors.resultsDatabase(), &error)) {
        showError(m_start.get(), error);
        return;
    }
    applySkin(anchors.skinFile());
}

void QuizProgram::end()
{
    if (m_ended)
        return;
    m_ended = true;
    m_results->hide();
    m_test->hide();
    m_start->hide();
    emit finished();
}

} // namespace cb::quiz
