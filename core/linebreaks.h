#pragma once

#include <QString>

namespace cb {

// The text with every line break (CR LF, a lone CR or a lone LF) written as CR LF, as the plain
// files of the system keep them.
QString withCrLf(const QString& text);

} // namespace cb
