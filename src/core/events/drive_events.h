#pragma once
// The moments of a drive that a driver looks for (a hard stop, a swerve, a
// knock, a long stop, a lost fix), found in the telemetry of its recordings.
// Pure functions over the records: the scanner, the window and wendax-tool
// share them.

#include <cstdint>
#include <span>
#include <vector>

namespace wendax {

class CGPSInfo;

enum class EEventKind : std::uint8_t {
    HardBraking,
    HardAcceleration,
    SharpTurn,
    Impact,
    Stop,
    Speeding,
    NoGps,
    Camera,
};
inline constexpr int kEventKindCount = 8;
inline constexpr std::uint32_t kAllEventKinds = (1u << kEventKindCount) - 1;

inline constexpr std::uint32_t EventKindBit(EEventKind kind) { return 1u << unsigned(kind); }

// "hard_braking", "hard_acceleration", "sharp_turn", "impact", "stop",
// "speeding", "no_gps", "camera": the names wendax-tool writes.
const char* EventKindName(EEventKind kind);

// "Hard braking", "Hard acceleration", "Sharp turn", "Impact", "Stop",
// "Speeding", "No GPS", "Camera event": English, as the map page shows them;
// the window translates them in the context "Events".
const char* EventKindTitle(EEventKind kind);

// What counts as an event. Accelerations in g, speeds in km/h.
struct SEventThresholds {
    double brakeG = 0.35;   // hard braking and hard acceleration
    double turnG = 0.4;     // lateral acceleration of a sharp turn
    double impactG = 1.5;   // G-sensor change from one sample to the next
    int stopSeconds = 60;   // shortest stop
    double speedLimitKmh = 0; // 0: no speeding events
    std::uint32_t kinds = kAllEventKinds; // EventKindBit of each kind looked for

    bool operator==(const SEventThresholds&) const = default;
};

// A number that differs between thresholds that find different events
// (what a cache of events is valid for). Its value may change between
// versions of the program, so old caches are simply not taken.
std::uint64_t EventThresholdsKey(const SEventThresholds& thresholds);

// Speeds (km/h) and lengths the detection rests on.
inline constexpr double kStopSpeedKmh = 3;       // below this the vehicle stands
inline constexpr double kMinTurnSpeedKmh = 10;   // slower, the course is the receiver's noise
inline constexpr int kMinSpeedingSeconds = 10;
inline constexpr int kMinNoGpsSeconds = 30;
inline constexpr double kKmhPerSecondPerG = 9.80665 * 3.6;

struct SDriveEvent {
    EEventKind kind = EEventKind::Stop;
    std::int32_t driveSecond = 0;     // from the drive's first record
    std::int32_t recording = 0;       // index of the recording in the drive
    std::int32_t recordingSecond = 0; // from that recording's first record
    std::int32_t duration = 0;        // seconds
    // g for braking, acceleration, turns and impacts; km/h for speeding;
    // 0 for the others (their measure is the duration).
    double peak = 0;
    // The fix at the start (millionths of a degree; 0 and 0 without one).
    std::int32_t lat = 0;
    std::int32_t lon = 0;
    // The start by the camera's clock, seconds since 1970 (-1 when no fix
    // of the drive dates it).
    std::int64_t startTime = -1;

    bool operator==(const SDriveEvent&) const = default;
};

// One recording of a drive, in drive order.
struct SDriveRecording {
    const CGPSInfo* telemetry = nullptr; // may be null: no telemetry read
    bool emergency = false;              // from the card's emergency folder
};

// The seconds a recording takes in the drive's timeline: its GPS records,
// or its G-sensor samples when it has no GPS record. Record i and sample i
// belong to second i.
std::int32_t RecordingSeconds(const CGPSInfo* telemetry);

// Whether any recording of the drive has a GPS record or a G-sensor sample.
bool HasTelemetry(std::span<const SDriveRecording> drive);

// Every event of the drive in time order (kinds switched off left out).
// A fix that jumps against its neighbours and the distance covered is
// ignored; a drive without telemetry has camera events at most.
std::vector<SDriveEvent> FindDriveEvents(std::span<const SDriveRecording> drive, const SEventThresholds& thresholds);

} // namespace wendax
