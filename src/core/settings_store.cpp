#include "core/settings_store.h"

#include "core/scan/channel_pairing.h"
#include "core/reg_key.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <iterator>
#include <utility>

namespace wendax {
namespace {

constexpr std::array kReadOrder{RegHive::LocalMachine, RegHive::CurrentUser};
constexpr std::array kWriteOrder{RegHive::CurrentUser, RegHive::LocalMachine};

// Everything ResetSettings deletes: all values but RenderOK.
constexpr std::array<QStringView, 31> kResetValues{
    u"AutoRender", u"SnapShotPath", u"x", u"y", u"cx", u"cy", u"row1_cx", u"row1_cy",
    u"row2_cx", u"row2_cy", u"maximized", u"DefaultPath", u"BackupPath", u"CycleMode", u"volume", u"CopyPath",
    u"SpeedUnit", u"Language", u"ChannelPatterns", u"BrakeThreshold", u"TurnThreshold", u"ImpactThreshold",
    u"StopSeconds", u"SpeedLimit", u"EventKinds", u"EventLead", u"EventTail", u"ClipOverlay",
    u"LastRecording", u"LastPosition", u"ChannelLayout",
};

// The event settings as stored numbers: name, the number read back from a
// value, its range, and the value written.
struct SEventValue {
    QStringView name;
    qint32 low;
    qint32 high;
    std::function<qint32(const SEventSettings&)> get;
    std::function<void(SEventSettings&, qint32)> set;
};

std::array<SEventValue, 8> eventValues()
{
    const auto milliG = [](double g) { return qint32(std::lround(g * 1000)); };
    return {{
        {u"BrakeThreshold", 10, 10000, [=](const SEventSettings& s) { return milliG(s.thresholds.brakeG); },
         [](SEventSettings& s, qint32 v) { s.thresholds.brakeG = v / 1000.0; }},
        {u"TurnThreshold", 10, 10000, [=](const SEventSettings& s) { return milliG(s.thresholds.turnG); },
         [](SEventSettings& s, qint32 v) { s.thresholds.turnG = v / 1000.0; }},
        {u"ImpactThreshold", 10, 16000, [=](const SEventSettings& s) { return milliG(s.thresholds.impactG); },
         [](SEventSettings& s, qint32 v) { s.thresholds.impactG = v / 1000.0; }},
        {u"StopSeconds", 1, 86400, [](const SEventSettings& s) { return s.thresholds.stopSeconds; },
         [](SEventSettings& s, qint32 v) { s.thresholds.stopSeconds = v; }},
        {u"SpeedLimit", 0, 400, [](const SEventSettings& s) { return qint32(std::lround(s.thresholds.speedLimitKmh)); },
         [](SEventSettings& s, qint32 v) { s.thresholds.speedLimitKmh = v; }},
        {u"EventKinds", 0, qint32(kAllEventKinds), [](const SEventSettings& s) { return qint32(s.thresholds.kinds); },
         [](SEventSettings& s, qint32 v) { s.thresholds.kinds = std::uint32_t(v); }},
        {u"EventLead", 0, 600, [](const SEventSettings& s) { return s.EventLead; },
         [](SEventSettings& s, qint32 v) { s.EventLead = v; }},
        {u"EventTail", 0, 600, [](const SEventSettings& s) { return s.EventTail; },
         [](SEventSettings& s, qint32 v) { s.EventTail = v; }},
    }};
}

// The stored numbers of the window layout, for reading and writing alike.
template <typename Layout>
auto layoutValues(Layout& layout)
{
    return std::array<std::pair<QStringView, decltype(&layout.x)>, 9>{{
        {u"x", &layout.x},
        {u"y", &layout.y},
        {u"cx", &layout.cx},
        {u"cy", &layout.cy},
        {u"row1_cx", &layout.row1_cx},
        {u"row1_cy", &layout.row1_cy},
        {u"row2_cx", &layout.row2_cx},
        {u"row2_cy", &layout.row2_cy},
        {u"maximized", &layout.maximized},
    }};
}

bool readNumber(const CERegKey& key, QStringView name, qint32& value)
{
    quint32 number = 0;
    if (key.QueryDWORDValue(number, name) != ERROR_SUCCESS)
        return false;
    value = static_cast<qint32>(number);
    return true;
}

// A text longer than maxLength does not read, as it would not fit the buffer
// the value has always been read into.
bool readText(const CERegKey& key, QStringView name, qsizetype maxLength, QString& value)
{
    quint32 bytes = static_cast<quint32>((maxLength + 1) * qsizetype(sizeof(char16_t)));
    return key.QueryValue(value, name, bytes) == ERROR_SUCCESS;
}

// Calls read with the program's key in each scope that opens, machine-wide
// first, so the per-user values read last win.
template <typename Read>
void readScopes(Read read)
{
    for (const RegHive hive : kReadOrder) {
        CERegKey key;
        if (key.Open(hive, kSettingsKey, KEY_READ) == ERROR_SUCCESS)
            read(key);
    }
}

enum class MissingKey { Create, Skip };

// Calls write with the program's key in each scope that can be written,
// per-user first.
template <typename Write>
void writeScopes(MissingKey missing, Write write)
{
    for (const RegHive hive : kWriteOrder) {
        CERegKey key;
        const RegStatus status = missing == MissingKey::Create ? key.Create(hive, kSettingsKey, KEY_WRITE)
                                                               : key.Open(hive, kSettingsKey, KEY_WRITE);
        if (status == ERROR_SUCCESS)
            write(key);
    }
}

// The platform's ini reader's idea of a number: leading blanks, a sign, then
// decimal digits up to the first other character, wrapping at 32 bits.
quint32 leadingNumber(QStringView text)
{
    text = text.trimmed();
    const bool negative = text.startsWith(u'-');
    if (negative || text.startsWith(u'+'))
        text = text.mid(1);
    quint32 number = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            break;
        number = number * 10 + static_cast<quint32>(c.unicode() - u'0');
    }
    return negative ? 0u - number : number;
}

} // namespace

