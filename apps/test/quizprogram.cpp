#include "quizprogram.h"

#include "candidate.h"
#include "errorbox.h"
#include "labclient.h"
#include "labsettings.h"
#include "messages.h"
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

    if (m_engine.isServerGraded())
        m_results->setServerGraded();

    connect(m_start.get(), &StartWindow::testRequested, this, &QuizProgram::requestTest);
    connect(m_start.get(), &StartWindow::closed, this, &QuizProgram::end);
    connect(m_test.get(), &TestWindow::stepFinished, m_results.get(), &ResultsWindow::showScore);
    connect(m_test.get(), &TestWindow::testFinished, this, [this] {
        showModeless(m_results.get());
        if (m_engine.isServerGraded())
            submitRun();
    });
    connect(m_results.get(), &ResultsWindow::endProgram, this, &QuizProgram::end);
}

QuizProgram::~QuizProgram()
{
    // Each call ends at its deadline.
    for (const auto& call : m_calls)
        call->wait();
    m_results.reset();
    m_test.reset();
    m_start.reset();
}

void QuizProgram::openResultsDatabase(const Anchors& anchors)
{
    m_lab = lab::readSettings(anchors.labSettingsFile());
    m_resultsPath = anchors.resultsDatabase();
    if (m_lab.present) {
        m_database.useLab(m_lab);
        m_engine.setServerGraded();
    }
    QString error;
    if (!m_database.open(m_resultsPath, &error)) {
        showError(m_start.get(), error);
        return;
    }
    applySkin(anchors.skinFile());
    if (m_lab.present) {
        // Beside the windows: a server that does not answer must not hold up the start.
        const lab::Settings lab = m_lab;
        const QString path = m_resultsPath;
        runOffWindowThread([lab, path] { LabForwarder(lab, path).forwardQueued(); }, {});
    }
}

void QuizProgram::runOffWindowThread(std::function<void()> work, std::function<void()> done)
{
    m_calls.emplace_back(QThread::create(std::move(work)));
    QThread* call = m_calls.back().get();
    if (done)
        connect(call, &QThread::finished, this, std::move(done), Qt::QueuedConnection);
    call->start();
}

void QuizProgram::requestTest()
{
    if (!m_engine.isServerGraded() || m_engine.hasTitles()) {
        showModeless(m_test.get());
        return;
    }
    if (m_starting)
        return;
    QString error;
    if (!m_lab.usableFor(lab::Role::Store, &error)) {
        showError(m_start.get(), msg::text(msg::Id::LabTestNotStarted) + QStringLiteral("\n\n") + error);
        return;
    }
    // The server would store the run under whatever name it starts with: none, nobody could find
    // the result again.
    if (!CandidateIdentity{m_start->identity(), {}}.hasName()) {
        showNotice(m_start.get(), msg::text(msg::Id::LabTestNeedsName));
        return;
    }
    m_starting = true;
    struct Outcome
    {
        bool ok = false;
        lab::RunStart run;
        lab::CallError error;
    };
    auto outcome = std::make_shared<Outcome>();
    const db::ServerLogin login{m_lab.host, m_lab.port, m_lab.database, m_lab.storeRole, m_lab.storePassword};
    const QString fio = m_start->identity();
    runOffWindowThread(
        [login, fio, outcome] {
            outcome->ok = lab::Client(login).startRun(fio, &outcome->run, &outcome->error);
        },
        [this, outcome] {
            m_starting = false;
            if (m_ended)
                return;
            if (!outcome->ok) {
                showError(m_start.get(), msg::text(msg::Id::LabTestNotStarted) + QStringLiteral("\n\n") +
                                             outcome->error.message);
                return;
            }
            m_run = {outcome->run.runId, outcome->run.secret, {}};
            m_engine.setTitles(outcome->run.titles);
            showModeless(m_test.get());
        });
}

void QuizProgram::submitRun()
{
    m_results->showPending();
    LabRun run = m_run;
    run.choices = m_engine.choices();
    QString error;
    const bool queued = m_database.queueLabRun(run, &error);
    if (!queued)
        showError(m_results.get(), error);
    struct Outcome
    {
        bool graded = false;
        bool waiting = true; // still in the local queue
        lab::RunGrade grade;
        QString refused;
        QString error;
    };
    auto outcome = std::make_shared<Outcome>();
    const lab::Settings lab = m_lab;
    const QString path = m_resultsPath;
    runOffWindowThread(
        [lab, path, run, queued, outcome] {
            if (queued) {
                // Sends this run with whatever earlier runs still wait, oldest first.
                LabForwarder forwarder(lab, path);
                forwarder.forwardQueued(nullptr, &outcome->error);
                outcome->graded = forwarder.grades().contains(run.runId);
                outcome->grade = forwarder.grades().value(run.runId);
                outcome->refused = forwarder.refused().value(run.runId);
                outcome->waiting = forwarder.isQueued(run.runId);
                return;
            }
            // Not kept on this PC: straight to the server, the one chance it has.
            lab::Client server(
                db::ServerLogin{lab.host, lab.port, lab.database, lab.storeRole, lab.storePassword});
            lab::CallError failure;
            outcome->graded = server.submitRun(run.runId, run.secret, run.choices, &outcome->grade, &failure);
            outcome->error = failure.message;
            outcome->waiting = false;
        },
        [this, outcome] {
            if (m_ended)
                return;
            if (outcome->graded)
                m_results->showServerScore(outcome->grade.prav, outcome->grade.ocenka);
            else if (!outcome->waiting && outcome->refused.isEmpty() && outcome->error.isEmpty())
                showNotice(m_results.get(),
                           msg::text(msg::Id::LabAnswersStored)); // sent meanwhile by the start's sending
            else if (!outcome->waiting && outcome->refused.isEmpty())
                showError(m_results.get(),
                          msg::withDetails(msg::text(msg::Id::LabRunNotKept), outcome->error));
            else if (!outcome->refused.isEmpty())
                showNotice(m_results.get(),
                           msg::text(msg::Id::LabAnswersRefused) + QStringLiteral("\n\n") + outcome->refused);
            else
                showNotice(
                    m_results.get(),
                    msg::text(msg::Id::LabAnswersKept) +
                        (outcome->error.isEmpty() ? QString() : QStringLiteral("\n\n") + outcome->error));
        });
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
