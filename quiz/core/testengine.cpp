#include "testengine.h"

#include "messages.h"

#include <QStringDecoder>

#include <algorithm>

namespace cb::quiz {

int gradeFor(int correctCount, int previousGrade)
{
    int grade = previousGrade;
    if (correctCount >= 45 && correctCount <= kQuestionCount)
        grade = 5;
    if (correctCount >= 30 && correctCount <= 45)
        grade = 4;
    if (correctCount >= 15 && correctCount <= 30)
        grade = 3;
    if (correctCount < 15)
        grade = 2;
    return grade;
}

bool choiceScores(const QString& key, int choice)
{
    return choice >= 1 && choice <= 5 && key == QString::number(choice);
}

int keyChoice(const QString& key)
{
    for (int k = 1; k <= 5; ++k) {
        if (choiceScores(key, k))
            return k;
    }
    return 0;
}

bool inspectQuestionFile(const QString& path, QuestionFileFaults* faults, QString* error)
{
    QuestionFile file;
    if (!file.open(path, error))
        return false;
    QuestionFileFaults found;
    found.empty = file.atEnd();
    // Windows-1251 letters almost never line up into valid UTF-8, so text outside ASCII that is
    // valid UTF-8 throughout (a byte order mark included) means the file was saved as UTF-8.
    bool highBytes = false;
    bool validUtf8 = true;
    for (int block = 1; block <= kQuestionCount && !file.atEnd(); ++block) {
        QByteArray line;
        for (int i = 0; i < 7; ++i) {
            line = file.readRawLine();
            if (!validUtf8 || std::all_of(line.cbegin(), line.cend(), [](char c) { return c >= 0; }))
                continue;
            highBytes = true;
            QStringDecoder utf8(QStringDecoder::Utf8);
            // The decoder looks at the bytes only when its result is taken.
            const QString decoded = utf8(line);
            validUtf8 = !utf8.hasError();
        }
        // The seventh line is the key.
        if (keyChoice(QString::fromLatin1(line)) == 0)
            found.badKeys << block;
    }
    found.utf8 = highBytes && validUtf8;
    *faults = found;
    return true;
}

bool TestEngine::openQuestionFile(const QString& path, QString* error)
{
    m_faults = {};
    if (!m_file.open(path, error))
        return false;
    // The file has just been opened, so a failure here is no more than a file that reads short.
    inspectQuestionFile(path, &m_faults);
    return true;
}

QList<int> TestEngine::choices() const
{
    QList<int> out;
    for (const GivenAnswer& a : m_answers)
        out << a.choice;
    return out;
}

TestEngine::Step TestEngine::stepServerGraded(int choice, QString* error)
{
    if (m_state == State::Question) {
        const GivenAnswer answer{m_questionsAsked, choice >= 1 && choice <= 5 ? choice : 0, 0};
        if (!m_answers.isEmpty() && m_answers.back().question == m_questionsAsked)
            m_answers.back() = answer;
        else
            m_answers.append(answer);
    }
    if (m_titles.isEmpty()) {
        if (error)
            *error = msg::text(msg::Id::LabNoRun);
        return Step::FileError;
    }
    if (m_questionsAsked >= kQuestionCount || m_questionsAsked >= m_titles.size()) {
        m_state = State::Finished;
        return Step::Finished;
    }
    m_block = QuestionBlock();
    m_block.title = m_titles.at(m_questionsAsked);
    ++m_questionsAsked;
    m_state = State::Question;
    return Step::NextQuestion;
}

TestEngine::Step TestEngine::step(int choice, QString* error)
{
    if (m_state == State::Finished)
        return Step::Finished;
    if (m_serverGraded)
        return stepServerGraded(choice, error);

    if (m_state == State::Question) {
        if (choiceScores(m_block.key, choice))
            ++m_correctCount;
        // A step that scores the question on display again (the file failed) replaces its answer.
        const GivenAnswer answer{m_questionsAsked, choice >= 1 && choice <= 5 ? choice : 0,
                                 keyChoice(m_block.key)};
        if (!m_answers.isEmpty() && m_answers.back().question == m_questionsAsked)
            m_answers.back() = answer;
        else
            m_answers.append(answer);
    }

    Step result;
    if (!m_file.isOpen()) {
        if (error)
            *error = msg::text(msg::Id::QuizFileNotOpen).arg(m_file.path());
        return Step::FileError;
    }
    if (m_questionsAsked >= kQuestionCount || m_file.atEnd()) {
        m_state = State::Finished;
        result = Step::Finished;
    } else {
        m_block = m_file.readBlock();
        ++m_questionsAsked;
        m_state = State::Question;
        result = Step::NextQuestion;
    }
    m_grade = gradeFor(m_correctCount, m_grade);
    return result;
}

} // namespace cb::quiz
