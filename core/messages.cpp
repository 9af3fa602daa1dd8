/*
 * Holds the message texts from messages.def in one array, in the same order as the Id enumerators,
 * so an Id's numeric value indexes its own text.
 */
#include "messages.h"

namespace cb::msg {

namespace {
const char* const kTexts[] = {
#define CB_MESSAGE(name, text) text,
#include "messages.def"
#undef CB_MESSAGE
};
} // namespace

QString text(Id id)
{
    return QString::fromUtf8(kTexts[static_cast<int>(id)]);
}

std::vector<QString> all()
{
    std::vector<QString> texts;
    for (const char* t : kTexts)
        texts.push_back(QString::fromUtf8(t));
    return texts;
}

QString withDetails(const QString& message, const QString& details)
{
    // Details made only of whitespace count as empty.
    if (details.trimmed().isEmpty())
        return message;
    return message + QLatin1Char('\n') + text(Id::Details).arg(details.trimmed());
}

} // namespace cb::msg
