#pragma once
// Reading the telemetry files named on a command line, shared by the commands
// that turn a list of recordings into one track (page, gpx).

#include "commands.h"

#include "core/files/safe_file.h"
#include "core/telemetry/gps_info.h"
#include "core/telemetry/telemetry_source.h"

#include <QFileInfo>
#include <memory>
#include <vector>

namespace wendax::tool {

// Loads each file as the player would: .mov/.mp4 (any case) for the blocks in
// the container, anything else as NMEA text. On the first file that does not
// load, prints one line and returns false. Every input is checked to be a
// regular file before any is read: a FIFO would block the command, a device
// feed it without end.
inline bool LoadTelemetryInputs(const QStringList& paths, std::vector<std::unique_ptr<CGPSInfo>>& loaded)
{
    for (const QString& path : paths) {
        if (const SError regular = CheckRegularFile(path); !regular.ok()) {
            PrintError(regular.why);
            return false;
        }
    }
    for (const QString& path : paths) {
        const bool container = IsTelemetryContainer(path);
        auto info = std::make_unique<CGPSInfo>();
        if (!(container ? info->LoadMovFile(path) : info->LoadNmeaFile(path))) {
            PrintError(QStringLiteral("cannot read telemetry from %1").arg(path));
            return false;
        }
        loaded.push_back(std::move(info));
    }
    return true;
}

// True when output names one of the inputs: a forgotten output argument must
// not overwrite a recording's telemetry.
inline bool IsOneOfInputs(const QString& output, const QStringList& inputs)
{
    const QString target = QFileInfo(output).canonicalFilePath();
    if (target.isEmpty())
        return false; // does not exist yet
    for (const QString& input : inputs) {
        if (QFileInfo(input).canonicalFilePath() == target)
            return true;
    }
    return false;
}

// The words "OUT INPUT..." of a command that writes one file from telemetry
// files: checks them, then loads the inputs. Returns kExitOk, or the exit code
// after printing one line.
inline int TakeOutputAndLoadInputs(QStringList files, const QString& usage, QString& out,
                                   std::vector<std::unique_ptr<CGPSInfo>>& loaded)
{
    if (files.size() < 2) {
        PrintError(usage);
        return kExitUsage;
    }
    out = files.takeFirst();
    if (IsOneOfInputs(out, files)) {
        PrintError(QStringLiteral("%1 is one of the telemetry files; not overwriting it").arg(out));
        return kExitUsage;
    }
    return LoadTelemetryInputs(files, loaded) ? kExitOk : kExitInputError;
}

} // namespace wendax::tool
