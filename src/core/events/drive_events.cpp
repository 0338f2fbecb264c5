#include "core/events/drive_events.h"

#include "core/telemetry/gps_info.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace wendax {

namespace {

constexpr double kEarthRadiusM = 6367000;
// A fix further than this beyond the way from its neighbour before to its
// neighbour after is one the receiver threw out of line.
constexpr double kMaxDetourM = 100;
// A fix whose speed stands this far apart from both neighbours (the same
// way) is checked against the distance the positions cover.
constexpr double kSpeedSpikeKmh = 10;
// Neighbours further apart than this do not judge a fix.
constexpr int kMaxNeighbourGap = 5;
// Seconds of motion or of lost fix inside a stop that do not end it (a
// receiver at rest reports a few km/h now and then).
constexpr int kStopBridgeSeconds = 2;
// Seconds on the fast side of a change of speed whose way the positions
// must cover, within what a receiver's positions wander.
constexpr int kBorneOutSeconds = 3;
constexpr double kPositionNoiseM = 5;
// Fixes of a receiver that has just found its position, and the loss of
// fix after which it has to find it again.
constexpr int kSettlingFixes = 2;
constexpr int kSettleAfterLossSeconds = 10;
// Impacts closer than this are one.
constexpr int kImpactMergeSeconds = 2;

// One second of the drive's timeline.
struct SSecond {
    bool valid = false; // a fix with a position
    bool good = false;  // valid and not an outlier
    double speed = 0;   // km/h
    int course = 0;
    double lat = 0, lon = 0; // millionths of a degree
    double cosLat = 1;       // of the latitude, near enough for metres
    std::int32_t recording = 0;
    std::int32_t recordingSecond = 0;
    const S_GPSINFO* fix = nullptr;
};

std::int64_t fixTime(const S_GPSINFO& g)
{
    const QDate date(g.stTime.wYear, g.stTime.wMonth, g.stTime.wDay);
    const QTime time(g.stTime.wHour, g.stTime.wMinute, g.stTime.wSecond);
    if (!date.isValid() || !time.isValid())
        return -1;
    return QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
}

constexpr double kMicroDegreeToRad = std::numbers::pi / 180e6;

// Metres between two fixes, flat over the short distances compared here.
double metres(const SSecond& a, const SSecond& b)
{
    const double dLat = (b.lat - a.lat) * kMicroDegreeToRad;
    const double dLon = (b.lon - a.lon) * kMicroDegreeToRad * a.cosLat;
    return kEarthRadiusM * std::sqrt(dLat * dLat + dLon * dLon);
}

std::vector<SSecond> timeline(std::span<const SDriveRecording> drive)
{
    std::vector<SSecond> seconds;
    // The cosine changes by a thousandth over a tenth of a degree: taken
    // again only when the latitude has moved that far.
    double cosAt = 1e12, cosLat = 1;
    for (std::size_t k = 0; k < drive.size(); ++k) {
        const CGPSInfo* info = drive[k].telemetry;
        const std::int32_t n = RecordingSeconds(info);
        for (std::int32_t i = 0; i < n; ++i) {
            SSecond s;
            s.recording = std::int32_t(k);
            s.recordingSecond = i;
            if (const S_GPSINFO* g = info->GetGPSInfo(std::size_t(i)); g && g->cStatus == 'A'
                && std::isfinite(g->dbLatitude) && std::isfinite(g->dbLongitude)
                && !(IsNoPosition(g->dbLatitude) && IsNoPosition(g->dbLongitude))) {
                s.valid = true;
                s.speed = std::isfinite(g->dbSpeed) ? g->dbSpeed : 0;
                s.course = ((g->nAngle % 360) + 360) % 360;
                s.lat = g->dbLatitude;
                s.lon = g->dbLongitude;
                if (std::abs(s.lat - cosAt) > 100000) {
                    cosAt = s.lat;
                    cosLat = std::cos(s.lat * kMicroDegreeToRad);
                }
                s.cosLat = cosLat;
                s.fix = g;
            }
            seconds.push_back(s);
        }
    }
    return seconds;
}

// Marks the fixes that jump: a position far off the way its neighbours
// describe, or a speed apart from both neighbours that the distance they
// cover does not bear out. Judged on the raw fixes, so one glitch cannot
// hide its neighbours.
void markOutliers(std::vector<SSecond>& t)
{
    const std::int32_t n = std::int32_t(t.size());
    std::vector<std::int32_t> prevValid(std::size_t(n), -1), nextValid(std::size_t(n), -1);
    for (std::int32_t i = 0, last = -1; i < n; ++i) {
        prevValid[std::size_t(i)] = last;
        if (t[std::size_t(i)].valid)
            last = i;
    }
    for (std::int32_t i = n - 1, last = -1; i >= 0; --i) {
        nextValid[std::size_t(i)] = last;
        if (t[std::size_t(i)].valid)
            last = i;
    }
    for (std::int32_t i = 0; i < n; ++i) {
        SSecond& s = t[std::size_t(i)];
        s.good = s.valid;
        const std::int32_t p = prevValid[std::size_t(i)], q = nextValid[std::size_t(i)];
        if (!s.valid || p < 0 || q < 0 || i - p > kMaxNeighbourGap || q - i > kMaxNeighbourGap)
            continue;
        const SSecond& a = t[std::size_t(p)];
        const SSecond& b = t[std::size_t(q)];
        const double across = metres(a, b);
        const double toA = metres(a, s), toB = metres(s, b);
        if (std::min(toA, toB) > kMaxDetourM && toA + toB > 2 * across + kMaxDetourM) {
            s.good = false;
            continue;
        }
        const double up = std::min(s.speed - a.speed, s.speed - b.speed);
        const double down = std::min(a.speed - s.speed, b.speed - s.speed);
        if (std::max(up, down) < kSpeedSpikeKmh)
            continue;
        const double covered = across / double(q - p) * 3.6;
        if (std::abs(s.speed - covered) > std::abs((a.speed + b.speed) / 2 - covered) + kSpeedSpikeKmh)
            s.good = false;
    }
}

// Intervals of flagged seconds, merged where they overlap or are a second
// apart (a noisy braking reads 50, 37, 38, 25).
struct SSpan {
    std::int32_t first = 0;
    std::int32_t last = 0;
    double peak = 0;
};

void addSpan(std::vector<SSpan>& spans, std::int32_t first, std::int32_t last, double peak)
{
    if (!spans.empty() && first <= spans.back().last + 1) {
        spans.back().last = std::max(spans.back().last, last);
        spans.back().peak = std::max(spans.back().peak, peak);
        return;
    }
    spans.push_back({first, last, peak});
}

class CEventMaker {
public:
    CEventMaker(const std::vector<SSecond>& t, std::span<const SDriveRecording> drive) : m_t(t)
    {
        m_starts.resize(drive.size() + 1, 0);
        for (std::size_t k = 0; k < drive.size(); ++k)
            m_starts[k + 1] = m_starts[k] + RecordingSeconds(drive[k].telemetry);
        // The first good fix with a date dates the drive's seconds.
        for (std::size_t i = 0; i < t.size() && m_datedSecond < 0; ++i)
            if (t[i].good && (m_startTime = fixTime(*t[i].fix)) >= 0)
                m_datedSecond = std::int32_t(i);
    }