QString DefaultSnapShotPath()
{
    return QStringLiteral("Images") + QDir::separator();
}

SRenderSettings& RenderSettings()
{
    static SRenderSettings settings;
    return settings;
}

QString ReadSnapShotPath()
{
    QString folder = DefaultSnapShotPath();
    readScopes([&](const CERegKey& key) { readText(key, u"SnapShotPath", kMaxSnapShotPathLength, folder); });
    return folder;
}

QString ReadChannelPatterns()
{
    constexpr qsizetype kMaxPatternsText = 4095;
    QString text = CChannelPatterns::DefaultText();
    readScopes([&](const CERegKey& key) { readText(key, u"ChannelPatterns", kMaxPatternsText, text); });
    return text;
}

SEventSettings ReadEventSettings()
{
    SEventSettings settings;
    readScopes([&](const CERegKey& key) {
        for (const SEventValue& value : eventValues()) {
            qint32 number = 0;
            if (readNumber(key, value.name, number) && number >= value.low && number <= value.high)
                value.set(settings, number);
        }
    });
    return settings;
}

bool WriteEventSettings(const SEventSettings& settings)
{
    bool stored = true;
    for (const RegHive hive : kWriteOrder) {
        CERegKey key;
        bool written = key.Create(hive, kSettingsKey, KEY_WRITE) == ERROR_SUCCESS;
        for (const SEventValue& value : eventValues())
            written = written && key.SetDWORDValue(static_cast<quint32>(value.get(settings)), value.name) == ERROR_SUCCESS;
        // The values are written when the key closes.
        written = key.Close() == ERROR_SUCCESS && written;
        if (hive == RegHive::CurrentUser)
            stored = written;
    }
    return stored;
}

SServiceSettings ReadServiceSettings()
{
    constexpr qsizetype kMaxServiceText = 511;
    SServiceSettings s;
    readScopes([&](const CERegKey& key) {
        readText(key, u"GeocoderHost", kMaxServiceText, s.GeocoderHost);
        readText(key, u"GeocoderKey", kMaxServiceText, s.GeocoderKey);
        readText(key, u"ScriptHost", kMaxServiceText, s.ScriptHost);
        readText(key, u"MapsHost", kMaxServiceText, s.MapsHost);
        readText(key, u"MapsKey", kMaxServiceText, s.MapsKey);
        readText(key, u"MapProvider", kMaxServiceText, s.MapProvider);
        readText(key, u"TileHost", kMaxServiceText, s.TileHost);
    });
    return s;
}

