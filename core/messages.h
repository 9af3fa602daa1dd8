#pragma once

#include <QString>

#include <vector>

namespace cb::msg {

// The names of the texts in messages.def.
enum class Id {
#define CB_MESSAGE(name, text) name,
#include "messages.def"
#undef CB_MESSAGE
};

// The text of a message, with its %1... still to be filled in by arg().
QString text(Id id);

// Every message text, in the order of messages.def (for the tests that check the texts).
std::vector<QString> all();

// A message followed by a second line "Подробности: ..." with a driver's or the system's own
// words; the details are left out when empty.
QString withDetails(const QString& message, const QString& details);

} // namespace cb::msg
