#pragma once
// What every benchmark counts the same way: processor time and the median
// of several runs.

#include <sys/resource.h>

#include <algorithm>
#include <vector>

namespace wendax::bench {

// Processor seconds (user and system) so far of this process, or with
// RUSAGE_CHILDREN of its children that have ended and been waited for.
inline double cpuSeconds(int who = RUSAGE_SELF)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The middle value (the upper one of an even count); -1 for none.
inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

} // namespace wendax::bench
