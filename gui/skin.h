#pragma once

#include <QString>

namespace cb {

// Applies the skin "Acryl" (a Qt style sheet in the program folder) to the whole application,
// together with the designed window font (MS Sans Serif, 11 pixels, or the nearest family this
// system has). A missing or unreadable skin
// leaves the default look; the program goes on.
bool applySkin(const QString& skinFile);

} // namespace cb
