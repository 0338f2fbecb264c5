#include "core/seconds_text.h"

#include <cmath>

namespace wendax {

bool ParseSeconds(const QString& text, double& seconds)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    // The comparisons are false for NaN as well.
    if (!ok || !std::isfinite(value) || !(value >= 0) || !(value <= kMaxSeconds))
        return false;
    seconds = value;
    return true;
}

} // namespace wendax
