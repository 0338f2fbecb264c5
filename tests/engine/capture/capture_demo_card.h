#pragma once
// The demo card the snapshot tests read: recordings with NMEA side files or
// container telemetry, written once per build tree (CTest runs each test in
// a process of its own) and never changed by a test.

#include "engine/engine_media.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace wendax::test {

inline QString captureDemoCard()
{
    static const QString card = [] {
        const QDir bin(binDir());
        const QString shared = bin.filePath(QStringLiteral("../tests/engine-democard-1"));
        if (QFile::exists(QDir(shared).filePath(QStringLiteral("complete"))))
            return QDir(shared).absolutePath();
        QTemporaryDir dir(shared + QStringLiteral("-XXXXXX"));
        if (!RunProgram(bin.filePath(QStringLiteral("wendax-democard")), {QStringLiteral("--out"), dir.path()}, nullptr,
                        300000))
            return QString();
        QFile(QDir(dir.path()).filePath(QStringLiteral("complete"))).open(QIODevice::WriteOnly);
        if (QDir().rename(dir.path(), shared))
            dir.setAutoRemove(false);
        return QFile::exists(QDir(shared).filePath(QStringLiteral("complete"))) ? QDir(shared).absolutePath()
                                                                                 : QString();
    }();
    return card;
}

} // namespace wendax::test