bool LoadRenderSettings(SRenderSettings& settings)
{
    settings.AutoRender = false;
    settings.RenderOK = true;
    readScopes([&](const CERegKey& key) {
        qint32 number = 0;
        if (readNumber(key, u"AutoRender", number))
            settings.AutoRender = number != 0;
        if (readNumber(key, u"RenderOK", number))
            settings.RenderOK = number != 0;
    });
    settings.SnapShotPath = ReadSnapShotPath();
    settings.SpeedUnit = ReadSpeedUnit();
    settings.Language = ReadLanguage();
    const bool switched = !settings.RenderOK;
    if (switched)
        settings.AutoRender = !settings.AutoRender;
    settings.RenderOK = false;
    SaveRenderSettings(settings);
    return switched;
}

bool SaveRenderSettings(const SRenderSettings& settings)
{
    bool stored = true;
    for (const RegHive hive : kWriteOrder) {
        CERegKey key;
        RegStatus statuses[7] = {key.Create(hive, kSettingsKey, KEY_WRITE)};
        if (statuses[0] == ERROR_SUCCESS) {
            statuses[1] = key.SetDWORDValue(settings.AutoRender ? 1 : 0, u"AutoRender");
            statuses[2] = key.SetDWORDValue(settings.RenderOK ? 1 : 0, u"RenderOK");
            statuses[3] = key.SetStringValue(settings.SnapShotPath, u"SnapShotPath");
            statuses[4] = key.SetDWORDValue(static_cast<quint32>(settings.SpeedUnit), u"SpeedUnit");
            statuses[5] = key.SetStringValue(settings.Language, u"Language");
            // The values are written when the key closes.
            statuses[6] = key.Close();
        }
        // The machine-wide values are not every user's to change; the
        // user's own store must take them.
        if (hive == RegHive::CurrentUser)
            stored = std::all_of(std::begin(statuses), std::end(statuses),
                                 [](RegStatus s) { return s == ERROR_SUCCESS; });
    }
    return stored;
}

ESpeedUnit ReadSpeedUnit()
{
    qint32 unit = 0;
    readScopes([&](const CERegKey& key) { readNumber(key, u"SpeedUnit", unit); });
    return unit == qint32(ESpeedUnit::Mph) ? ESpeedUnit::Mph : ESpeedUnit::Kmh;
}

QString ReadLanguage()
{
    constexpr qsizetype kMaxLanguageLength = 63;
    QString language;
    readScopes([&](const CERegKey& key) { readText(key, u"Language", kMaxLanguageLength, language); });
    return language.trimmed();
}

bool ResetSettings(SRenderSettings& settings)
{
    bool written = true;
    // The user's scope comes first: when it cannot be written, the other is
    // left alone too, so a failed reset changes nothing.
    for (const RegHive hive : kWriteOrder) {
        if (!written)
            break;
        CERegKey key;
        const RegStatus opened = key.Open(hive, kSettingsKey, KEY_WRITE);
        if (opened != ERROR_SUCCESS) {
            // Nothing stored there, or the machine-wide values a user cannot
            // change (as before); the user's own store must be writable.
            if (hive == RegHive::CurrentUser && opened != ERROR_FILE_NOT_FOUND)
                written = false;
            continue;
        }
        for (const QStringView name : kResetValues) {
            const RegStatus status = key.DeleteValue(name);
            if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
                written = false;
        }
        if (key.Close() != ERROR_SUCCESS)
            written = false;
    }
    if (!written)
        return false;
    settings.bSettingsReset = true;
    settings.AutoRender = false;
    settings.SnapShotPath = DefaultSnapShotPath();
    settings.SpeedUnit = ESpeedUnit::Kmh;
    settings.Language.clear();
    return true;
}

