// The administrator password file reader (pas.log) over any bytes. Only a non-empty file loads
// as a plain password; a hash is never verified here (each try costs tens of megabytes).
#include "fuzzinput.h"
#include "passwordfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    cb::StoredPassword stored;
    QString error;
    const cb::StoredPassword::Load result = stored.load(fuzz::inputFile(data, size), &error);
    if (result != cb::StoredPassword::Load::Loaded) {
        if (error.isEmpty() || stored.isLoaded() || stored.matches(QString()))
            fuzz::fail();
        return 0;
    }
    if (size == 0 || !stored.isLoaded())
        fuzz::fail();
    if (stored.isPlain()) {
        // An empty box never opens the door.
        if (stored.matches(QString()))
            fuzz::fail();
        stored.matches(QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size)));
    }
    return 0;
}
