#pragma once

#include <QString>
#include <QStringList>

namespace cb {

class PageEngine;

namespace pageengine {

// The engine module's file name.
QString moduleFileName();

// Where the engine module is looked for, in order: beside the running program, then (in a build
// with tests) where the build leaves it. Never the current folder, never a path from outside.
QStringList moduleFiles();

// The browser engine from the module among moduleFiles(), loaded at the first call and kept for
// the process's life. nullptr when it cannot be loaded, with error set; a failure is remembered,
// so later calls fail at once with the same error.
PageEngine* engine(QString* error);

// Loads the engine from the first of files that exists. nullptr when none exists or it is no
// engine module, with error set to a text for the user (the loader's own reason is not shown).
PageEngine* loadEngine(const QStringList& files, QString* error);

} // namespace pageengine
} // namespace cb
