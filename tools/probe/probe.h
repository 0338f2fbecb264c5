#pragma once
// What wendax-probe does for one file, apart from how it is asked.

#include <string>

namespace wendax::probe {

// Opens `path` the way `ffprobe -v error -i file:PATH` does (format probing,
// stream information, a decoder per stream) and answers whether what it
// logged at error level holds the word "Invalid", once the file's own name
// is cut out of the messages: the verdict of cmd.sh.
// When the file is not broken and `thumbnail` is not empty, also writes the
// first video frame scaled to width x height as a JPEG to `thumbnail`
// (created or truncated); `*thumbnailWritten` says whether that worked.
bool ProbeFile(const std::string& path, const std::string& thumbnail, int width, int height, bool* thumbnailWritten);

} // namespace wendax::probe
