#pragma once
// How the window shows a drive's events: the kind's name and colour, the
// time and value of an event, and the clip an export of it takes. Free of
// widgets; the slider, the graph, the map and the list share them.

#include "core/events/drive_events.h"
#include "core/settings_store.h"
#include "engine/export/clip_export.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <vector>

namespace wendax {

// The kind among `events` that matters most to a driver (an impact before
// a hard braking before the camera's mark ... before a lost fix): the
// colour of a drive's event count.
EEventKind MostNotableEvent(const std::vector<SDriveEvent>& events);

// The kind in the interface's language.
QString EventKindText(EEventKind kind);
// The colour of the kind's marks, pins and list icons.
QColor EventKindColour(EEventKind kind);
// The measure of an event: its peak in g ("0.42 g"), its top speed in the
// unit ("87 km/h") or its length ("1:05") for stops and lost fixes; empty
// for the camera's mark.
QString EventValueText(const SDriveEvent& event, ESpeedUnit unit);
// When it started: the camera's clock ("08:15:59"), else the time into the
// drive ("+12:34").
QString EventTimeText(const SDriveEvent& event);
// "Hard braking, 08:15:59, 0.42 g": a mark's tooltip.
QString EventSummary(const SDriveEvent& event, ESpeedUnit unit);
// The same in English for the map page, which reads the same in every language.
QString EventPinLabel(const SDriveEvent& event);

// The marks on the slider of recording `current` of a drive whose
// recordings are `recordingSeconds` long: its own events at their seconds,
// and those of earlier recordings still going at its start (a long stop, a
// stretch of speeding) at its second 0. Each an index of `events` and a second.
struct SEventMark {
    int event = 0;
    double second = 0;
};
std::vector<SEventMark> EventMarksOn(const std::vector<SDriveEvent>& events, const std::vector<int>& recordingSeconds,
                                     int current);

// Where playing an event starts: a few seconds before it, in its recording.
inline constexpr int kEventPlayLead = 5;
double EventPlayStart(const SDriveEvent& event);

// The export of an event: from `lead` seconds before its start to `tail`
// seconds after its end, running across the drive's recordings (`drive`,
// with their lengths in seconds as their records count them) where it
// straddles one; the drive's start and end bound it.
SClipRequest EventClipRequest(const QStringList& drive, const std::vector<int>& recordingSeconds, const SDriveEvent& event,
                              int lead, int tail);

} // namespace wendax
