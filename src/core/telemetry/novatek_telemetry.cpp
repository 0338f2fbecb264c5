#include "core/telemetry/novatek_telemetry.h"

#include "core/telemetry/gps_info.h"
#include "core/telemetry/mp4_box.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace wendax {

namespace {

constexpr unsigned char kGpsTag[4] = {'G', 'P', 'S', ' '};
// Where the time fields start in the two layouts the cameras write; the
// status characters and the floats follow them in the same order.
constexpr std::size_t kPartTimeAt = 48;
constexpr std::size_t kMovedTimeAt = 16;
// The payload handed to the block decoder starts 16 bytes into the block,
// with the time fields 32 bytes into it.
constexpr std::size_t kPayloadAt = 16;
constexpr std::size_t kPayloadTimeAt = 32;

std::uint32_t le32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// Six little-endian 32-bit fields (hour, minute, second, year, month, day)
// and a status letter: a layout is recognised by a time and date that are
// one and an 'A' or 'V' where the status belongs.
//   0e 00 00 00 16 00 00 00 05 00 00 00 1a 00 00 00 04 00 00 00 06 00 00 00 'A' 'N' 'E'
bool holdsFix(const unsigned char* t)
{
    const std::uint32_t hour = le32(t), minute = le32(t + 4), second = le32(t + 8);
    const std::uint32_t month = le32(t + 16), day = le32(t + 20);
    const unsigned char status = t[24];
    return hour < 24 && minute < 60 && second < 61 && month >= 1 && month <= 12 && day >= 1 && day <= 31
        && (status == 'A' || status == 'V');
}

bool hasGpsTag(QIODevice& file, qint64 blockAt)
{
    unsigned char tag[4];
    return ReadMp4Bytes(file, blockAt + 8, tag, 4) && std::memcmp(tag, kGpsTag, 4) == 0;
}

// The `gps ` atom in moov: version and a count (not trusted: the cameras
// reserve the atom and leave unused entries zero), then offset and size of
// each block, big-endian.
//   00 00 00 20 'g' 'p' 's' ' ' 00 00 01 01 00 00 00 02
//   00 01 20 00 00 00 80 00   00 03 40 00 00 00 80 00
std::vector<qint64> indexedBlocks(QIODevice& file, const SMp4Box& moov)
{
    std::vector<qint64> blocks;
    SMp4Box index;
    if (!FindMp4Child(file, moov, Mp4Type("gps "), index))
        return blocks;
    unsigned char entry[8];
    for (qint64 at = index.body + 8; at + 8 <= index.end; at += 8) {
        if (!ReadMp4Bytes(file, at, entry, 8))
            break;
        const qint64 offset = Be32(entry);
        if (offset != 0 && Be32(entry + 4) != 0 && hasGpsTag(file, offset))
            blocks.push_back(offset);
    }
    return blocks;
}

// A top-level `free` atom holding a block, its payload starting with the
// block's own "GPS " tag (the block starts at the atom) or with "freeGPS"
// (the block starts at the atom's type).
//   00 00 80 00 'f' 'r' 'e' 'e' 'G' 'P' 'S' ' ' ...
//   00 00 01 08 'f' 'r' 'e' 'e' 'f' 'r' 'e' 'e' 'G' 'P' 'S' ' ' ...
bool freeAtomBlock(QIODevice& file, const SMp4Box& atom, qint64& blockAt)
{
    unsigned char head[8];
    const qint64 got = std::min<qint64>(8, atom.end - atom.body);
    if (got < 4 || !ReadMp4Bytes(file, atom.body, head, got))
        return false;
    if (std::memcmp(head, kGpsTag, 4) == 0) {
        blockAt = atom.start;
        return true;
    }
    if (got == 8 && std::memcmp(head, "freeGPS", 7) == 0) {
        blockAt = atom.start + 4;
        return true;
    }
    return false;
}

} // namespace

void AddNovatekBlock(const unsigned char* block, std::size_t size, CGPSInfo& info)
{
    unsigned char bytes[kNovatekBlockSize] = {};
    std::memcpy(bytes, block, std::min(size, kNovatekBlockSize));
    // The moved layout is the same fields 32 bytes earlier; it is taken
    // only when the block does not read as the first layout.
    const bool moved = !holdsFix(bytes + kPartTimeAt) && holdsFix(bytes + kMovedTimeAt);
    unsigned char payload[kMovBlockPayloadSize] = {};
    if (moved)
        std::memcpy(payload + kPayloadTimeAt, bytes + kMovedTimeAt, kMovBlockPayloadSize - kPayloadTimeAt);
    else
        std::memcpy(payload, bytes + kPayloadAt, kMovBlockPayloadSize);
    info.AddMovRecord(payload);
}

bool ReadNovatekTelemetry(QIODevice& file, CGPSInfo& info)
{
    const SMp4Box whole = Mp4File(file);
    std::vector<qint64> indexed, loose;
    SMp4Box atom;
    for (qint64 at = 0; ReadMp4Box(file, at, whole.end, atom); at = atom.end) {
        qint64 blockAt = 0;
        if (atom.type == Mp4Type("moov") && indexed.empty())
            indexed = indexedBlocks(file, atom);
        else if (atom.type == Mp4Type("free") && freeAtomBlock(file, atom, blockAt))
            loose.push_back(blockAt);
    }
    const std::vector<qint64>& blocks = indexed.empty() ? loose : indexed;
    if (blocks.empty())
        return false;

    info.ClearRecords();
    unsigned char block[kNovatekBlockSize];
    for (const qint64 at : blocks) {
        // A block cut short by the end of the file is read as far as it goes.
        const qint64 size = std::min<qint64>(qint64(sizeof block), whole.end - at);
        if (size > 0 && ReadMp4Bytes(file, at, block, size))
            AddNovatekBlock(block, std::size_t(size), info);
    }
    return true;
}

} // namespace wendax
