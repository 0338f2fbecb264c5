#include "core/telemetry/mp4_box.h"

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

bool StampMp4CreationTime(QIODevice& file, const QDateTime& when)
{
    constexpr qint64 kQuickTimeEpoch = 2082844800; // seconds from 1904-01-01 to 1970-01-01
    const qint64 seconds = when.toSecsSinceEpoch() + kQuickTimeEpoch;
    if (!when.isValid() || seconds < 0)
        return false;
    const auto stamp = [&](const SMp4Box& box) {
        unsigned char version = 0;
        if (!ReadMp4Bytes(file, box.body, &version, 1))
            return false;
        // Version 1 keeps 64-bit times, version 0 32-bit ones, after the version and flags.
        const int width = version == 1 ? 8 : 4;
        if (width == 4 && seconds > qint64(0xFFFFFFFF))
            return false;
        unsigned char bytes[8];
        for (int i = 0; i < width; ++i)
            bytes[i] = static_cast<unsigned char>(quint64(seconds) >> (8 * (width - 1 - i)));
        return box.body + 4 + width <= box.end && file.seek(box.body + 4) && file.write(reinterpret_cast<const char*>(bytes), width) == width;
    };
    SMp4Box moov, header;
    if (!FindMp4Child(file, Mp4File(file), Mp4Type("moov"), moov) || !FindMp4Child(file, moov, Mp4Type("mvhd"), header)
        || !stamp(header))
        return false;
    SMp4Box trak;
    for (qint64 at = moov.body; ReadMp4Box(file, at, moov.end, trak); at = trak.end) {
        if (trak.type != Mp4Type("trak"))
            continue;
        SMp4Box media;
        if (FindMp4Child(file, trak, Mp4Type("tkhd"), header) && !stamp(header))
            return false;
        if (FindMp4Child(file, trak, Mp4Type("mdia"), media) && FindMp4Child(file, media, Mp4Type("mdhd"), header) && !stamp(header))
            return false;
    }
    return true;
}

} // namespace wendax
