#pragma once

// The test in Test as a student takes it from the textbook's main menu, and the rows it leaves in
// the results database; shared by the quiz road and the packaging test's road.

#include "e2efixture.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace e2e {

// The answer keys ("1" to "5") of root/test.txt, one per seven-line block.
QStringList answerKeys();

struct StoredRow
{
    QString fio;
    int prav = -1, nePrav = -1, ocenka = -1;
    QString data;
};

// Rows of Statistics in the results database at path (root/Data/Base.mdb when empty), opened
// read-only after the programs have ended; empty when it cannot be read.
QList<StoredRow> storedRows(const QString& path = QString());

// Test as started from the textbook's main menu: its process and its test window.
struct QuizRun
{
    qint64 pid = 0;
    WindowInfo test;

    // The title and the picture of the question on display, on the root window.
    QRect question() const { return QRect(test.toRoot(QPoint(20, 38)), QSize(540, 320)); }
    // "Тетті бастау", then ">>>": the next question.
    static QPoint next() { return centreOf(488, 392, 145, 33); }
};

// From the main menu: "Тестілеу" starts Test, "Тестке кошу" opens its test window and "Тетті
// бастау" brings up the first question. The pid is 0 after failing the running test.
QuizRun startQuiz(Session& s, qint64 textbookPid, const WindowInfo& mainMenu);
// Clicks an answer to each of the fifty questions, given their keys ("1" to "5"), every
// wrongEvery-th one wrong, and ">>>" after it; then waits for the results window. Returns the number
// of right answers, or -1 after failing the running test.
int answerQuestions(Session& s, const QuizRun& run, const QStringList& keys, int wrongEvery,
                    WindowInfo* results);
// "Жауаптарын сактау" in the results window: the result is stored, Test's windows go and it ends.
// False after failing the running test.
bool storeAndEnd(Session& s, const QuizRun& run, const WindowInfo& results);

// The three in turn, every fourth answer wrong. Returns the number of right answers, or -1 after
// failing the running test.
int takeTestAndStore(Session& s, qint64 pid, const WindowInfo& mainMenu);

} // namespace e2e
