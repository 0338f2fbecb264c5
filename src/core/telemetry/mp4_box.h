#pragma once
// The box (atom) structure of a MP4/MOV file as the telemetry readers walk
// it: one header at a time, with 64-bit sizes and "runs to the end", never
// past the end of the parent. Values in the headers are big-endian.
//
//   00 00 00 1c 'f' 't' 'y' 'p' ...    size 28, type ftyp
//   00 00 00 01 'm' 'd' 'a' 't' <8-byte size> ...    64-bit size
//   00 00 00 00 'm' 'd' 'a' 't' ...    runs to the end of the file

#include <QDateTime>
#include <QIODevice>
#include <cstdint>

namespace wendax {

struct SMp4Box {
    std::uint32_t type = 0;
    qint64 start = 0; // offset of the header
    qint64 body = 0; // first byte after the header
    qint64 end = 0; // first byte after the box
};

constexpr std::uint32_t Mp4Type(const char (&s)[5])
{
    return std::uint32_t(std::uint8_t(s[0])) << 24 | std::uint32_t(std::uint8_t(s[1])) << 16
        | std::uint32_t(std::uint8_t(s[2])) << 8 | std::uint32_t(std::uint8_t(s[3]));
}

inline std::uint16_t Be16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
inline std::uint32_t Be32(const unsigned char* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
}
inline std::uint64_t Be64(const unsigned char* p) { return std::uint64_t(Be32(p)) << 32 | Be32(p + 4); }

// Reads exactly `count` bytes at `at`; false on a seek or short read.
bool ReadMp4Bytes(QIODevice& file, qint64 at, void* out, qint64 count);

// The box whose header starts at `at` inside a parent that ends at `limit`.
// False at the limit, on a short read and for a size smaller than its header.
// A box that claims to run past its parent (a file cut short) ends there.
bool ReadMp4Box(QIODevice& file, qint64 at, qint64 limit, SMp4Box& box);

// The first box of type `type` among the children of `parent`.
bool FindMp4Child(QIODevice& file, const SMp4Box& parent, std::uint32_t type, SMp4Box& child);

// The whole file as a parent box, for walking its top level.
SMp4Box Mp4File(const QIODevice& file);

// Sets the creation time of the movie header (mvhd) and of each track's
// (tkhd) and media's (mdhd) headers of the MP4/MOV `file` (open for reading
// and writing) to `when`, as a wall-clock time without a zone applied; the
// modification times stay. False when a header is missing or the time does
// not fit its field.
bool StampMp4CreationTime(QIODevice& file, const QDateTime& when);

} // namespace wendax
