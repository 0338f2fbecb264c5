#include "ui/frame/web_assets.h"

#include "core/files/folders.h"
#include "ui/art/artwork.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <functional>

namespace wendax {

namespace {

// Writes through a temporary file, so a failed write leaves no file behind.
bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    return file.commit();
}

void EnsureAsset(const QString& dataFolder, const QString& tempFolder, QLatin1StringView name,
                 const std::function<bool(const QString&)>& write)
{
    QString source;
    if (!dataFolder.isEmpty()) {
        source = QDir(dataFolder).filePath(name);
        if (!FileExists(source))
            write(source);
    }
    if (tempFolder.isEmpty())
        return;
    const QString target = tempFolder + name;
    if (FileExists(target))
        return;
    if (!source.isEmpty() && FileExists(source)) {
        QFile::copy(source, target);
        return;
    }
    // An installed program's data folder is read-only; the page still needs its files.
    write(target);
}

} // namespace

void EnsureWebAssets()
{
    const QString dataFolder = GetDataFolder();
    const QString tempFolder = GetTempFolder();
    EnsureAsset(dataFolder, tempFolder, kJQueryFileName,
                [](const QString& path) { return WriteResourceToFile(path, kJQueryResource); });
    EnsureAsset(dataFolder, tempFolder, kMarkerFileName,
                [](const QString& path) { return WriteBytes(path, art::MarkerPng()); });
    for (const QLatin1StringView name : kLeafletFiles)
        EnsureAsset(dataFolder, tempFolder, name, [name](const QString& path) {
            return WriteResourceToFile(path, QStringLiteral(":/web/") + name);
        });
}

void RemoveWebAssets()
{
    const QString tempFolder = GetTempFolder();
    if (tempFolder.isEmpty())
        return;
    for (const QLatin1StringView name : {kJQueryFileName, kMarkerFileName, QLatin1StringView(kTrackPageName),
                                        QLatin1StringView(kPositionFileName)})
        QFile::remove(tempFolder + name);
    for (const QLatin1StringView name : kLeafletFiles)
        QFile::remove(tempFolder + name);
}

} // namespace wendax
