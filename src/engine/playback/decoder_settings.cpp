#include "engine/playback/decoder_settings.h"

#include "core/files/file_name.h"
#include "core/files/folders.h"
#include "engine/gst_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <span>

namespace wendax {

namespace {

struct SDecoderValue {
    QStringView name;
    quint32 value;
};

// Any application may use the decoders, they take H.264, MPEG-4 Visual, AAC
// and AC-3, and they show no tray icon.
constexpr std::array<SDecoderValue, 5> kVideoValues{{
    {u"isWhitelist", 0},
    {u"h264", 1},
    {u"mp4v", 1},
    {u"trayIcon", 0},
    {u"trayIconType", 0},
}};
constexpr std::array<SDecoderValue, 5> kAudioValues{{
    {u"isWhitelist", 0},
    {u"aac", 1},
    {u"ac3", 1},
    {u"trayIcon", 0},
    {u"trayIconType", 0},
}};

void ApplyToKey(RegHive hive, QStringView subkey, std::span<const SDecoderValue> values, bool audio,
                EDecoderSettingsMode mode)
{
    CERegKey key;
    if (key.Open(hive, subkey, KEY_ALL_ACCESS) != ERROR_SUCCESS && mode == EDecoderSettingsMode::Force)
        key.Create(hive, subkey, KEY_ALL_ACCESS);
    if (!key.IsOpen())
        return;
    for (const SDecoderValue& v : values) {
        // The audio decoder's whitelist would keep it from this program, so
        // it is switched off whatever the user chose.
        if (audio && v.name == u"isWhitelist") {
            key.SetDWORDValue(v.value, v.name);
            continue;
        }
        quint32 stored = 0;
        if (key.QueryDWORDValue(stored, v.name) != ERROR_SUCCESS || mode == EDecoderSettingsMode::Force)
            key.SetDWORDValue(v.value, v.name);
    }
}

} // namespace

void ApplyDecoderSettings(RegHive hive, EDecoderSettingsMode mode)
{
    ApplyToKey(hive, kDecoderVideoKey, kVideoValues, false, mode);
    ApplyToKey(hive, kDecoderAudioKey, kAudioValues, true, mode);
}

void UpdateDecoderSettings()
{
    ApplyDecoderSettings(RegHive::LocalMachine, EDecoderSettingsMode::AddMissing);
    ApplyDecoderSettings(RegHive::CurrentUser, EDecoderSettingsMode::AddMissing);
}

bool RegisterDecoders(const QString& helperFolder)
{
    ApplyDecoderSettings(RegHive::LocalMachine, EDecoderSettingsMode::Force);
    ApplyDecoderSettings(RegHive::CurrentUser, EDecoderSettingsMode::Force);

    if (helperFolder.isEmpty())
        return false;
    const QString codec = QDir(helperFolder).filePath(QStringLiteral("codec"));
    if (!QFileInfo(codec).isDir())
        return false;
    EnsureGstInitialized();
    // The scan runs in-process and is done when it returns, so the caller's
    // next opening attempt already sees the elements; plugins already known
    // from the same file and unchanged are skipped.
    const bool changed = gst_registry_scan_path(gst_registry_get(), EncodeFileName(codec).constData());
    qCDebug(lcEngine) << "codec folder" << codec << (changed ? "registered" : "unchanged");
    return changed;
}

bool RegisterDecoders()
{
    return RegisterDecoders(GetHelperFolder());
}

SDecoderSettings ReadDecoderSettings()
{
    SDecoderSettings settings;
    struct SFlag {
        QStringView key;
        QStringView name;
        bool SDecoderSettings::*flag;
    };
    const std::array<SFlag, 4> flags{{
        {kDecoderVideoKey, u"h264", &SDecoderSettings::h264},
        {kDecoderVideoKey, u"mp4v", &SDecoderSettings::mp4v},
        {kDecoderAudioKey, u"aac", &SDecoderSettings::aac},
        {kDecoderAudioKey, u"ac3", &SDecoderSettings::ac3},
    }};
    for (const RegHive hive : {RegHive::LocalMachine, RegHive::CurrentUser}) {
        CERegKey video;
        CERegKey audio;
        video.Open(hive, kDecoderVideoKey, KEY_READ);
        audio.Open(hive, kDecoderAudioKey, KEY_READ);
        for (const SFlag& f : flags) {
            const CERegKey& key = f.key == kDecoderVideoKey ? video : audio;
            quint32 value = 0;
            if (key.IsOpen() && key.QueryDWORDValue(value, f.name) == ERROR_SUCCESS)
                settings.*f.flag = value != 0;
        }
    }
    return settings;
}

} // namespace wendax
