#pragma once

#include <QString>

namespace cb {

// Starts a program by a path relative to the current folder, as a separate process that inherits
// the current folder; nothing waits for it. Returns whether it started; callers that must report
// nothing simply ignore the result.
bool startProgram(const QString& relativePath);

} // namespace cb
