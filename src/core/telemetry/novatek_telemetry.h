#pragma once
// GPS blocks that cameras on Novatek chips keep in `free` atoms of their
// MP4 files, without a sound track to find them by. A full file lists them
// in a `gps ` atom inside `moov`; a file whose index was never written still
// has them as top-level atoms.

#include <QIODevice>
#include <cstddef>

namespace wendax {

class CGPSInfo;

// Bytes of a block that are decoded (16 ignored, then the 88-byte payload).
inline constexpr std::size_t kNovatekBlockSize = 104;

// Finds the blocks: through the `gps ` index when it lists any, else in the
// top-level `free` atoms whose payload starts with "GPS " or "freeGPS". When
// at least one is found, replaces the records of `info` with one record per
// block, in index (or file) order, and returns true; otherwise leaves `info`
// as it was.
bool ReadNovatekTelemetry(QIODevice& file, CGPSInfo& info);

// Adds the record of one block. `block` starts 8 bytes before its "GPS "
// tag and holds `size` bytes of it (at most kNovatekBlockSize are read);
// missing bytes read as zero.
void AddNovatekBlock(const unsigned char* block, std::size_t size, CGPSInfo& info);

} // namespace wendax
