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

} // namespace cb::quiz
