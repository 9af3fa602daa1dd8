#pragma once

#include "questionfile.h"

#include <QString>

namespace cb::quiz {

// The number of questions (and pictures) of the test.
constexpr int kQuestionCount = 50;

// The grade for a count of correct answers. The four bands overlap at 45 and 30; the lower band
// wins there. A count above the scale keeps the previous grade.
int gradeFor(int correctCount, int previousGrade);

// True when the choice (1 to 5 for A to E, 0 for none) answers a question with this key line.
// The key is compared with the whole line.
bool choiceScores(const QString& key, int choice);

// The picture a question title names: N for exactly "Сурак №N" with N from 1 to 50 written
// without leading zeros, else 0.
int pictureForTitle(const QString& title);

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

    bool openQuestionFile(const QString& path, QString* error = nullptr);
    bool isFileOpen() const { return m_file.isOpen(); }

    // One step of the test with the choice made for the question on display (0 for none):
    // scores that question, then reads the next block or, at the end of the file, finishes the
    // test. Once finished a step changes nothing and reports Finished again. When the question
    // file is not open the step ends with FileError and *error set.
    Step step(int choice, QString* error = nullptr);

    State state() const { return m_state; }
    int correctCount() const { return m_correctCount; }
    // 0 until the first step, then 2 to 5.
    int grade() const { return m_grade; }
    const QString& currentKey() const { return m_block.key; }
    const QuestionBlock& question() const { return m_block; }

private:
    QuestionFile m_file;
    QuestionBlock m_block;
    State m_state = State::NotStarted;
    int m_correctCount = 0;
    int m_grade = 0;
};

} // namespace cb::quiz