    // The event of the drive seconds first ... first + duration.
    SDriveEvent Make(EEventKind kind, std::int32_t first, std::int32_t duration, double peak) const
    {
        SDriveEvent e;
        e.kind = kind;
        e.driveSecond = first;
        e.duration = duration;
        e.peak = peak;
        if (first < std::int32_t(m_t.size())) {
            e.recording = m_t[std::size_t(first)].recording;
            e.recordingSecond = m_t[std::size_t(first)].recordingSecond;
        } else {
            // A recording without records: it starts here.
            const auto it = std::upper_bound(m_starts.begin(), m_starts.end(), first);
            e.recording = std::int32_t(it - m_starts.begin()) - 1;
            e.recordingSecond = first - m_starts[std::size_t(e.recording)];
        }
        // The fix at the start, else the first of the event, else the last
        // one before it (a lost fix is found where it was lost).
        const std::int32_t n = std::int32_t(m_t.size());
        std::int32_t at = -1;
        for (std::int32_t i = first; i < n && i <= first + duration && at < 0; ++i)
            if (m_t[std::size_t(i)].good)
                at = i;
        for (std::int32_t i = std::min(first, n) - 1; i >= 0 && at < 0; --i)
            if (m_t[std::size_t(i)].good)
                at = i;
        if (at >= 0) {
            e.lat = std::int32_t(std::lround(m_t[std::size_t(at)].lat));
            e.lon = std::int32_t(std::lround(m_t[std::size_t(at)].lon));
        }
        if (m_datedSecond >= 0)
            e.startTime = m_startTime + (first - m_datedSecond);
        return e;
    }

