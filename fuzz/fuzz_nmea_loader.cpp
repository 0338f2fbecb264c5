// The side-file loader on any text: sentences, numbers, dates, positions.
#include "core/gps_info.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    wendax::CGPSInfo info;
    info.LoadNmeaText(std::string_view(reinterpret_cast<const char*>(data), size));
    double sum = 0;
    for (std::size_t i = 0; i < info.GetGPSCount(); ++i)
        sum += info.GetGPSInfo(i)->dbLatitude + info.GetGPSInfo(i)->dbSpeed;
    for (std::size_t i = 0; i < info.GetGSensorCount(); ++i)
        sum += info.GetGSensor(i)->dbX;
    volatile double sink = sum;
    (void)sink;
    return 0;
}
