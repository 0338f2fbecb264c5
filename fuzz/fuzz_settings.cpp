// Settings read back from files a user or another program may have edited.
// The input is one settings file in the ini format of the stores: Qt's reader
// parses it, every value in it is read back as the settings store reads its
// values (as a number and as text), and the same file is read as the ini file
// beside the program.
#include "core/reg_key.h"
#include "core/settings_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // One file, in memory where the system offers it, rewritten for each input.
    static QTemporaryDir root(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/wendax-fuzz-XXXXXX")
                                                                      : QDir::tempPath() + QStringLiteral("/wendax-fuzz-XXXXXX"));
    static const QString file = root.filePath(QStringLiteral("zelmor.ini"));
    static qint64 run = 0;
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            __builtin_trap();
        f.write(reinterpret_cast<const char*>(data), qint64(size));
        // Qt keeps what it parsed of a file until its size or time changes:
        // a time of its own for each input makes every input parsed afresh.
        f.setFileTime(QDateTime::fromSecsSinceEpoch(1'000'000'000 + run++, Qt::UTC), QFileDevice::FileModificationTime);
    }

    wendax::ReadUpdateFrequency(root.path());

    const QSettings ini(file, QSettings::IniFormat);
    for (const QString& name : ini.allKeys()) {
        if (name.isEmpty())
            continue; // a line "=value": the store never reads an empty name
        const QVariant stored = ini.value(name);
        quint32 number = 0;
        wendax::StoredDWORD(stored, number);
        const QString text = wendax::StoredText(stored);
        volatile qsizetype sink = text.size();
        (void)sink;
    }
    return 0;
}