    std::int32_t RecordingStart(std::size_t k) const { return m_starts[k]; }

private:
    const std::vector<SSecond>& m_t;
    std::vector<std::int32_t> m_starts;
    std::int32_t m_datedSecond = -1;
    std::int64_t m_startTime = -1; // of m_datedSecond
};

// Whether the positions around fix `f` cover the way its speed claims,
// over the seconds on the fast side of a change (`step` -1: before it, +1:
// after it). A receiver that reports speed it does not travel (at rest, or
// with a frozen position) makes no braking of it.
bool speedBorneOut(const std::vector<SSecond>& t, std::int32_t f, int step)
{
    const std::int32_t n = std::int32_t(t.size());
    double claimed = 0, covered = 0;
    std::int32_t from = f;
    for (std::int32_t k = f + step; k >= 0 && k < n && std::abs(k - f) <= kBorneOutSeconds; k += step) {
        if (!t[std::size_t(k)].good)
            continue;
        const SSecond& a = t[std::size_t(from)];
        const SSecond& b = t[std::size_t(k)];
        claimed += (a.speed + b.speed) / 2 / 3.6 * std::abs(k - from);
        covered += metres(a, b);
        from = k;
    }
    return covered >= claimed / 2 - kPositionNoiseM;
}

// Good fixes that settle: the first ones of the drive and after a long
// loss of fix, whose speed a receiver still corrects (a cold start reads 6,
// then 19 km/h at rest).
std::vector<char> settledFixes(const std::vector<SSecond>& t)
{
    std::vector<char> settled(t.size(), 0);
    int fresh = kSettlingFixes;
    std::int32_t last = -1;
    for (std::int32_t i = 0; i < std::int32_t(t.size()); ++i) {
        if (!t[std::size_t(i)].good)
            continue;
        if (last >= 0 && i - last > kSettleAfterLossSeconds)
            fresh = kSettlingFixes;
        last = i;
        if (fresh > 0)
            --fresh;
        else
            settled[std::size_t(i)] = 1;
    }
    return settled;
}

// Consecutive good fixes up to three seconds apart (a fix or two lost or
// thrown out between them) whose speed changed at the threshold's rate:
// braking (falling) or acceleration (rising).
void findSpeedChanges(const std::vector<SSecond>& t, const std::vector<char>& settled, double thresholdG,
                      std::vector<SSpan>& braking, std::vector<SSpan>& accelerating)
{
    const std::int32_t n = std::int32_t(t.size());
    // A hair under the threshold still counts: speeds come in knots and
    // tenths, and a rate at the threshold must not fall to rounding.
    const double threshold = thresholdG - 1e-9;
    std::int32_t j = -1;
    for (std::int32_t i = 0; i < n; ++i) {
        if (!t[std::size_t(i)].good)
            continue;
        if (j >= 0 && i - j <= 3 && settled[std::size_t(j)]) {
            const double g = (t[std::size_t(i)].speed - t[std::size_t(j)].speed) / double(i - j) / kKmhPerSecondPerG;
            if (-g >= threshold && speedBorneOut(t, j, -1))
                addSpan(braking, j, i, -g);
            else if (g >= threshold && speedBorneOut(t, i, +1))
                addSpan(accelerating, j, i, g);
        }
        j = i;
    }
}

// Lateral acceleration v · dθ/dt between consecutive settled fixes (at most
// two seconds apart), both moving faster than kMinTurnSpeedKmh.
void findTurns(const std::vector<SSecond>& t, const std::vector<char>& settled, double thresholdG, std::vector<SSpan>& turns)
{
    const std::int32_t n = std::int32_t(t.size());
    std::int32_t j = -1;
    for (std::int32_t i = 0; i < n; ++i) {
        const SSecond& b = t[std::size_t(i)];
        if (!b.good)
            continue;
        if (j >= 0 && i - j <= 2 && settled[std::size_t(j)]) {
            const SSecond& a = t[std::size_t(j)];
            if (a.speed >= kMinTurnSpeedKmh && b.speed >= kMinTurnSpeedKmh) {
                // The shorter way round: 350° to 10° is 20°.
                const int step = (b.course - a.course + 540) % 360 - 180;
                const double rate = std::abs(step) * std::numbers::pi / 180 / double(i - j);
                const double g = (a.speed + b.speed) / 2 / 3.6 * rate / 9.80665;
                if (g >= thresholdG - 1e-9)
                    addSpan(turns, j, i, g);
            }
        }
        j = i;
    }
}

// Samples whose vector jumped from the one before, or whose magnitude
// stands that far from 1 g (cameras differ in their axes and in whether
// they take gravity out, so the vector's change counts, not one axis).
void findImpacts(std::span<const SDriveRecording> drive, const CEventMaker& maker, double thresholdG,
                 std::vector<SSpan>& impacts)
{
    const double threshold = thresholdG * 1000 - 1e-6;
    for (std::size_t k = 0; k < drive.size(); ++k) {
        const CGPSInfo* info = drive[k].telemetry;
        if (!info)
            continue;
        const std::int32_t base = maker.RecordingStart(k);
        const std::size_t n = std::min(info->GetGSensorCount(), std::size_t(RecordingSeconds(info)));
        const S_GSENSOR* before = nullptr;
        for (std::size_t i = 0; i < n; ++i) {
            const S_GSENSOR* s = info->GetGSensor(i);
            const double magnitude = std::sqrt(s->dbX * s->dbX + s->dbY * s->dbY + s->dbZ * s->dbZ);
            double change = std::abs(magnitude - 1000);
            if (before) {
                const double dx = s->dbX - before->dbX, dy = s->dbY - before->dbY, dz = s->dbZ - before->dbZ;
                change = std::max(change, std::sqrt(dx * dx + dy * dy + dz * dz));
            }
            before = s;
            if (!std::isfinite(change) || change < threshold)
                continue;
            const std::int32_t second = base + std::int32_t(i);
            if (!impacts.empty() && second - impacts.back().last <= kImpactMergeSeconds) {
                impacts.back().last = second;
                impacts.back().peak = std::max(impacts.back().peak, change / 1000);
            } else {
                impacts.push_back({second, second, change / 1000});
            }
        }
    }
}

// Runs of standing seconds (short interruptions bridged) of at least
// `minimum` seconds, with motion before and after: the drive's start and
// end are where it stands, not stops.
void findStops(const std::vector<SSecond>& t, int minimum, std::vector<SSpan>& stops)
{
    const std::int32_t n = std::int32_t(t.size());
    const auto standing = [&](std::int32_t i) { return t[std::size_t(i)].good && t[std::size_t(i)].speed < kStopSpeedKmh; };
    const auto moving = [&](std::int32_t i) { return t[std::size_t(i)].good && t[std::size_t(i)].speed >= kStopSpeedKmh; };
    bool movedBefore = false;
    std::int32_t i = 0;
    while (i < n) {
        if (!standing(i)) {
            movedBefore = movedBefore || moving(i);
            ++i;
            continue;
        }
        const std::int32_t first = i;
        std::int32_t last = i;
        for (std::int32_t k = i + 1; k < n && k - last <= kStopBridgeSeconds + 1; ++k)
            if (standing(k))
                last = k;
        i = last + 1;
        bool movesAfter = false;
        for (std::int32_t k = i; k < n && !movesAfter; ++k)
            movesAfter = moving(k);
        if (movedBefore && movesAfter && last - first + 1 >= minimum)
            stops.push_back({first, last, 0});
    }
}

// Runs of good fixes above the limit (a lost fix of a second or two
// bridged) lasting kMinSpeedingSeconds or more.
void findSpeeding(const std::vector<SSecond>& t, double limit, std::vector<SSpan>& speeding)
{
    const std::int32_t n = std::int32_t(t.size());
    std::int32_t first = -1, last = -1;
    double peak = 0;
    const auto close = [&] {
        if (first >= 0 && last - first + 1 >= kMinSpeedingSeconds)
            speeding.push_back({first, last, peak});
        first = last = -1;
        peak = 0;
    };
    for (std::int32_t i = 0; i < n; ++i) {
        const SSecond& s = t[std::size_t(i)];
        if (!s.good) {
            if (first >= 0 && i - last > kStopBridgeSeconds)
                close();
            continue;
        }
        if (s.speed <= limit) {
            close();
            continue;
        }
        if (first < 0)
            first = i;
        last = i;
        peak = std::max(peak, s.speed);
    }
    close();
}

// Runs of seconds without a fix, with fixes before and after them.
void findNoGps(const std::vector<SSecond>& t, std::vector<SSpan>& lost)
{
    const std::int32_t n = std::int32_t(t.size());
    std::int32_t lastValid = -1;
    for (std::int32_t i = 0; i < n; ++i) {
        if (!t[std::size_t(i)].valid)
            continue;
        if (lastValid >= 0 && i - lastValid - 1 >= kMinNoGpsSeconds)
            lost.push_back({lastValid + 1, i - 1, 0});
        lastValid = i;
    }
}

} // namespace

