#pragma once
// The GPMF track of an MP4/MOV file as its tables describe it: where each
// payload lies in the file and when it plays. The payloads themselves are
// read by gpmf_telemetry.

#include <QIODevice>

#include <cstdint>
#include <vector>

namespace wendax {

// Larger than any payload or table a camera writes (payloads are tens of
// KiB a second); a size beyond it comes from a broken table and would
// only allocate.
inline constexpr qint64 kMaxGpmfReadSize = 16 * 1024 * 1024;
// Longer than any recording kept in one file; more seconds come only from
// a broken time table.
inline constexpr std::uint64_t kMaxGpmfSeconds = 24 * 3600;

struct SGpmfSample {
    std::uint64_t offset = 0; // a broken table may point anywhere, even past 2^63
    std::uint32_t size = 0;
    std::uint64_t start = 0; // in track ticks
    std::uint64_t duration = 0;
};

struct SGpmfTrack {
    std::uint64_t timescale = 1;
    std::vector<SGpmfSample> samples;
};

// The first track whose sample description is `gpmd`; false when there is
// none. Without a usable time scale each payload counts as a second.
bool FindGpmfTrack(QIODevice& file, SGpmfTrack& track);

} // namespace wendax
