/*
 * Runs the quiz: the start, test and results windows, the test engine and the results database,
 * plus the server calls in lab mode. A request from the start window either shows the test at once
 * or first starts a run on the server; a finished test shows the results and, when the server
 * grades, queues and submits the run. Each of these server calls goes through runOffWindowThread,
 * whose done handler runs back on this object's thread. m_ended, set by end(), makes late handlers
 * return at once, and the destructor cancels and waits for the calls still running.
 */
#include "quizprogram.h"

#include "candidate.h"
#include "errorbox.h"
#include "labclient.h"
#include "labsettings.h"
#include "messages.h"
#include "skin.h"
#include "windowflow.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace cb::quiz {

namespace {
// Calls that may run at once: the sending at start, the start of a run and its submit.
constexpr int kServerCalls = 3;
} // namespace

QuizProgram::QuizProgram(const Anchors& anchors, QObject* parent)
    : QObject(parent)
{
    m_calls.setMaxThreadCount(kServerCalls);
    // The start window exists before the database opens so that a failure can be shown over it; it
    // is shown only after openResultsDatabase, so it appears with the skin when one was applied.
    m_start = std::make_unique<StartWindow>(anchors);
    openResultsDatabase(anchors);
    m_start->show();
    m_test = std::make_unique<TestWindow>(anchors, m_engine);
    StartWindow* start = m_start.get();
    // The results window gets the name through this callback rather than as a copy, so it can see
    // a name the start window reads later; the raw pointer stays valid because the destructor
    // resets m_results before m_start.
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
    // A call asks its stop test while it waits for the server, so each ends at once.
    for (QFuture<void>& call : m_running)
        call.cancel();
    // Every call is cancelled before any is waited for, so they wind down together instead of one
    // after another.
    for (QFuture<void>& call : m_running)
        call.waitForFinished();
    // m_results goes first, since its identity callback points into the start window.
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
    // On failure both the skin and the sending of queued runs are skipped.
    if (!m_database.open(m_resultsPath, &error)) {
        showError(m_start.get(), error);
        return;
    }
    applySkin(anchors.skinFile());
    if (m_lab.present) {
        // Beside the windows: a server that does not answer must not hold up the start.
        const lab::Settings lab = m_lab;
        const QString path = m_resultsPath;
        runOffWindowThread<bool>(
            [lab, path](const std::function<bool()>& stop) {
                LabForwarder forwarder(lab, path);
                forwarder.setStop(stop);
                return forwarder.forwardQueued();
            },
            {});
    }
}

template <typename Result>
void QuizProgram::runOffWindowThread(std::function<Result(const std::function<bool()>& stop)> work,
                                     std::function<void(const Result&)> done)
{
    const QFuture<Result> future =
        QtConcurrent::run(&m_calls, [work = std::move(work)](QPromise<Result>& promise) {
            // The stop test reads the promise's cancel flag, which the destructor sets through
            // QFuture::cancel().
            promise.addResult(work([&promise] { return promise.isCanceled(); }));
        });
    // Finished calls are dropped here so that m_running does not grow with every call.
    m_running.erase(std::remove_if(m_running.begin(), m_running.end(),
                                   [](const QFuture<void>& call) { return call.isFinished(); }),
                    m_running.end());
    m_running.emplace_back(future);
    // The watcher is a child of this object: if the object is destroyed first, the watcher goes
    // with it and done never runs; otherwise it deletes itself after finishing.
    auto* watcher = new QFutureWatcher<Result>(this);
    connect(watcher, &QFutureWatcher<Result>::finished, this, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        // A cancelled call, or one that added no result, gives done nothing to show.
        if (done && !watcher->isCanceled() && watcher->future().resultCount() > 0)
            done(watcher->result());
    });
    // The future is attached only after the connection is made, so a call that has already
    // finished still reports.
    watcher->setFuture(future);
}

