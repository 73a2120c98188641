// Opens arbitrary bytes as a bank file and applies its first program, as the browser
// opens a chosen .tavubank file: the bytes become text the way the bank reader makes it
// (UTF-8, UTF-16 after a byte-order mark, Windows-1252 when they are not UTF-8).
#include "FuzzAssertions.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::expectAssertions ({fuzzsupport::emptyJsonKey, fuzzsupport::leakCountersAtExit});
    fuzzsupport::environment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& environment = fuzzsupport::environment();
    static const auto bank = environment.scratch.withFileExtension ("tavubank");
    bank.replaceWithData (data, size);
    environment.processor->openSource (bank, true);
    return 0;
}
