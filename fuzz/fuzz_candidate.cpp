// The candidate identity reader (Users.log) over any bytes: every line break comes back as CR LF,
// and there are always three first lines.
#include "candidate.h"
#include "fuzzinput.h"
#include "linebreaks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    cb::quiz::CandidateIdentity identity;
    QString error;
    if (!cb::quiz::readCandidateIdentity(fuzz::inputFile(data, size), &identity, &error))
        fuzz::fail();
    if (identity.firstLines.size() != 3 || cb::withCrLf(identity.text) != identity.text)
        fuzz::fail();
    if (!identity.text.startsWith(identity.firstLines.at(0)))
        fuzz::fail();
    return 0;
}
