// The GPMF reader on any bytes. The first byte chooses what the rest is: a
// whole file (track tables, sample offsets and times, then the payloads) or
// one payload (nesting, types, scales, orientations).
#include "core/gpmf_telemetry.h"
#include "core/gps_info.h"

#include <QBuffer>
#include <QByteArray>
#include <QtGlobal>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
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
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    wendax::ReadGpmfTelemetry(buffer, info);
    return 0;
}
