// Events found in a drive's telemetry: each kind at its threshold and just
// under it, glitches and jitter that must make none, gaps and drives without
// a G-sensor or without any telemetry.
#include "core/events/drive_events.h"

#include "core/telemetry/gps_info.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace wendax;

namespace {

// A recording built second by second: each fix moves on from the last by
// its speed along its course, so positions and speeds agree as a real
// receiver's do.
class CTrip {
public:
    CTrip& Drive(double kmh, int seconds, int course = 90)
    {
        for (int i = 0; i < seconds; ++i)
            Fix(kmh, course);
        return *this;
    }
    // From the last speed to `kmh` in steps of `step` km/h a second.
    CTrip& Ramp(double kmh, double step = 4)
    {
        double v = m_lastSpeed;
        while (std::abs(kmh - v) > step) {
            v += kmh > v ? step : -step;
            Fix(v, m_lastCourse);
        }
        return Fix(kmh, m_lastCourse);
    }
    CTrip& Fix(double kmh, int course) { return Moved(kmh, course, kmh); }
    // A fix that moves on at the last speed but reports another.
    CTrip& Spike(double reportedKmh) { return Moved(m_lastSpeed, m_lastCourse, reportedKmh); }
    CTrip& Moved(double kmh, int course, double reportedKmh)
    {
        const double metres = kmh / 3.6;
        const double rad = course * std::numbers::pi / 180;
        m_lat += metres * std::cos(rad) * 1e6 / 111320;
        m_lon += metres * std::sin(rad) * 1e6 / (111320 * std::cos(m_lat / 1e6 * std::numbers::pi / 180));
        Raw(reportedKmh, course, m_lat, m_lon);
        m_lastSpeed = kmh;
        return *this;
    }
    // A fix as given, the track going on from where it was.
    CTrip& Raw(double kmh, int course, double lat, double lon)
    {
        S_GPSINFO g;
        const int s = m_second++;
        g.stTime = {2026, 12, 0, 16, std::uint16_t(8 + s / 3600), std::uint16_t(s / 60 % 60), std::uint16_t(s % 60), 0};
        g.cStatus = 'A';
        g.dbLatitude = lat;
        g.dbLongitude = lon;
        g.dbSpeed = kmh;
        g.nAngle = course;
        m_info.AddGPSInfo(g);
        m_lastSpeed = kmh;
        m_lastCourse = course;
        return *this;
    }
    CTrip& Lost(int seconds)
    {
        for (int i = 0; i < seconds; ++i, ++m_second)
            m_info.AddGPSInfo(S_GPSINFO{});
        return *this;
    }
    // G-sensor samples (thousandths of g), one a second from the first.
    CTrip& Samples(const std::vector<S_GSENSOR>& samples)
    {
        for (const S_GSENSOR& s : samples)
            m_info.AddGSensorSample(s);
        return *this;
    }
    double Lat() const { return m_lat; }
    double Lon() const { return m_lon; }
    const CGPSInfo& Info() const { return m_info; }

private:
    CGPSInfo m_info;
    double m_lat = 31200000, m_lon = 121500000;
    double m_lastSpeed = 0;
    int m_lastCourse = 90;
    int m_second = 0;
};

// A cruise at 50 km/h between a start and an end at rest.
CTrip cruise() { return std::move(CTrip().Drive(0, 5).Ramp(50)); }
CTrip& park(CTrip& t) { return t.Ramp(0).Drive(0, 5); }

constexpr double kBrakeKmh = 0.35 * kKmhPerSecondPerG; // 12.356 km/h in a second

struct SExpected {
    EEventKind kind;
    int second;
    int duration;
};

struct SCase {
    std::string name;
    CTrip trip;
    std::vector<SExpected> expected;
    SEventThresholds thresholds = {};
};

std::vector<SDriveEvent> find(const CTrip& trip, const SEventThresholds& thresholds = {}, bool emergency = false)
{
    const SDriveRecording drive[] = {{&trip.Info(), emergency}};
    return FindDriveEvents(drive, thresholds);
}

std::vector<S_GSENSOR> still(int n, S_GSENSOR g = {0, 0, 1000}) { return std::vector<S_GSENSOR>(std::size_t(n), g); }

std::vector<S_GSENSOR> withKnock(int n, int at, S_GSENSOR knock, S_GSENSOR rest = {0, 0, 1000})
{
    std::vector<S_GSENSOR> v = still(n, rest);
    v[std::size_t(at)] = knock;
    return v;
}

// Second at which the ramp up in cruise() ends (4, 8, ... 48, 50 km/h).
constexpr int kCruiseStart = 5 + 13;
// The first second under 3 km/h after five more seconds of cruise and a
// ramp down (46, 42, ... 2 km/h).
constexpr int kStopStart = kCruiseStart + 5 + 11;

std::vector<SCase> cases()
{
    std::vector<SCase> c;
    const auto add = [&](std::string name, CTrip trip, std::vector<SExpected> expected, SEventThresholds th = {}) {
        c.push_back({std::move(name), std::move(trip), std::move(expected), th});
    };
    // Speed changes: at the threshold, just under it, over a lost fix.
    {
        CTrip t = cruise();
        t.Drive(50, 10).Fix(50 - kBrakeKmh - 0.01, 90).Drive(50 - kBrakeKmh, 10);
        add("BrakingAtThreshold", std::move(park(t)), {{EEventKind::HardBraking, kCruiseStart + 9, 1}});
    }
    {
        CTrip t = cruise();
        t.Drive(50, 10).Fix(50 - 12.2, 90).Drive(50 - 12.2, 10);
        add("BrakingJustUnder", std::move(park(t)), {});
    }
    {
        CTrip t = cruise();
        t.Drive(50, 10).Lost(1).Fix(50 - 2 * kBrakeKmh - 0.02, 90).Drive(50 - 2 * kBrakeKmh, 10);
        add("BrakingAtTheRateOverTwoSeconds", std::move(park(t)), {{EEventKind::HardBraking, kCruiseStart + 9, 2}});
    }
    {
        CTrip t = cruise();
        t.Drive(50, 10).Lost(2).Fix(50 - 3 * 12.2, 90).Drive(50 - 3 * 12.2, 10);
        add("BrakingJustUnderTheRateOverThreeSeconds", std::move(park(t)), {});
    }
    {
        CTrip t = cruise();
        t.Drive(50, 10).Fix(50 + kBrakeKmh + 0.01, 90).Drive(50 + kBrakeKmh, 10);
        add("AccelerationAtThreshold", std::move(park(t)), {{EEventKind::HardAcceleration, kCruiseStart + 9, 1}});
    }
    {
        CTrip t = cruise();
        t.Drive(50, 10).Fix(62, 90).Drive(62, 10);
        add("AccelerationJustUnder", std::move(park(t)), {});
    }
    // Turns: v · dθ/dt at 0.4 g is 20° a second at 40.46 km/h.
    {
        CTrip t = CTrip().Drive(0, 5).Ramp(40.46);
        t.Drive(40.46, 5, 90).Drive(40.46, 1, 110).Drive(40.46, 5, 110);
        add("TurnAtThreshold", std::move(park(t)), {{EEventKind::SharpTurn, 5 + 11 + 4, 1}});
    }
    {
        CTrip t = CTrip().Drive(0, 5).Ramp(40.3);
        t.Drive(40.3, 5, 90).Drive(40.3, 1, 110).Drive(40.3, 5, 110);
        add("TurnJustUnder", std::move(park(t)), {});
    }
    {
        CTrip t = CTrip().Drive(0, 5, 350).Ramp(40.46);
        t.Drive(40.46, 5, 350).Drive(40.46, 5, 10);
        add("TurnAcrossNorthAtThreshold", std::move(park(t)), {{EEventKind::SharpTurn, 5 + 11 + 4, 1}});
    }
    {
        CTrip t = CTrip().Drive(0, 5, 355).Ramp(40);
        t.Drive(40, 5, 355).Drive(40, 5, 5);
        add("GentleBendAcrossNorth", std::move(park(t)), {});
    }
    {
        // The course of a slow vehicle is noise: half turns at walking pace.
        CTrip t = CTrip().Drive(0, 3).Drive(6, 1, 0).Drive(6, 1, 180).Drive(6, 1, 0).Drive(0, 3);
        add("NoTurnAtWalkingPace", std::move(t), {});
    }
    // Impacts: the vector's change, whatever the axes.
    add("ImpactAtThreshold", std::move(cruise().Drive(50, 10).Samples(withKnock(28, 20, {0, 0, 2500}))),
        {{EEventKind::Impact, 20, 1}});
    add("ImpactJustUnder", std::move(cruise().Drive(50, 10).Samples(withKnock(28, 20, {0, 0, 2490}))), {});
    add("ImpactOnAnotherAxis", std::move(cruise().Drive(50, 10).Samples(withKnock(28, 20, {0, 1000, 1500}, {0, 1000, 0}))),
        {{EEventKind::Impact, 20, 1}});
    add("ImpactWithGravityTakenOut", std::move(cruise().Drive(50, 10).Samples(withKnock(28, 20, {900, 0, 1200}, {0, 0, 0}))),
        {{EEventKind::Impact, 20, 1}});
    add("KnocksCloseTogetherAreOneImpact",
        std::move(cruise().Drive(50, 10).Samples([] {
            auto v = withKnock(28, 20, {0, 0, 2600});
            v[22] = {0, 0, -700};
            return v;
        }())),
        {{EEventKind::Impact, 20, 3}});
    add("NoImpactWithoutGSensor", std::move(cruise().Drive(50, 10)), {});
    // Stops: at StopSeconds, a second short, the drive's own start and end.
    {
        CTrip t = cruise();
        t.Drive(50, 5).Ramp(0).Drive(0, 58).Ramp(50).Drive(50, 5);
        add("StopAtStopSeconds", std::move(park(t)), {{EEventKind::Stop, kStopStart, 60}});
    }
    {
        CTrip t = cruise();
        t.Drive(50, 5).Ramp(0).Drive(0, 57).Ramp(50).Drive(50, 5);
        add("StopOneSecondShort", std::move(park(t)), {});
    }
    {
        CTrip t = CTrip().Drive(0, 100).Ramp(40).Drive(40, 20).Ramp(0).Drive(0, 100);
        add("StartAndEndOfTheDriveAreNoStops", std::move(t), {});
    }
    {
        // A receiver at rest reports a few km/h now and then.
        CTrip t = cruise();
        t.Drive(50, 5).Ramp(0).Drive(0, 30).Drive(4, 1).Drive(0, 27).Ramp(50).Drive(50, 5);
        add("AStopKeepsThroughABlip", std::move(park(t)), {{EEventKind::Stop, kStopStart, 60}});
    }
    {
        SEventThresholds th;
        th.stopSeconds = 20;
        CTrip t = cruise();
        t.Drive(50, 5).Ramp(0).Drive(0, 18).Ramp(50).Drive(50, 5);
        add("StopSecondsIsASetting", std::move(park(t)), {{EEventKind::Stop, kStopStart, 20}}, th);
    }
    // Speeding: only with a limit, for ten seconds or more.
    {
        SEventThresholds th;
        th.speedLimitKmh = 49;
        add("SpeedingForTenSeconds", std::move(park(cruise().Drive(50, 9))), {{EEventKind::Speeding, kCruiseStart - 1, 10}}, th);
        th.speedLimitKmh = 50;
        add("AtTheLimitIsNoSpeeding", std::move(park(cruise().Drive(50, 30))), {}, th);
        th.speedLimitKmh = 49;
        add("NineSecondsAreNoSpeeding", std::move(park(cruise().Drive(50, 8))), {}, th);
        add("NoSpeedingWithoutALimit", std::move(park(cruise().Drive(50, 30))), {});
    }
    // A lost fix: thirty seconds in the middle, not at the ends.
    add("NoGpsForThirtySeconds", std::move(park(cruise().Drive(50, 5).Lost(30).Drive(50, 5))),
        {{EEventKind::NoGps, kCruiseStart + 5, 30}});
    add("NoGpsForTwentyNineSeconds", std::move(park(cruise().Drive(50, 5).Lost(29).Drive(50, 5))), {});
    add("NoGpsAtTheStartAndEnd", std::move(CTrip().Lost(60).Drive(0, 5).Ramp(30).Drive(30, 5).Ramp(0).Lost(60)), {});
    // Glitches and jitter make nothing.
    {
        CTrip t = CTrip().Drive(0, 10);
        t.Spike(120).Drive(0, 10);
        add("SpeedSpikeAtRest", std::move(t), {});
    }
    {
        CTrip t = cruise();
        t.Drive(50, 10);
        t.Raw(50, 200, t.Lat() + 18000, t.Lon()); // 2 km north for a second, heading back
        t.Drive(50, 10);
        add("PositionJump", std::move(park(t)), {});
    }
    {
        // A spike just before a real braking: the braking is still found.
        CTrip t = cruise();
        t.Drive(50, 10).Spike(110).Fix(50 - 2 * kBrakeKmh - 0.02, 90).Drive(50 - 2 * kBrakeKmh, 10);
        add("BrakingSeenPastASpike", std::move(park(t)), {{EEventKind::HardBraking, kCruiseStart + 9, 2}});
    }
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<double> speed(0, 2.9), metres(-6, 6);
        std::uniform_int_distribution<int> course(0, 359);
        CTrip t;
        for (int i = 0; i < 600; ++i)
            t.Raw(speed(random), course(random), 31200000 + metres(random) * 9, 121500000 + metres(random) * 10.5);
        t.Samples([&] {
            std::vector<S_GSENSOR> v;
            for (int i = 0; i < 600; ++i)
                v.push_back({metres(random) * 5, metres(random) * 5, 1000 + metres(random) * 5});
            return v;
        }());
        add("JitterAtRest", std::move(t), {});
    }
    // Kinds switched off.
    {
        SEventThresholds th;
        th.kinds = kAllEventKinds & ~EventKindBit(EEventKind::HardBraking);
        CTrip t = cruise();
        t.Drive(50, 10).Fix(30, 90).Drive(30, 10);
        add("BrakingSwitchedOff", std::move(park(t)), {}, th);
    }
    return c;
}

} // namespace

