#include "core/mp4_box.h"

#include <algorithm>

namespace wendax {

bool ReadMp4Bytes(QIODevice& file, qint64 at, void* out, qint64 count)
{
    // Bytes past the end are refused before seeking there: index entries
    // and chunk offsets of a broken file point anywhere.
    return at >= 0 && count >= 0 && at <= file.size() - count && file.seek(at)
        && file.read(static_cast<char*>(out), count) == count;
}

bool ReadMp4Box(QIODevice& file, qint64 at, qint64 limit, SMp4Box& box)
{
    unsigned char header[16];
    if (at < 0 || limit - at < 8 || !ReadMp4Bytes(file, at, header, 8))
        return false;
    std::uint64_t size = Be32(header);
    qint64 headerSize = 8;
    if (size == 1) {
        if (limit - at < 16 || !ReadMp4Bytes(file, at + 8, header + 8, 8))
            return false;
        size = Be64(header + 8);
        headerSize = 16;
    } else if (size == 0) {
        size = std::uint64_t(limit - at);
    }
    if (size < std::uint64_t(headerSize))
        return false;
    box.type = Be32(header + 4);
    box.start = at;
    box.body = at + headerSize;
    box.end = at + qint64(std::min<std::uint64_t>(size, std::uint64_t(limit - at)));
    return true;
}

bool FindMp4Child(QIODevice& file, const SMp4Box& parent, std::uint32_t type, SMp4Box& child)
{
    // Every box is at least its header long, so each step moves forward.
    for (qint64 at = parent.body; ReadMp4Box(file, at, parent.end, child); at = child.end) {
        if (child.type == type)
            return true;
    }
    return false;
}

SMp4Box Mp4File(const QIODevice& file)
{
    SMp4Box whole;
    whole.end = file.size();
    return whole;
}

} // namespace wendax