SWindowLayout LoadWindowLayout(const SScreenMetrics& screen)
{
    SWindowLayout layout;
    readScopes([&](const CERegKey& key) {
        for (const auto& [name, value] : layoutValues(layout))
            readNumber(key, name, *value);
    });
    if (layout.row1_cx == 0 || layout.row2_cy == 0 || layout.x <= 0 || layout.y <= 0) {
        const qint32 width = screen.cxFullScreen;
        const qint32 height = screen.cyFullScreen + screen.cyCaption;
        layout.cx = width;
        layout.cy = height;
        layout.x = width / 2;
        layout.y = height / 2;
        layout.row1_cx = width / 3;
        layout.row1_cy = height / 2;
        layout.row2_cx = width - layout.row1_cx;
        layout.row2_cy = height - 174 - screen.cyCaption;
        layout.bFromScreen = true;
    }
    layout.savedRow1Cx = layout.row1_cx;
    layout.savedRow2Cy = layout.row2_cy;
    layout.bFullScreen = false;
    return layout;
}

void SaveWindowLayout(const SWindowLayout& layout, bool settingsReset, bool minimised)
{
    // After a reset the next start must find no layout; a minimised window's
    // geometry is not one to come back to.
    if (settingsReset || minimised)
        return;
    writeScopes(MissingKey::Create, [&](CERegKey& key) {
        for (const auto& [name, value] : layoutValues(layout))
            key.SetDWORDValue(static_cast<quint32>(*value), name);
    });
}

SSourcePaths ReadSourcePaths()
{
    SSourcePaths paths;
    CERegKey key;
    if (key.Open(RegHive::CurrentUser, kSettingsKey, KEY_READ) != ERROR_SUCCESS) {
        key.Create(RegHive::CurrentUser, kSettingsKey);
        return paths;
    }
    QString text;
    if (readText(key, u"DefaultPath", kMaxSourcePathLength, text))
        paths.DefaultPath = text;
    if (readText(key, u"BackupPath", kMaxSourcePathLength, text))
        paths.BackupPath = text;
    return paths;
}

bool WriteSourcePaths(const QString& defaultPath, const QString& backupPath)
{
    CERegKey key;
    if (key.Open(RegHive::CurrentUser, kSettingsKey, KEY_WRITE) != ERROR_SUCCESS)
        return false;
    const RegStatus defaultStatus = key.SetStringValue(defaultPath, u"DefaultPath");
    const RegStatus backupStatus = key.SetStringValue(backupPath, u"BackupPath");
    // Both values are written when the key closes.
    const RegStatus closeStatus = key.Close();
    return defaultStatus == ERROR_SUCCESS && backupStatus == ERROR_SUCCESS && closeStatus == ERROR_SUCCESS;
}

QString ReadCopyFolder()
{
    CERegKey key;
    QString folder;
    if (key.Open(RegHive::CurrentUser, kSettingsKey, KEY_READ) == ERROR_SUCCESS)
        readText(key, u"CopyPath", kMaxSourcePathLength, folder);
    return folder;
}

void WriteCopyFolder(const QString& folder)
{
    CERegKey key;
    if (key.Open(RegHive::CurrentUser, kSettingsKey, KEY_WRITE) == ERROR_SUCCESS)
        key.SetStringValue(folder, u"CopyPath");
}

bool ReadClipOverlay()
{
    CERegKey key;
    qint32 overlay = 0;
    return key.Open(RegHive::CurrentUser, kSettingsKey, KEY_READ) == ERROR_SUCCESS && readNumber(key, u"ClipOverlay", overlay)
           && overlay == 1;
}

void WriteClipOverlay(bool overlay)
{
    CERegKey key;
    if (key.Open(RegHive::CurrentUser, kSettingsKey, KEY_WRITE) == ERROR_SUCCESS)
        key.SetDWORDValue(overlay ? 1u : 0u, u"ClipOverlay");
}

SResumePoint ReadResumePoint()
{
    SResumePoint point;
    CERegKey key;
    if (key.Open(RegHive::CurrentUser, kSettingsKey, KEY_READ) != ERROR_SUCCESS)
        return point;
    readText(key, u"LastRecording", kMaxSourcePathLength, point.recording);
    readNumber(key, u"LastPosition", point.positionMs);
    readNumber(key, u"ChannelLayout", point.channelLayout);
    point.positionMs = std::max(point.positionMs, 0);
    return point;
}

