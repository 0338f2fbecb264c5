// How the window shows an event, and the clip an export of one takes across
// the drive's recordings.
#include "ui/panes/event_texts.h"

#include <gtest/gtest.h>

#include <string>

using namespace wendax;

namespace {

// Leaves peak, startTime and driveSecond at their defaults; a test that needs them sets them
// itself. `recording` is a zero-based index into the drive.
SDriveEvent eventAt(int recording, int second, int duration = 1, EEventKind kind = EEventKind::HardBraking)
{
    SDriveEvent e;
    e.kind = kind;
    e.recording = recording;
    e.recordingSecond = second;
    e.duration = duration;
    return e;
}

} // namespace

TEST(EventTexts, TheClipOfAnEventRunsAcrossTheDrivesRecordings)
{
    const QStringList drive{QStringLiteral("a.MOV"), QStringLiteral("b.MOV"), QStringLiteral("c.MOV")};
    const std::vector<int> seconds{60, 60, 60};
    // Stands for "to the end of the last recording": an event at 55 s lasting 1 s would end at 55
    // + 1 + 10 = 66, past the 60 s there are.
    constexpr double kEnd = 1e9;
    // `from` counts within the first of `videos`, `to` within videos[toVideo], and toVideo indexes
    // the clip's own list, not the drive's. The long stop starts at 50 - 10 = 40 in a and ends at
    // 50 + 75 + 10 = 135, which is 15 s into c.
    const struct {
        std::string name;
        SDriveEvent event;
        QStringList videos;
        double from;
        double to;
        int toVideo;
    } cases[] = {
        {"inside one recording", eventAt(1, 30), {QStringLiteral("b.MOV")}, 20, 41, 0},
        {"from the one before", eventAt(1, 4), {QStringLiteral("a.MOV"), QStringLiteral("b.MOV")}, 54, 15, 1},
        {"into the one after", eventAt(0, 55, 3), {QStringLiteral("a.MOV"), QStringLiteral("b.MOV")}, 45, 8, 1},
        {"at the drive's start", eventAt(0, 3), {QStringLiteral("a.MOV")}, 0, 14, 0},
        {"past the drive's end", eventAt(2, 55), {QStringLiteral("c.MOV")}, 45, kEnd, 0},
        {"a long stop over all three", eventAt(0, 50, 75, EEventKind::Stop), drive, 40, 15, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SClipRequest r = EventClipRequest(drive, seconds, c.event, 10, 10);
        EXPECT_EQ(r.videos, c.videos);
        EXPECT_EQ(r.from, c.from);
        EXPECT_EQ(r.to, c.to);
        EXPECT_EQ(r.toVideo, c.toVideo);
    }
    // A recording without records takes no seconds; nothing without a drive.
    const SClipRequest skipping = EventClipRequest(drive, {60, 0, 60}, eventAt(2, 5), 10, 10);
    EXPECT_EQ(skipping.videos, (QStringList{QStringLiteral("a.MOV"), QStringLiteral("b.MOV"), QStringLiteral("c.MOV")}));
    // 5 - 10 leaves 5 s to take from before c; b has none to give, so they come off a's end, 60 -
    // 5 = 55, and b still stays in the list.
    EXPECT_EQ(skipping.from, 55);
    EXPECT_TRUE(EventClipRequest({}, {}, eventAt(0, 5), 10, 10).videos.isEmpty());
    // Index 3 is one past the last of three recordings.
    EXPECT_TRUE(EventClipRequest(drive, seconds, eventAt(3, 5), 10, 10).videos.isEmpty());
}

TEST(EventTexts, ValuesTimesAndThePlayStart)
{
    SDriveEvent speeding = eventAt(0, 3, 12, EEventKind::Speeding);
    speeding.peak = 112.6;
    speeding.startTime = 1797408037; // 2026-12-16 08:00:37 by the camera's clock
    EXPECT_EQ(EventValueText(speeding, ESpeedUnit::Kmh), QStringLiteral("113 km/h"));
    // 112.6 km/h is 69.97 mph, so both units round to the nearest whole number.
    EXPECT_EQ(EventValueText(speeding, ESpeedUnit::Mph), QStringLiteral("70 mph"));
    EXPECT_EQ(EventTimeText(speeding), QStringLiteral("08:00:37"));
    EXPECT_EQ(EventPinLabel(speeding), QStringLiteral("Speeding 08:00:37"));
    SDriveEvent stop = eventAt(1, 30, 125, EEventKind::Stop);
    stop.driveSecond = 754;
    // A stop's value is its duration, 125 s, not a peak; below, 754 s into the drive reads as
    // 12:34.
    EXPECT_EQ(EventValueText(stop, ESpeedUnit::Kmh), QStringLiteral("2:05"));
    EXPECT_EQ(EventTimeText(stop), QStringLiteral("+12:34")) << "no fix dates it: the time into the drive";
    SDriveEvent braking = eventAt(0, 3);
    braking.peak = 0.4249;
    EXPECT_EQ(EventSummary(braking, ESpeedUnit::Kmh), QStringLiteral("Hard braking, +0:00, 0.42 g"));
    // Play starts 5 s ahead of the event: 3 - 5 is held at 0, while the stop's 30 gives 25.
    EXPECT_EQ(EventPlayStart(braking), 0) << "not before its recording's start";
    EXPECT_EQ(EventPlayStart(stop), 25);
    // The braking wins although it is last in the list and the shortest of the three.
    EXPECT_EQ(MostNotableEvent({stop, speeding, braking}), EEventKind::HardBraking);
}

TEST(EventTexts, ASliderMarksItsRecordingsEventsAndThoseStillGoingAtItsStart)
{
    std::vector<SDriveEvent> events{eventAt(0, 10), eventAt(0, 50, 30, EEventKind::Stop), eventAt(1, 20),
                                    eventAt(0, 55, 3, EEventKind::Speeding), eventAt(2, 5)};
    const std::vector<int> seconds{60, 60, 60};
    // Gives each event its place in the whole drive. The stop runs from 50 to 80, so it reaches 20
    // s into the second recording, and the speeding ends at 58, before the boundary at 60.
    for (SDriveEvent& e : events)
        e.driveSecond = 60 * e.recording + e.recordingSecond;
    // Pairs each mark's index in `events` with its second on the current recording's slider.
    const auto marks = [&](int current) {
        std::vector<std::pair<int, double>> out;
        for (const SEventMark& m : EventMarksOn(events, seconds, current))
            out.emplace_back(m.event, m.second);
        return out;
    };
    using Marks = std::vector<std::pair<int, double>>;
    // The indexes refer to the full list, so the speeding is 3 although it is the third mark here.
    EXPECT_EQ(marks(0), (Marks{{0, 10}, {1, 50}, {3, 55}}));
    EXPECT_EQ(marks(1), (Marks{{1, 0}, {2, 20}})) << "the stop runs on into it; the speeding ends before";
    // The stop ended at 80, well before this recording begins at 120, so nothing is carried over.
    EXPECT_EQ(marks(2), (Marks{{4, 5}}));
    // -1 matches no recording, so no event is marked.
    EXPECT_TRUE(marks(-1).empty());
}
