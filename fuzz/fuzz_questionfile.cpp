// The question file reader over any bytes: it never crashes, and each block either reads at least
// one byte or finds the end, so reading stops.
#include "fuzzinput.h"
#include "questionfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    cb::quiz::QuestionFile file;
    if (!file.open(fuzz::inputFile(data, size)))
        fuzz::fail();
    size_t blocks = 0;
    while (!file.atEnd()) {
        if (++blocks > size)
            fuzz::fail();
        file.readBlock();
    }
    // Past the end every line reads as empty text.
    const cb::quiz::QuestionBlock past = file.readBlock();
    if (!past.title.isEmpty() || !past.key.isEmpty())
        fuzz::fail();
    return 0;
}