const char* EventKindName(EEventKind kind)
{
    switch (kind) {
    case EEventKind::HardBraking: return "hard_braking";
    case EEventKind::HardAcceleration: return "hard_acceleration";
    case EEventKind::SharpTurn: return "sharp_turn";
    case EEventKind::Impact: return "impact";
    case EEventKind::Stop: return "stop";
    case EEventKind::Speeding: return "speeding";
    case EEventKind::NoGps: return "no_gps";
    case EEventKind::Camera: return "camera";
    }
    return "";
}

const char* EventKindTitle(EEventKind kind)
{
    switch (kind) {
    case EEventKind::HardBraking: return QT_TRANSLATE_NOOP("Events", "Hard braking");
    case EEventKind::HardAcceleration: return QT_TRANSLATE_NOOP("Events", "Hard acceleration");
    case EEventKind::SharpTurn: return QT_TRANSLATE_NOOP("Events", "Sharp turn");
    case EEventKind::Impact: return QT_TRANSLATE_NOOP("Events", "Impact");
    case EEventKind::Stop: return QT_TRANSLATE_NOOP("Events", "Stop");
    case EEventKind::Speeding: return QT_TRANSLATE_NOOP("Events", "Speeding");
    case EEventKind::NoGps: return QT_TRANSLATE_NOOP("Events", "No GPS");
    case EEventKind::Camera: return QT_TRANSLATE_NOOP("Events", "Camera event");
    }
    return "";
}

