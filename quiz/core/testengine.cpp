#include "testengine.h"

namespace cb::quiz {

int gradeFor(int correctCount, int previousGrade)
{
    int grade = previousGrade;
    if (correctCount >= 45 && correctCount <= 50)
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

int pictureForTitle(const QString& title)
{
    static const QString prefix = QStringLiteral("Сурак №");
    for (int n = 1; n <= kQuestionCount; ++n) {
        if (title == prefix + QString::number(n))
            return n;
    }
    return 0;
}

bool TestEngine::openQuestionFile(const QString& path, QString* error)
{
    return m_file.open(path, error);
}

TestEngine::Step TestEngine::step(int choice, QString* error)
{
    if (m_state == State::Finished)
        return Step::Finished;

    if (m_state == State::Question && choiceScores(m_block.key, choice))
        ++m_correctCount;

    Step result;
    if (!m_file.isOpen()) {
        if (error)
            *error = QStringLiteral("File not open: \"%1\".").arg(m_file.path());
        return Step::FileError;
    }
    if (m_file.atEnd()) {
        m_state = State::Finished;
        result = Step::Finished;
    } else {
        m_block = m_file.readBlock();
        m_state = State::Question;
        result = Step::NextQuestion;
    }
    m_grade = gradeFor(m_correctCount, m_grade);
    return result;
}

} // namespace cb::quiz
