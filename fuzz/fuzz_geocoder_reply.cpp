// The reverse-geocoding reply reader and the title built from its fields.
#include "core/reverse_geocoder.h"

#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    wendax::SAddressInfo info;
    const QString reply = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    wendax::CBaiduApiConvertWrapper::ParseReply(reply, info);
    const QString title = wendax::AddressText(info);
    if (info.tszFormattedAddress.size() > 255 || info.tszCity.size() > 63 || info.tszStreet.size() > 63)
        __builtin_trap(); // a field longer than its capacity
    (void)title;
    return 0;
}
