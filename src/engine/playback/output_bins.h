#pragma once
// The pipeline's two outputs: the sound output bin and the bin around a
// variant's video sink.

#include "engine/gst_support.h"

namespace wendax {

// The sound output: converter, tempo keeper (pitch stays at other rates),
// volume and the audio device, or a clock-synchronised fakesink when no
// device works or `useDevice` is false. `volume` receives the volume element
// (owned by the bin). Null when an element is missing.
ElementRef MakeAudioOutputBin(const char* name, GstElement** volume, bool useDevice = true);

// Puts `sink` (with a colour converter in front) into a bin with a "sink"
// ghost pad; the bin takes a reference of its own.
ElementRef MakeVideoRendererBin(const char* name, GstElement* sink);

} // namespace wendax
