// The container walk on any bytes: atom sizes, sound descriptions, chunk
// offsets, telemetry blocks.
#include "core/telemetry/gps_info.h"
#include "core/telemetry/mov_telemetry.h"

#include "fuzz_device.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SilenceQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // One record set for every input, cleared as the file loader clears it:
    // a fresh one would cost its 3 KiB sentence buffer every run.
    static wendax::CGPSInfo info;
    info.Clear();
    ReadFromMemory(data, size, [](QIODevice& file) { wendax::WalkMovContainer(file, info); });
    return 0;
}
