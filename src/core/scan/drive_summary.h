#pragma once
// What the scanner makes of each recording's telemetry: its distance and the
// drive (segment) it starts, with the drive's first and last valid fix; and
// drives that touch joined into one.

#include "core/scan/recording_records.h"

#include <vector>

namespace wendax {

// Summarises a video's telemetry into its distance and into the segment made
// from it: valid first and last fix, their times, the marker flag.
void SummarizeTelemetry(SXRKVideoExtItem& video, SXRKSegmentExtItem& segment);

// Joins every pair of drives that touch, the earlier one taking the later.
void MergeTouchingSegments(std::vector<SXRKSegmentExtItem>& segments);

// Points every video of the drives at the drive that holds it; needed after
// every change of the vector (the drives' addresses change with it).
void AssignBackPointers(std::vector<SXRKSegmentExtItem>& segments);

} // namespace wendax
