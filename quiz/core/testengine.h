#pragma once

#include "question.h"
#include "questionfile.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace cb::quiz {

// The grade for a count of correct answers. The four bands overlap at 45 and 30; the lower band
// wins there. A count above the scale keeps the previous grade.
int gradeFor(int correctCount, int previousGrade);

// True when the choice (1 to 5 for A to E, 0 for none) answers a question with this key line.
// The key is compared with the whole line.
bool choiceScores(const QString& key, int choice);
// The choice (1 to 5) a key line names, or 0 when it names none.
int keyChoice(const QString& key);

// What keeps blocks of a question file from being asked as written.
struct QuestionFileFaults
{
    QList<int> badKeys; // blocks, numbered from 1, whose key line is not "1" to "5": they never score
    bool utf8 = false;  // the text is UTF-8 rather than Windows-1251: titles name no picture
    bool empty = false; // no block at all: the test ends at the first step with no correct answer
    bool any() const { return utf8 || empty || !badKeys.isEmpty(); }
};

// Reads the blocks the test asks (the first kQuestionCount) of the question file at path, on a
// handle of its own, and reports what is wrong with them. False with *error set when the file
// cannot be read.
bool inspectQuestionFile(const QString& path, QuestionFileFaults* faults, QString* error = nullptr);

// The test engine: the open question file, the question on display and the run's counts.
// One engine per run of the program; it is never reset.
class TestEngine
{
public:
    enum class State { NotStarted, Question, Finished };
    enum class Step { NextQuestion, Finished, FileError };

    TestEngine() = default;
    TestEngine(const TestEngine&) = delete;
    TestEngine& operator=(const TestEngine&) = delete;

    // Opens the question file and inspects the blocks the test will ask (faults()).
    bool openQuestionFile(const QString& path, QString* error = nullptr);

    // Lab mode: the server grades. No question file is read; the titles come from the server's
    // start of the run (setTitles, before the first step), steps only record the choices, and the
    // counts and grade stay 0.
    void setServerGraded() { m_serverGraded = true; }
    bool isServerGraded() const { return m_serverGraded; }
    void setTitles(const QStringList& titles) { m_titles = titles; }
    bool hasTitles() const { return !m_titles.isEmpty(); }
    // One choice per question asked, in order (1 to 5, 0 for none).
    QList<int> choices() const;
    // What the inspection at opening found.
    const QuestionFileFaults& faults() const { return m_faults; }

    // One step of the test with the choice made for the question on display (0 for none):
    // scores that question, then reads the next block or, once kQuestionCount questions have
    // been asked or the file is at its end, finishes the test; later blocks are never read, so
    // the count of correct answers stays within 0 to kQuestionCount. Once finished a step
    // changes nothing and reports Finished again. When the question file is not open the step
    // ends with FileError and *error set.
    Step step(int choice, QString* error = nullptr);

    State state() const { return m_state; }
    int correctCount() const { return m_correctCount; }
    // Blocks read so far, at most kQuestionCount.
    int questionsAsked() const { return m_questionsAsked; }
    // 0 until the first step, then 2 to 5.
    int grade() const { return m_grade; }
    const QuestionBlock& question() const { return m_block; }
    // One entry per question scored so far, in the order asked: the choice each was scored with
    // and its key.
    const QList<GivenAnswer>& answers() const { return m_answers; }

private:
    Step stepServerGraded(int choice, QString* error);

    bool m_serverGraded = false;
    QStringList m_titles;
    QuestionFile m_file;
    QuestionBlock m_block;
    QuestionFileFaults m_faults;
    QList<GivenAnswer> m_answers;
    State m_state = State::NotStarted;
    int m_correctCount = 0;
    int m_questionsAsked = 0;
    int m_grade = 0;
};

} // namespace cb::quiz
