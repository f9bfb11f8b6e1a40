// The Opus decoder, on a file opened through the sound-source proxy.
#include "fuzzsupport.h"
#include "oggpages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initialize();
    fuzz::decodeFile(data, size, QStringLiteral("opus"));
    return 0;
}
