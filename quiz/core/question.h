#pragma once

#include <QString>

namespace cb::quiz {

// The number of questions of the test: the pictures, the titles that name one, and the count of
// answers a result row assumes.
constexpr int kQuestionCount = 50;

// The title line of question n in the question file: "Сурак №n", the number in decimal without
// leading zeros, nothing after it.
QString questionTitle(int number);

// The picture a question title names: n for exactly questionTitle(n) with n from 1 to
// kQuestionCount, else 0.
int pictureForTitle(const QString& title);

// What a run answered to one question: its number in the question file (1 to kQuestionCount), the
// choice scored for it (1 to 5 for A to E, 0 for none) and the choice its key line names (0 when
// the line names none, so the question can never score).
struct GivenAnswer
{
    int question = 0;
    int choice = 0;
    int key = 0;
};

} // namespace cb::quiz
