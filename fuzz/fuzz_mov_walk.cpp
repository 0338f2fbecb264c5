// The container walk on any bytes: atom sizes, sound descriptions, chunk
// offsets, telemetry blocks.
#include "core/gps_info.h"
#include "core/mov_telemetry.h"

#include <QBuffer>
#include <QByteArray>
#include <QtGlobal>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A buffer warns on every seek past its end, where a file simply ends
    // the next read; the walk stops either way. Printing those warnings
    // would cost more than the walk.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // One record set for every input, cleared as the file loader clears it:
    // a fresh one would cost its 3 KiB sentence buffer every run.
    static wendax::CGPSInfo info;
    info.Clear();
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    // Unbuffered: every seek of the walk would otherwise drop and refill a
    // read-ahead copy of the bytes that are already in memory.
    buffer.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    wendax::WalkMovContainer(buffer, info);
    return 0;
}
