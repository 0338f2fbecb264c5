/*
 * Turns events into the texts, colours and marks the panes show, and into the clip an export
 * takes. EventSummary joins the kind, time and value texts, while EventPinLabel takes the
 * untranslated title with the same clock text. EventMarksOn and EventClipRequest lay the
 * recordings end to end by adding up their lengths, so that an event can be followed from one
 * recording into the next. The functions keep no state between calls.
 */
#include "ui/panes/event_texts.h"

#include <QCoreApplication>
#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace wendax {

namespace {

// A `to` past every recording: the export ends with the last one.
constexpr double kDriveEnd = 1e9;

QString minutesText(std::int64_t seconds)
{
    // Minutes are not wrapped into hours: 65 gives "1:05" and 3725 gives "62:05".
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString clockText(const SDriveEvent& event)
{
    // A negative startTime means that no clock time is known; 754 seconds into the drive then
    // reads "+12:34".
    if (event.startTime < 0)
        return u'+' + minutesText(event.driveSecond);
    // Formatted as UTC so that the computer's time zone does not shift it: 29759 gives "08:15:59".
    return QDateTime::fromSecsSinceEpoch(event.startTime, Qt::UTC).toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

EEventKind MostNotableEvent(const std::vector<SDriveEvent>& events)
{
    // The first kind in this order that occurs wins, whatever its place in the list: a stop
    // followed by speeding gives Speeding. A kind not named here is passed over, and an empty list
    // ends at NoGps.
    constexpr EEventKind kOrder[] = {EEventKind::Impact, EEventKind::HardBraking, EEventKind::Camera, EEventKind::SharpTurn,
                                     EEventKind::HardAcceleration, EEventKind::Speeding, EEventKind::Stop, EEventKind::NoGps};
    for (const EEventKind kind : kOrder)
        if (std::any_of(events.begin(), events.end(), [kind](const SDriveEvent& e) { return e.kind == kind; }))
            return kind;
    return EEventKind::NoGps;
}

QString EventKindText(EEventKind kind)
{
    return QCoreApplication::translate("Events", EventKindTitle(kind));
}

QColor EventKindColour(EEventKind kind)
{
    switch (kind) {
    case EEventKind::HardBraking: return QColor(229, 57, 53);
    case EEventKind::HardAcceleration: return QColor(251, 140, 0);
    case EEventKind::SharpTurn: return QColor(142, 36, 170);
    case EEventKind::Impact: return QColor(183, 28, 28);
    case EEventKind::Stop: return QColor(30, 136, 229);
    case EEventKind::Speeding: return QColor(253, 216, 53);
    case EEventKind::NoGps: return QColor(117, 117, 117);
    case EEventKind::Camera: return QColor(216, 27, 96);
    }
    return QColor(Qt::red);
}

QString EventValueText(const SDriveEvent& event, ESpeedUnit unit)
{
    switch (event.kind) {
    case EEventKind::HardBraking:
    case EEventKind::HardAcceleration:
    case EEventKind::SharpTurn:
    case EEventKind::Impact:
        return QCoreApplication::translate("Events", "%1 g").arg(event.peak, 0, 'f', 2);
    case EEventKind::Speeding:
        // The peak of a speeding event is in km/h, and the result is rounded to a whole number:
        // 100 shows as 62 mph.
        return unit == ESpeedUnit::Mph ? QCoreApplication::translate("Events", "%1 mph").arg(std::lround(event.peak / 1.609344))
                                       : QCoreApplication::translate("Events", "%1 km/h").arg(std::lround(event.peak));
    case EEventKind::Stop:
    case EEventKind::NoGps:
        return minutesText(event.duration);
    case EEventKind::Camera:
        return {};
    }
    return {};
}

QString EventTimeText(const SDriveEvent& event) { return clockText(event); }

QString EventSummary(const SDriveEvent& event, ESpeedUnit unit)
{
    QStringList parts{EventKindText(event.kind), EventTimeText(event)};
    if (const QString value = EventValueText(event, unit); !value.isEmpty())
        parts << value;
    return parts.join(QStringLiteral(", "));
}

QString EventPinLabel(const SDriveEvent& event)
{
    return QLatin1String(EventKindTitle(event.kind)) + u' ' + clockText(event);
}

std::vector<SEventMark> EventMarksOn(const std::vector<SDriveEvent>& events, const std::vector<int>& recordingSeconds,
                                     int current)
{
    std::vector<SEventMark> marks;
    if (current < 0)
        return marks;
    int start = 0; // of the current recording in the drive
    // With recordings of 60 seconds each and current 2, start becomes 120.
    for (int k = 0; k < current && std::size_t(k) < recordingSeconds.size(); ++k)
        start += recordingSeconds[std::size_t(k)];
    // An earlier event counts only if it ends after start. With start 120, one at drive second 110
    // lasting 20 seconds is marked at 0; one lasting 10 ends exactly there and is left out.
    for (std::size_t i = 0; i < events.size(); ++i) {
        const SDriveEvent& e = events[i];
        if (e.recording == current)
            marks.push_back({int(i), double(e.recordingSecond)});
        else if (e.recording < current && e.driveSecond + e.duration > start)
            marks.push_back({int(i), 0});
    }
    return marks;
}

double EventPlayStart(const SDriveEvent& event)
{
    // Does not reach back into the previous recording: an event at second 3 plays from 0.
    return std::max(0, event.recordingSecond - kEventPlayLead);
}

SClipRequest EventClipRequest(const QStringList& drive, const std::vector<int>& recordingSeconds, const SDriveEvent& event,
                              int lead, int tail)
{
    SClipRequest request;
    const int count = std::min(int(drive.size()), int(recordingSeconds.size()));
    if (count == 0 || event.recording < 0 || event.recording >= count)
        return request;
    // One entry more than there are recordings, the last being the drive's length: 60, 60 and 30
    // seconds give 0, 60, 120, 150.
    std::vector<int> starts(std::size_t(count) + 1, 0);
    for (int k = 0; k < count; ++k)
        starts[std::size_t(k) + 1] = starts[std::size_t(k)] + std::max(0, recordingSeconds[std::size_t(k)]);
    const int at = starts[std::size_t(event.recording)] + event.recordingSecond;
    // The recording that holds drive second s; the event's own when s falls
    // in a recording without records (it has no seconds to give).
    const auto holder = [&](int s, int fallback) {
        // The end is exclusive, so second 60 belongs to the next recording, and a recording of
        // length 0 matches no second.
        for (int k = 0; k < count; ++k)
            if (s >= starts[std::size_t(k)] && s < starts[std::size_t(k) + 1])
                return k;
        return fallback;
    };
    const int from = std::max(0, at - lead);
    const int to = at + event.duration + tail;
    const int first = holder(from, event.recording);
    const int last = to >= starts[std::size_t(count)] ? count - 1 : holder(to, event.recording);
    request.videos = drive.mid(first, last - first + 1);
    // Both ends are counted within their own recording. With the lengths above, an event at second
    // 55 of recording 1 with no duration and 10 seconds each way runs from 105 to 125: videos 1
    // and 2, from 45, toVideo 1, to 5.
    request.from = from - starts[std::size_t(first)];
    request.toVideo = last - first;
    // Past the drive's last second: up to the end of its last recording.
    request.to = to >= starts[std::size_t(count)] ? kDriveEnd : to - starts[std::size_t(last)];
    return request;
}

} // namespace wendax
