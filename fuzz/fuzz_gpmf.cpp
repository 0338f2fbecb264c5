// The GPMF reader on any bytes. The first byte chooses what the rest is: a
// whole file (track tables, sample offsets and times, then the payloads) or
// one payload (nesting, types, scales, orientations).
#include "core/telemetry/gpmf_telemetry.h"
#include "core/telemetry/gps_info.h"

#include "fuzz_device.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SilenceQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    if (data[0] & 1) {
        wendax::SGpmfPayload payload;
        wendax::DecodeGpmfPayload(data + 1, size - 1, payload);
        return 0;
    }
    static wendax::CGPSInfo info;
    info.Clear();
    ReadFromMemory(data + 1, size - 1, [](QIODevice& file) { wendax::ReadGpmfTelemetry(file, info); });
    return 0;
}
