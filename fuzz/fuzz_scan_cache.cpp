// The scanner's remembered verdicts: any file content is read back without
// harm, and what was read writes out and reads back the same.
#include "core/scan/scan_cache.h"

#include <QByteArray>
#include <QtEndian>
#include <cstddef>
#include <cstdint>

namespace {

// The checker the input names after the file's magic, so that the entries
// behind it are read; inputs too short to name one use a fixed checker.
QString checkerNamedIn(const std::uint8_t* data, std::size_t size)
{
    constexpr std::size_t kHead = 8 + 4; // magic, length
    if (size < kHead)
        return QStringLiteral("cmd.sh 1 2");
    const std::size_t n = qFromLittleEndian<quint32>(data + 8);
    if (n > size - kHead)
        return QStringLiteral("cmd.sh 1 2");
    return QString::fromUtf8(reinterpret_cast<const char*>(data + kHead), qsizetype(n));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString checker = checkerNamedIn(data, size);
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    wendax::CScanCache cache;
    cache.Parse(bytes, checker);
    const QByteArray again = cache.Serialize();
    wendax::CScanCache second;
    second.Parse(again, checker);
    if (second.Count() != cache.Count() || second.Serialize() != again)
        __builtin_trap();
    // Verdicts of another checker are never taken.
    wendax::CScanCache foreign;
    foreign.Parse(bytes, checker + u'+');
    if (foreign.Count() != 0)
        __builtin_trap();
    return 0;
}
