/*
 * Builds the title line of question n, and maps a title back to its number by comparing it with
 * each built title.
 */
#include "question.h"

namespace cb::quiz {

namespace {
const QString& titlePrefix()
{
    static const QString prefix = QStringLiteral("Сурак №");
    return prefix;
}
} // namespace

QString questionTitle(int number)
{
    return titlePrefix() + QString::number(number);
}

int pictureForTitle(const QString& title)
{
    for (int n = 1; n <= kQuestionCount; ++n) {
        if (title == questionTitle(n))
            return n;
    }
    return 0;
}

} // namespace cb::quiz
