// Snapshot file names: "<video>_<milliseconds>.jpg" and the time label made
// from them. The first input byte splits the rest into video name and file name.
#include "core/files/snapshot_files.h"

#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t split = data[0] % size;
    const QString video = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(split));
    const QString file = QString::fromUtf8(reinterpret_cast<const char*>(data + 1 + split), qsizetype(size - 1 - split));
    double seconds = -1;
    if (wendax::ReadSnapshotName(file, video, &seconds)) {
        if (seconds < 0 || seconds > 999999.999)
            __builtin_trap(); // at most nine digits of milliseconds
        const QString label = wendax::SnapshotLabel(seconds);
        if (label.size() < 5 || label.size() > 12)
            __builtin_trap();
    }
    return 0;
}
