#pragma once
// Finds the telemetry blocks that some cameras write into a MOV/MP4 file right
// after each chunk of the sound track, and hands them to a CGPSInfo.

#include <QIODevice>
#include <QLoggingCategory>
#include <cstdint>

namespace wendax {

class CGPSInfo;

Q_DECLARE_LOGGING_CATEGORY(lcMov)

// Telemetry marker at the start of the user-data atom's body.
inline constexpr unsigned char kTelemetryMarker[4] = {0x04, 0x02, 0x15, 0x20};

// Bytes of telemetry payload that follow one sound chunk, from the sound
// track's bytes per second (rate x bits x channels / 8).
std::uint32_t MovChunkPayloadSize(std::uint64_t bytesPerSecond);

// Walks the atoms of an open container from its start: sets the marker of
// `info` and adds one record per sound chunk. The walk always moves forward
// and never reads the whole file; malformed input ends it early.
void WalkMovContainer(QIODevice& file, CGPSInfo& info);

} // namespace wendax