std::uint64_t EventThresholdsKey(const SEventThresholds& t)
{
    // FNV-1a over the thresholds in the units the settings keep, and the
    // version of the rules (raise it when the detection changes).
    constexpr std::uint64_t kRulesVersion = 1;
    const std::int64_t words[] = {std::int64_t(kRulesVersion), std::llround(t.brakeG * 1000), std::llround(t.turnG * 1000),
                                  std::llround(t.impactG * 1000), t.stopSeconds, std::llround(t.speedLimitKmh * 10),
                                  std::int64_t(t.kinds)};
    std::uint64_t hash = 1469598103934665603ull;
    for (const std::int64_t w : words)
        for (int i = 0; i < 8; ++i)
            hash = (hash ^ ((std::uint64_t(w) >> (8 * i)) & 0xff)) * 1099511628211ull;
    return hash;
}

std::int32_t RecordingSeconds(const CGPSInfo* telemetry)
{
    if (!telemetry)
        return 0;
    const std::size_t n = telemetry->GetGPSCount() ? telemetry->GetGPSCount() : telemetry->GetGSensorCount();
    return std::int32_t(std::min<std::size_t>(n, 0x7fffffff / 2));
}

bool HasTelemetry(std::span<const SDriveRecording> drive)
{
    return std::any_of(drive.begin(), drive.end(), [](const SDriveRecording& r) {
        return r.telemetry && (r.telemetry->GetGPSCount() > 0 || r.telemetry->GetGSensorCount() > 0);
    });
}

