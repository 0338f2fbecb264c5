#pragma once
// Program-wide state shared by threads that otherwise know nothing of each other.

#include <atomic>

namespace wendax {

// Set first thing when the main window goes away; background workers skip
// their remaining work once it is set.
inline std::atomic<bool> g_bAppClosing{false};

} // namespace wendax
