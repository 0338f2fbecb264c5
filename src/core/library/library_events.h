#pragma once
// The moments of a kept recording that the library can be searched by (a
// hard brake, a crash, a sharp turn...). The library does not find them
// itself: whoever can (the events code, working on a recording's telemetry)
// is handed to the keeper as a finder, and the catalog files what it answers.

#include <QString>
#include <functional>
#include <vector>

namespace wendax {

class CGPSInfo;

struct SLibraryEvent {
    QString kind;       // a short word the search bar and `library find --event` name ("crash")
    double second = 0;  // where in the recording, in seconds from its start
};

// The events of one recording's telemetry, in any order.
using LibraryEventFinder = std::function<std::vector<SLibraryEvent>(const CGPSInfo& telemetry)>;

struct SEventThresholds;

// The events code's finder: the events of the recording taken as a drive of
// its own, by `thresholds`, filed under the events' names ("hard_braking",
// "impact"...) at the second each starts. Camera events are left out: an
// emergency recording is filed as one already.
LibraryEventFinder DriveEventFinder(const SEventThresholds& thresholds);

} // namespace wendax