std::vector<SDriveEvent> FindDriveEvents(std::span<const SDriveRecording> drive, const SEventThresholds& thresholds)
{
    std::vector<SSecond> t = timeline(drive);
    markOutliers(t);
    const CEventMaker maker(t, drive);
    const auto wanted = [&](EEventKind kind) { return (thresholds.kinds & EventKindBit(kind)) != 0; };

    std::vector<SDriveEvent> events;
    const auto add = [&](EEventKind kind, const std::vector<SSpan>& spans, bool durationIsLength) {
        if (!wanted(kind))
            return;
        for (const SSpan& s : spans)
            events.push_back(maker.Make(kind, s.first, s.last - s.first + (durationIsLength ? 1 : 0), s.peak));
    };

    std::vector<SSpan> braking, accelerating, turns, impacts, stops, speeding, lost;
    const std::vector<char> settled = settledFixes(t);
    if (wanted(EEventKind::HardBraking) || wanted(EEventKind::HardAcceleration))
        findSpeedChanges(t, settled, thresholds.brakeG, braking, accelerating);
    if (wanted(EEventKind::SharpTurn))
        findTurns(t, settled, thresholds.turnG, turns);
    if (wanted(EEventKind::Impact))
        findImpacts(drive, maker, thresholds.impactG, impacts);
    if (wanted(EEventKind::Stop))
        findStops(t, std::max(1, thresholds.stopSeconds), stops);
    if (wanted(EEventKind::Speeding) && thresholds.speedLimitKmh > 0)
        findSpeeding(t, thresholds.speedLimitKmh, speeding);
    if (wanted(EEventKind::NoGps))
        findNoGps(t, lost);
    // Changes of speed, turns and impacts last from their first sample to
    // their last (a knock: to the sample after it); the others count the
    // seconds they cover.
    add(EEventKind::HardBraking, braking, false);
    add(EEventKind::HardAcceleration, accelerating, false);
    add(EEventKind::SharpTurn, turns, false);
    add(EEventKind::Impact, impacts, false);
    add(EEventKind::Stop, stops, true);
    add(EEventKind::Speeding, speeding, true);
    add(EEventKind::NoGps, lost, true);
    if (wanted(EEventKind::Camera))
        for (std::size_t k = 0; k < drive.size(); ++k)
            if (drive[k].emergency) {
                SDriveEvent e = maker.Make(EEventKind::Camera, maker.RecordingStart(k), RecordingSeconds(drive[k].telemetry), 0);
                e.recording = std::int32_t(k); // also when it has no record of its own
                e.recordingSecond = 0;
                events.push_back(e);
            }

    std::stable_sort(events.begin(), events.end(), [](const SDriveEvent& a, const SDriveEvent& b) {
        return a.driveSecond != b.driveSecond ? a.driveSecond < b.driveSecond : a.kind < b.kind;
    });
    return events;
}

} // namespace wendax
