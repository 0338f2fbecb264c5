// The scanner's remembered verdicts: any file content is read back without
// harm, and what was read writes out and reads back the same.
#include "core/scan_cache.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString checker = QStringLiteral("cmd.sh 1 2");
    wendax::CScanCache cache;
    cache.Parse(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), checker);
    const QByteArray again = cache.Serialize();
    wendax::CScanCache second;
    second.Parse(again, checker);
    if (second.Count() != cache.Count() || second.Serialize() != again)
        __builtin_trap();
    return 0;
}
