#pragma once
// A benchmark's program state in a folder of its own: settings of both
// scopes and the private temporary folder, so that no run touches the
// machine's real settings. Call before the application object exists.

#include <QSettings>
#include <QTemporaryDir>

#include <unistd.h>

namespace wendax::bench {

inline void UsePrivateHome(const QTemporaryDir& home)
{
    qputenv("WENDAX_TEMP_DIR", home.path().toLocal8Bit());
    for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::SystemScope, home.filePath(QStringLiteral("machine")));
        QSettings::setPath(format, QSettings::UserScope, home.filePath(QStringLiteral("user")));
    }
    // The map pane's web engine refuses its sandbox as root (CI, containers).
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

} // namespace wendax::bench
