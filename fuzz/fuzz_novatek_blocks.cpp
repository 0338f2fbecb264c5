// The Novatek block reader on any bytes: top-level atoms, the gps index in
// moov, free atoms holding blocks in either layout.
#include "core/telemetry/gps_info.h"
#include "core/telemetry/novatek_telemetry.h"

#include "fuzz_device.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SilenceQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static wendax::CGPSInfo info;
    info.Clear();
    ReadFromMemory(data, size, [](QIODevice& file) { wendax::ReadNovatekTelemetry(file, info); });
    return 0;
}
