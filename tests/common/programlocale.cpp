// Compiled into every test program: it starts as the programs do, with the C library's numbers
// in the C form whatever the desktop's language.
#include "programstart.h"

#include <QCoreApplication>

namespace {
void startAsThePrograms()
{
    cb::keepCNumericLocale();
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(startAsThePrograms)
