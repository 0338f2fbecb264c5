// The Novatek block reader on any bytes: top-level atoms, the gps index in
// moov, free atoms holding blocks in either layout.
#include "core/gps_info.h"
#include "core/novatek_telemetry.h"

#include <QBuffer>
#include <QByteArray>
#include <QtGlobal>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A buffer warns on every seek past its end, where a file simply ends
    // the next read.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static wendax::CGPSInfo info;
    info.Clear();
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    wendax::ReadNovatekTelemetry(buffer, info);
    return 0;
}
