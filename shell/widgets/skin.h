#pragma once

#include <QString>

namespace cb {

// Applies the skin "Acryl" (a Qt style sheet in the program folder) to the whole application.
// A missing or unreadable skin leaves the default look; the program goes on.
bool applySkin(const QString& skinFile);

} // namespace cb
