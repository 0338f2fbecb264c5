#pragma once
// The demo card the snapshot tests read: recordings with NMEA side files or
// container telemetry, written once per build tree (CTest runs each test in
// a process of its own) and never changed by a test.

#include "test_support.h"

#include <QString>

namespace wendax::test {

inline QString captureDemoCard()
{
    static const QString card = sharedDemoCard(QStringLiteral("engine-democard-1"));
    return card;
}

} // namespace wendax::test