void WriteResumePoint(const SResumePoint& point)
{
    CERegKey key;
    if (key.Create(RegHive::CurrentUser, kSettingsKey) != ERROR_SUCCESS)
        return;
    key.SetStringValue(point.recording, u"LastRecording");
    key.SetDWORDValue(static_cast<quint32>(point.positionMs), u"LastPosition");
    key.SetDWORDValue(static_cast<quint32>(point.channelLayout), u"ChannelLayout");
}

qint32 ReadCycleMode()
{
    qint32 mode = kDefaultCycleMode;
    readScopes([&](const CERegKey& key) { readNumber(key, u"CycleMode", mode); });
    return mode;
}

void WriteCycleMode(qint32 mode)
{
    writeScopes(MissingKey::Skip, [&](CERegKey& key) { key.SetDWORDValue(static_cast<quint32>(mode), u"CycleMode"); });
}

qint32 ReadVolume()
{
    for (const RegHive hive : kReadOrder) {
        CERegKey key;
        qint32 volume = 0;
        if (key.Open(hive, kSettingsKey, KEY_READ) == ERROR_SUCCESS && readNumber(key, u"volume", volume))
            return volume;
    }
    return kDefaultVolume;
}

void WriteVolume(qint32 volume)
{
    writeScopes(MissingKey::Skip, [&](CERegKey& key) { key.SetDWORDValue(static_cast<quint32>(volume), u"volume"); });
}

quint16 ReadUpdateFrequency(const QString& programFolder)
{
    QSettings ini(QDir(programFolder).filePath(QStringLiteral("zelmor.ini")), QSettings::IniFormat);
    for (const QString& group : ini.childGroups()) {
        if (group.compare(u"Setting", Qt::CaseInsensitive) != 0)
            continue;
        ini.beginGroup(group);
        for (const QString& name : ini.childKeys()) {
            if (name.compare(u"UpdateFrequency", Qt::CaseInsensitive) != 0)
                continue;
            const QVariant value = ini.value(name);
            // A list comes from commas in the text; the number ends at the first.
            const QString text = value.typeId() == QMetaType::QStringList ? value.toStringList().value(0)
                                                                          : value.toString();
            if (text.trimmed().isEmpty())
                return kDefaultUpdateFrequency;
            return static_cast<quint16>(leadingNumber(text));
        }
        ini.endGroup();
    }
    return kDefaultUpdateFrequency;
}

QString DefaultLibraryPath()
{
    QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (videos.isEmpty())
        videos = QDir::homePath();
    return QDir(videos).filePath(QStringLiteral("Wendax"));
}

SLibrarySettings ReadLibrarySettings()
{
    constexpr qsizetype kMaxLibraryText = 1023;
    SLibrarySettings s;
    QString keep;
    readScopes([&](const CERegKey& key) {
        readText(key, u"LibraryPath", kMaxLibraryText, s.LibraryPath);
        readText(key, u"LibraryDatabase", kMaxLibraryText, s.LibraryDatabase);
        readText(key, u"LibraryPassword", kMaxLibraryText, s.LibraryPassword);
        readText(key, u"KeepOnInsert", kMaxLibraryText, keep);
    });
    if (s.LibraryPath.trimmed().isEmpty())
        s.LibraryPath = DefaultLibraryPath();
    keep = keep.trimmed().toLower();
    s.KeepOnInsert = keep == u"always" ? EKeepOnInsert::Always : keep == u"never" ? EKeepOnInsert::Never : EKeepOnInsert::Ask;
    return s;
}

bool WriteKeepOnInsert(EKeepOnInsert choice)
{
    CERegKey key;
    if (key.Create(RegHive::CurrentUser, kSettingsKey) != ERROR_SUCCESS)
        return false;
    const QString word = choice == EKeepOnInsert::Always ? QStringLiteral("always")
                         : choice == EKeepOnInsert::Never ? QStringLiteral("never")
                                                          : QStringLiteral("ask");
    return key.SetStringValue(word, u"KeepOnInsert") == ERROR_SUCCESS && key.Flush() == ERROR_SUCCESS;
}

} // namespace wendax
