#include "quizprogram.h"

#include "errorbox.h"
#include "labsettings.h"
#include "skin.h"
#include "windowflow.h"

#include <QThread>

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
    if (m_startForwarding)
        m_startForwarding->wait();
    m_results.reset();
    m_test.reset();
    m_start.reset();
}

void QuizProgram::openResultsDatabase(const Anchors& anchors)
{
    const lab::Settings lab = lab::readSettings(anchors.labSettingsFile());
    if (lab.present)
        m_database.useLab(lab);
    QString error;
    if (!m_database.open(anchors.resultsDatabase(), &error)) {
        showError(m_start.get(), error);
        return;
    }
    applySkin(anchors.skinFile());
    if (lab.present) {
        // Beside the windows: a server that does not answer must not hold up the start.
        const QString path = anchors.resultsDatabase();
        m_startForwarding.reset(QThread::create([lab, path] { LabForwarder(lab, path).forwardQueued(); }));
        m_startForwarding->start();
    }
}

void QuizProgram::end()
{
    if (m_ended)
        return;
    m_ended = true;
    const QString notice = m_database.takeNotice();
    if (!notice.isEmpty())
        showNotice(m_results.get(), notice);
    m_results->hide();
    m_test->hide();
    m_start->hide();
    emit finished();
}

} // namespace cb::quiz
