#include "engine/capture/snapshot_command.h"

#include "core/command_args.h"
#include "core/files/folders.h"
#include "core/files/recording_id.h"
#include "core/files/safe_file.h"
#include "core/seconds_text.h"
#include "core/settings_store.h"
#include "core/telemetry/gps_info.h"
#include "core/telemetry/telemetry_source.h"
#include "engine/capture/snapshot_capture.h"
#include "engine/playback/open_protocol.h"
#include "engine/playback/video_variants.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cmath>
#include <optional>

namespace wendax {

QString SnapshotCommandUsage()
{
    return QStringLiteral("wendax-tool snapshot VIDEO --at SECONDS [--snapshot-folder PATH]");
}

int RunSnapshotCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    const SCommandArgs parsed = ParseCommandArgs(args, {}, {QStringLiteral("--at"), QStringLiteral("--snapshot-folder")});
    const std::optional<QString> at = parsed.Value(QStringLiteral("--at"));
    const std::optional<QString> folder = parsed.Value(QStringLiteral("--snapshot-folder"));
    if (!parsed.ok() || parsed.operands.size() != 1 || !at || (folder && folder->isEmpty())) {
        err << "usage: " << SnapshotCommandUsage() << "\n";
        return kExitUsage;
    }
    double seconds = -1;
    if (!ParseSeconds(*at, seconds)) {
        err << "snapshot: --at needs a number of seconds, 0 or more\n";
        return kExitUsage;
    }
    const QString video = QFileInfo(parsed.operands.front()).absoluteFilePath();
    // By the name's bytes: Qt's own file checks would look for another name
    // when it holds bytes that are not text.
    if (const SError regular = CheckRegularFile(video); !regular.ok()) {
        err << "snapshot: " << regular.why << "\n";
        return kExitInputError;
    }

    // The command answers in one line; what the engine says on the way is
    // for the debug log (QT_LOGGING_RULES="wendax.engine.debug=true").
    QLoggingCategory::setFilterRules(QStringLiteral("wendax.engine.warning=false"));
    cVideo9 engine;
    engine.SetSoundDevice(false);
    engine.SetMessageSink([](const SError& error) { qCDebug(lcEngine).noquote() << error.LogText(); });
    if (!OpenRecordingWithRetries(engine, false, video, 0, QRect(), {})) {
        err << "snapshot: the engine cannot open " << video << "\n";
        return kExitInputError;
    }
    double duration = 0;
    engine.GetDuration(duration);
    if (duration > 0 && seconds > duration) {
        err << "snapshot: " << seconds << " s is beyond the end of the recording (" << duration << " s)\n";
        return kExitUsage;
    }
    // At the end: the last frame, named with its own time.
    engine.SetPosition(seconds);
    // The frame the seek landed on names and places the picture.
    QImage frame;
    double shown = 0;
    if (!engine.FrameOnScreen(&frame, &shown)) {
        err << "snapshot: no picture at " << seconds << " s in " << video << "\n";
        return kExitInputError;
    }

    // The telemetry as the player loads it; none is fine (no GPS block values).
    CGPSInfo telemetry;
    LoadRecordingTelemetry(video, telemetry);
    const SSnapshotContext context{video, folder.value_or(ReadSnapShotPath()),
                                   telemetry.GetGPSInfo(static_cast<std::size_t>(std::trunc(shown))),
                                   ComputeRecordingId(video), shown, {}};
    const SStoredSnapshot stored = CaptureSnapshot(frame, context);
    if (!stored) {
        err << "snapshot: " << stored.error.why << "\n";
        return kExitInputError;
    }
    out << QDir::toNativeSeparators(stored.path) << "\n";
    out.flush();
    return kExitOk;
}

} // namespace wendax