TEST(DriveEvents, TableOfTelemetryCases)
{
    for (const SCase& c : cases()) {
        SCOPED_TRACE(c.name);
        const std::vector<SDriveEvent> events = find(c.trip, c.thresholds);
        std::string found;
        for (const SDriveEvent& e : events)
            found += std::string(EventKindName(e.kind)) + "@" + std::to_string(e.driveSecond) + "+"
                + std::to_string(e.duration) + " ";
        EXPECT_EQ(events.size(), c.expected.size()) << found;
        if (events.size() != c.expected.size())
            continue;
        for (std::size_t i = 0; i < events.size(); ++i) {
            EXPECT_EQ(events[i].kind, c.expected[i].kind) << found;
            EXPECT_EQ(events[i].driveSecond, c.expected[i].second) << found;
            EXPECT_EQ(events[i].duration, c.expected[i].duration) << found;
        }
    }
}

TEST(DriveEvents, AnEventCarriesItsPeakPositionTimeAndRecording)
{
    CTrip first = cruise();
    first.Drive(50, 10);
    CTrip second;
    second.Drive(50, 10);
    const double lat = second.Lat(), lon = second.Lon();
    second.Fix(20, 90).Drive(20, 3).Ramp(0).Drive(0, 5);
    const SDriveRecording drive[] = {{&first.Info(), false}, {&second.Info(), true}};
    const std::vector<SDriveEvent> events = FindDriveEvents(drive, {});
    const std::int32_t secondStart = RecordingSeconds(&first.Info());
    ASSERT_EQ(events.size(), 2u);

    EXPECT_EQ(events[0].kind, EEventKind::Camera);
    EXPECT_EQ(events[0].recording, 1);
    EXPECT_EQ(events[0].recordingSecond, 0);
    EXPECT_EQ(events[0].driveSecond, secondStart);
    EXPECT_EQ(events[0].duration, RecordingSeconds(&second.Info()));

    const SDriveEvent& brake = events[1];
    EXPECT_EQ(brake.kind, EEventKind::HardBraking);
    EXPECT_EQ(brake.recording, 1);
    EXPECT_EQ(brake.recordingSecond, 9);
    EXPECT_EQ(brake.driveSecond, secondStart + 9);
    EXPECT_NEAR(brake.peak, 30 / kKmhPerSecondPerG, 1e-9);
    // The fix of its first second, dated from the drive's first fix
    // (08:00:00 on the 16th).
    EXPECT_EQ(brake.duration, 1);
    EXPECT_NEAR(brake.lat, lat, 1);
    EXPECT_NEAR(brake.lon, lon, 1);
    const std::int64_t t0 = QDateTime(QDate(2026, 12, 16), QTime(8, 0), Qt::UTC).toSecsSinceEpoch();
    EXPECT_EQ(brake.startTime, t0 + secondStart + 9);
}

TEST(DriveEvents, ADriveWithoutTelemetryHasNoEvents)
{
    CGPSInfo empty;
    const SDriveRecording drive[] = {{&empty, false}, {nullptr, false}};
    EXPECT_FALSE(HasTelemetry(drive));
    EXPECT_TRUE(FindDriveEvents(drive, {}).empty());
    EXPECT_TRUE(FindDriveEvents({}, {}).empty());
    // Only the camera's own mark, where it made one.
    const SDriveRecording emergency[] = {{&empty, false}, {nullptr, true}};
    const std::vector<SDriveEvent> events = FindDriveEvents(emergency, {});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, EEventKind::Camera);
    EXPECT_EQ(events[0].recording, 1);
    EXPECT_EQ(events[0].startTime, -1);
}
