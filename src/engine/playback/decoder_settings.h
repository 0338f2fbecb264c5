#pragma once
// Preparing the decoders the manual pipeline build uses: the settings the
// program gives them in their own keys (Software\GNU\ffdshow for video,
// Software\GNU\ffdshow_audio for sound, machine-wide and per-user), and the
// registration of the plugin files in the codec folder beside the program
// with GStreamer's registry.

#include "core/reg_key.h"
#include "engine/playback/video_filters.h"

#include <QString>
#include <QStringView>

namespace wendax {

inline constexpr QStringView kDecoderVideoKey = u"Software\\GNU\\ffdshow";
inline constexpr QStringView kDecoderAudioKey = u"Software\\GNU\\ffdshow_audio";

enum class EDecoderSettingsMode {
    AddMissing = 0, // only values that are not stored are written; missing keys stay missing
    Force = 1,      // keys are created and every value is written
};

// Writes the decoder values into both keys of one scope. Any key or value
// that cannot be opened, read or written is skipped. The audio key's
// isWhitelist is written in both modes without being read.
void ApplyDecoderSettings(RegHive hive, EDecoderSettingsMode mode);

// At main window creation: adds missing values, machine-wide then per-user,
// and leaves what the user set alone.
void UpdateDecoderSettings();

// When opening a recording failed: forces every value in both scopes, then
// adds the codec folder of helperFolder (plugin files, also in its
// subfolders such as codec/LAV) to GStreamer's registry, so the next attempt
// finds their elements. Synchronous and quick; true when the registry gained
// or refreshed a plugin. Nothing is reported when the folder is missing.
bool RegisterDecoders(const QString& helperFolder);
bool RegisterDecoders(); // the program's own helper folder

// Which stream types the decoders take, from the same keys: machine-wide
// first, then per-user, so the user's value wins; a value that does not read
// leaves the default (on).
SDecoderSettings ReadDecoderSettings();

} // namespace wendax
