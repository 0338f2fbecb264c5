// The NMEA line tokenizer on any bytes: splitting, the field limits, field access.
#include "core/telemetry/nmea_sentence.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    wendax::CNmeaSentence sentence;
    sentence.SetSentence(reinterpret_cast<const char*>(data), size);
    char field[64];
    for (int i = -1; i <= sentence.GetFieldCount(); ++i) {
        sentence.GetField(i, field, sizeof field - 1);
        if (const char* p = sentence.GetFieldPtr(i)) {
            volatile char sink = 0;
            for (std::size_t k = 0; k < std::size_t(sentence.GetFieldLength(i)); ++k)
                sink = char(sink ^ p[k]);
        }
    }
    return 0;
}
