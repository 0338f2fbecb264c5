// Settings read back from files a user or another program may have edited:
// the per-user and machine-wide stores and the ini file beside the program.
// The input is split at its first zero byte: the first part becomes both
// stores, the rest the ini file. Only readers run; nothing is written back
// except what the readers themselves create.
#include "core/service_settings.h"
#include "core/settings_store.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(path.left(path.lastIndexOf(u'/')));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // In memory where the system offers it: the settings store syncs every
    // file it writes to disk.
    static QTemporaryDir root(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/wendax-fuzz-XXXXXX")
                                                                      : QDir::tempPath() + QStringLiteral("/wendax-fuzz-XXXXXX"));
    static int run = 0;
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype zero = input.indexOf('\0');
    const QByteArray store = zero < 0 ? input : input.left(zero);
    const QByteArray ini = zero < 0 ? QByteArray() : input.mid(zero + 1);

    // A fresh folder per input: QSettings keeps what it read of a file it knows.
    const QString folder = root.filePath(QString::number(run++));
    for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::SystemScope, folder + QStringLiteral("/machine"));
        QSettings::setPath(format, QSettings::UserScope, folder + QStringLiteral("/user"));
    }
    writeFile(folder + QStringLiteral("/machine/ZELMORINC/Wendax.conf"), store);
    writeFile(folder + QStringLiteral("/user/ZELMORINC/Wendax.conf"), store);
    writeFile(folder + QStringLiteral("/program/zelmor.ini"), ini);

    wendax::SRenderSettings render;
    wendax::LoadRenderSettings(render);
    wendax::ReadSnapShotPath();
    wendax::LoadWindowLayout({1920, 1040, 23});
    wendax::LoadWindowLayout({0, 0, 0});
    wendax::ReadSourcePaths();
    wendax::ReadCycleMode();
    wendax::ReadVolume();
    wendax::ReadServiceSettings();
    wendax::ReadGeocoderConfig();
    wendax::ReadTrackPageConfig();
    wendax::ReadUpdateFrequency(folder + QStringLiteral("/program"));
    QDir(folder).removeRecursively();
    return 0;
}
