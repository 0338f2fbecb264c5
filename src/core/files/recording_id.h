#pragma once
// The identifier of a recording: the MD5 of the video file as a text-mode
// reader sees it. Snapshots carry it in their EXIF comment, so the rule below
// must stay bit-exact for snapshots of older runs to find their video again.

#include <QString>

namespace wendax {

// 32 lower-case hex digits of the MD5 over the file's bytes up to (not
// including) the first 0x1A byte, with every CR that is immediately followed
// by LF left out (also across any read boundary). A CR right before 0x1A or at
// the end of the file stays. A file that cannot be opened, or is not a
// regular file (a FIFO, a device), gives the digest of no data,
// d41d8cd98f00b204e9800998ecf8427e.
QString ComputeRecordingId(const QString& path);

} // namespace wendax