void QuizProgram::requestTest()
{
    // Local grading, or titles fetched by an earlier start, needs no server call.
    if (!m_engine.isServerGraded() || m_engine.hasTitles()) {
        showModeless(m_test.get());
        return;
    }
    // While a start is under way, further clicks are ignored so that only one run is started.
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
    struct Started
    {
        bool ok = false;
        lab::RunStart run;
        lab::CallError error;
    };
    const db::ServerLogin login{m_lab.host, m_lab.port, m_lab.database, m_lab.storeRole, m_lab.storePassword};
    const QString fio = m_start->identity();
    runOffWindowThread<Started>(
        [this, login, fio](const std::function<bool()>& stop) {
            Started outcome;
            lab::Client server(login);
            server.setStop(stop);
            // Told on the window's thread; this object outlives every call (its end waits for them).
            server.setPatience(lab::kBusyPatienceMs, [this] {
                // Using this object as the context queues the lambda to its thread, where
                // m_starting and the windows may be touched.
                QMetaObject::invokeMethod(this, [this] {
                    if (!m_ended && m_starting)
                        m_start->setWaiting(true);
                });
            });
            outcome.ok = server.startRun(fio, &outcome.run, &outcome.error);
            return outcome;
        },
        [this](const Started& outcome) {
            // This is cleared before the m_ended check, so the flag is reset even when the program
            // has ended.
            m_starting = false;
            if (m_ended)
                return;
            m_start->setWaiting(false);
            if (!outcome.ok) {
                showError(m_start.get(), msg::text(msg::Id::LabTestNotStarted) + QStringLiteral("\n\n") +
                                             outcome.error.message);
                return;
            }
            // Only the run id is known now; submitRun fills in the choices and the tag.
            m_run = {outcome.run.runId, {}, {}, {}};
            m_secret = outcome.run.secret;
            m_engine.setTitles(outcome.run.titles);
            showModeless(m_test.get());
        });
}

void QuizProgram::submitRun()
{
    m_results->showPending();
    LabRun run = m_run;
    run.choices = m_engine.choices();
    // The secret stays in this program's memory; the queue keeps the tag made with it.
    run.tag = lab::runTag(run.runId, m_secret, run.choices);
    QString error;
    // A failed queue is reported, yet the run is still sent, straight to the server.
    const bool queued = m_database.queueLabRun(run, &error);
    if (!queued)
        showError(m_results.get(), error);
    struct Submitted
    {
        bool graded = false;
        bool waiting = true; // still in the local queue
        lab::RunGrade grade;
        QString refused;
        QString error;
    };
    const lab::Settings lab = m_lab;
    const QString path = m_resultsPath;
    runOffWindowThread<Submitted>(
        [lab, path, run, queued](const std::function<bool()>& stop) {
            Submitted outcome;
            if (queued) {
                // Sends this run with whatever earlier runs still wait, oldest first. Stopped, the
                // run waits for the next start.
                LabForwarder forwarder(lab, path);
                forwarder.setStop(stop);
                forwarder.setPatience(lab::kBusyPatienceMs);
                forwarder.forwardQueued(nullptr, &outcome.error);
                // The grade and refusal are looked up by this run's id because the forwarder may
                // have sent earlier queued runs as well.
                outcome.graded = forwarder.grades().contains(run.runId);
                outcome.grade = forwarder.grades().value(run.runId);
                outcome.refused = forwarder.refused().value(run.runId);
                outcome.waiting = forwarder.isQueued(run.runId);
                return outcome;
            }
            // Not kept on this PC: straight to the server, the one chance it has, so the end of
            // the program waits for this call to end at its deadline.
            lab::Client server(
                db::ServerLogin{lab.host, lab.port, lab.database, lab.storeRole, lab.storePassword});
            server.setPatience(lab::kBusyPatienceMs);
            lab::CallError failure;
            outcome.graded = server.submitRun(run.runId, run.choices, run.tag, &failure) &&
                             server.runGrade(run.runId, run.tag, &outcome.grade, &failure);
            outcome.error = failure.message;
            outcome.waiting = false;
            return outcome;
        },
        [this](const Submitted& outcome) {
            if (m_ended)
                return;
            // The cases are tried in order. For example, a direct submit that failed gives graded
            // false, waiting false, an empty refusal and an error message, so the run-not-kept
            // message is shown with that error.
            if (outcome.graded)
                m_results->showServerScore(outcome.grade.prav, outcome.grade.ocenka);
            else if (!outcome.waiting && outcome.refused.isEmpty() && outcome.error.isEmpty())
                showNotice(m_results.get(),
                           msg::text(msg::Id::LabAnswersStored)); // sent meanwhile by the start's sending
            else if (!outcome.waiting && outcome.refused.isEmpty())
                showError(m_results.get(),
                          msg::withDetails(msg::text(msg::Id::LabRunNotKept), outcome.error));
            else if (!outcome.refused.isEmpty())
                showNotice(m_results.get(),
                           msg::text(msg::Id::LabAnswersRefused) + QStringLiteral("\n\n") + outcome.refused);
            else
                showNotice(
                    m_results.get(),
                    msg::text(msg::Id::LabAnswersKept) +
                        (outcome.error.isEmpty() ? QString() : QStringLiteral("\n\n") + outcome.error));
        });
}

void QuizProgram::end()
{
    if (m_ended)
        return;
    // m_ended is set before anything else, so handlers of calls that finish later return at once.
    m_ended = true;
    m_results->hide();
    m_test->hide();
    m_start->hide();
    emit finished();
}

} // namespace cb::quiz
