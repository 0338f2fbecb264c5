// The container walk on any bytes: atom sizes, sound descriptions, chunk
// offsets, telemetry blocks.
#include "core/gps_info.h"
#include "core/mov_telemetry.h"

#include <QBuffer>
#include <QByteArray>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    wendax::CGPSInfo info;
    wendax::WalkMovContainer(buffer, info);
    return 0;
}
