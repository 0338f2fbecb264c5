#pragma once
// What wendax-probe does for one file, apart from how it is asked.

#include <string>

namespace wendax::probe {

enum class EVerdict { Fine, Broken, NoVideo };

// Opens `path` the way `ffprobe -v error -i file:PATH` does (format probing,
// stream information, a decoder per stream) and answers whether what it
// logged at error level holds the word "Invalid", once the file's own name
// is cut out of the messages: the verdict of cmd.sh. A file that lists no
// video stream and drew no other complaint is NoVideo, as cmd.sh says with
// "Invalid index: no video track".
// When the file is fine and `thumbnail` is not empty, also writes the
// first video frame scaled to width x height as a JPEG to `thumbnail`
// (created or truncated); `*thumbnailWritten` says whether that worked.
EVerdict ProbeFile(const std::string& path, const std::string& thumbnail, int width, int height, bool* thumbnailWritten);

} // namespace wendax::probe
