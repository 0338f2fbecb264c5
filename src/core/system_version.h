#pragma once
// The version of the system the program runs on, as the playback variant
// choice reads it.

namespace wendax {

// Major version of the operating system's kernel (6 for Linux 6.1); 0 when it
// cannot be read.
int GetWindowsMajorVersion();

} // namespace wendax
