#pragma once
// Readers that take a file run over the fuzzer's bytes as an in-memory device.

#include <QBuffer>
#include <QByteArray>
#include <QtGlobal>
#include <cstddef>
#include <cstdint>

// A buffer warns on every seek past its end, where a file simply ends the
// next read; the readers stop either way. Printing those warnings would cost
// more than the reading. Call from LLVMFuzzerInitialize.
inline void SilenceQtMessages()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

// Runs read(device) over the bytes without copying them.
template<typename Read>
void ReadFromMemory(const std::uint8_t* data, std::size_t size, Read read)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    // Unbuffered: every seek would otherwise drop and refill a read-ahead
    // copy of bytes that are already in memory.
    buffer.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    read(buffer);
}
