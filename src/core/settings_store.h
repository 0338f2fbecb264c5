#pragma once
// The program's persistent settings, typed, in one place: the values of the
// key SOFTWARE\ZELMORINC\Wendax in its machine-wide and per-user scopes
// (CERegKey), and the map's polling period in zelmor.ini beside the program.
// Windows, dialogs and views call these functions and never name a value.
//
// Unless a function says otherwise a value is read machine-wide first and
// per-user second, so the user's value wins, and written per-user first and
// machine-wide second. A value that cannot be read (missing, not a number,
// text longer than its limit) leaves the value in memory as it was; a write
// that fails is skipped, as the machine-wide one normally is for want of rights.
// Numbers are read as 4-byte numbers whatever was stored. UI thread only.

#include "core/events/drive_events.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <optional>

namespace wendax {

inline constexpr QStringView kSettingsKey = u"SOFTWARE\\ZELMORINC\\Wendax";

// Longest texts that read back, in characters (buffers of 260 and 1024
// bytes with the terminator). Longer texts are still written.
inline constexpr qsizetype kMaxSnapShotPathLength = 129;
inline constexpr qsizetype kMaxSourcePathLength = 511;

inline constexpr qint32 kDefaultCycleMode = 1;
inline constexpr qint32 kDefaultVolume = 99;
inline constexpr quint16 kDefaultUpdateFrequency = 1000;

// "Images" and the platform's separator: a folder below each recording's folder.
QString DefaultSnapShotPath();

// How speeds and distances are shown (SpeedUnit): km/h with metres and
// kilometres, or mph with feet and miles. Files the program writes keep their
// own units whatever is chosen.
enum class ESpeedUnit : qint32 { Kmh = 0, Mph = 1 };

// The rendering settings, kept process-wide from the main window's creation
// to shutdown.
struct SRenderSettings {
    bool AutoRender = false; // try the platform's automatic pipeline build first
    bool RenderOK = true;    // false from start-up until the main window is destroyed
    QString SnapShotPath = DefaultSnapShotPath();
    ESpeedUnit SpeedUnit = ESpeedUnit::Kmh;
    QString Language; // a locale name ("de", "zh_CN", "en"), empty for the desktop's language
    bool bSettingsReset = false; // ResetSettings succeeded: the window layout is not saved at shutdown
};
SRenderSettings& RenderSettings();

// The snapshot folder alone, for readers that are not the player's start-up
// (nothing is written): DefaultSnapShotPath() when none reads.
QString ReadSnapShotPath();

// At main window creation. A RenderOK of false left behind by the last run
// means it ended without destroying its main window (a crash or a forced
// end), so this run tries the other pipeline build first, and saves that
// choice at once. RenderOK is then stored as false until the normal shutdown
// saves it as true. True when that happened: the previous run ended
// abruptly and the decoding order has been switched.
bool LoadRenderSettings(SRenderSettings& settings);
// Writes AutoRender, RenderOK, SnapShotPath, SpeedUnit and Language, creating
// the key if needed. False when the user's own store could not take them (a
// read-only settings file); the machine-wide store is written where it can be.
bool SaveRenderSettings(const SRenderSettings& settings);
// Deletes every stored value except RenderOK from both scopes, turns
// AutoRender off, restores the default snapshot folder and marks the settings
// as reset. False when a scope's store could not be written (a read-only
// settings file): `settings` is then left as it was, bSettingsReset too.
bool ResetSettings(SRenderSettings& settings);

// The stored unit of speeds (SpeedUnit: 0 km/h, 1 mph); km/h when none reads
// or the number is not one of these.
ESpeedUnit ReadSpeedUnit();

// The language of the user interface (Language): a locale name such as "de",
// "zh_CN" or "en"; empty when not set, and the desktop's language then applies.
// Read before any window exists, as it takes effect at start-up.
QString ReadLanguage();

// What the screen offers a full-screen window: its client area and the
// height of a window caption, in pixels.
struct SScreenMetrics {
    qint32 cxFullScreen = 0;
    qint32 cyFullScreen = 0;
    qint32 cyCaption = 0;
};

// Main window geometry and pane sizes.
struct SWindowLayout {
    qint32 x = 0, y = 0, cx = 0, cy = 0;
    qint32 row1_cx = 0, row1_cy = 0; // file selection pane
    qint32 row2_cx = 0, row2_cy = 0; // playback pane; its height less the status bar's
    qint32 maximized = 0;            // 1: closed maximized, x to cy are its size before that
    qint32 savedRow1Cx = 0;          // file list width kept for leaving full screen
    qint32 savedRow2Cy = 0;          // panel height kept for leaving full screen
    bool bFullScreen = false;
    bool bFromScreen = false; // nothing usable was stored: the sizes come from the screen
};

// Reads the eight stored numbers and whether the window was maximized. Unless
// the file list width, the panel height and the window's left and top are all
// above 0 every size is computed from the screen instead (bFromScreen); a
// window left at the screen's edge thus starts afresh.
SWindowLayout LoadWindowLayout(const SScreenMetrics& screen);
// Writes the eight numbers and the maximized flag, unless the settings were
// reset since the program started or the window is minimised.
void SaveWindowLayout(const SWindowLayout& layout, bool settingsReset, bool minimised);

// The file selection view's folders: the source scanned last (DefaultPath) and
// the local recordings folder (BackupPath), per-user key only. A missing key is
// created on reading; both are then absent.
struct SSourcePaths {
    std::optional<QString> DefaultPath;
    std::optional<QString> BackupPath;
};
SSourcePaths ReadSourcePaths();
// False when the per-user key cannot be opened for writing or a write failed.
bool WriteSourcePaths(const QString& defaultPath, const QString& backupPath);

// The folder the user saved the last copy of a recording into (CopyPath,
// per-user key); empty when none was stored or it does not read.
QString ReadCopyFolder();
// Skips the write when the per-user key cannot be opened.
void WriteCopyFolder(const QString& folder);

// Whether the last clip was exported with the overlay (ClipOverlay, 1 or 0,
// per-user key); false when not stored. The write is skipped when the key
// cannot be opened.
bool ReadClipOverlay();
void WriteClipOverlay(bool overlay);
// Where the user left off (per-user key): the recording open when the
// window closed (LastRecording, empty when none was), the time of its frame
// on screen (LastPosition, in milliseconds) and the layout of a camera's
// pictures (ChannelLayout: 0 inset, 1 side by side, 2 main picture only).
struct SResumePoint {
    QString recording;
    qint32 positionMs = 0;
    qint32 channelLayout = 0;
};
// Nothing stored reads as an empty recording, 0 and 0.
SResumePoint ReadResumePoint();
// Creates the per-user key when it is missing; skips the write when it
// cannot be made.
void WriteResumePoint(const SResumePoint& point);

// The play mode's wrap-around flag; kDefaultCycleMode when not stored.
qint32 ReadCycleMode();
// Skips a scope whose key does not exist or cannot be written.
void WriteCycleMode(qint32 mode);

// How the files of a camera's channels are found together (ChannelPatterns,
// see CChannelPatterns for the text); the defaults when not stored.
QString ReadChannelPatterns();

// What makes an event of a drive (BrakeThreshold, TurnThreshold and
// ImpactThreshold in thousandths of g, StopSeconds, SpeedLimit in km/h with
// 0 for none, EventKinds one bit per kind in EEventKind order) and how much
// of the drive an event's clip takes around it (EventLead, EventTail in
// seconds). A value that does not read, or lies outside what makes sense,
// leaves its default.
struct SEventSettings {
    SEventThresholds thresholds;
    qint32 EventLead = 10;
    qint32 EventTail = 10;

    bool operator==(const SEventSettings&) const = default;
};
SEventSettings ReadEventSettings();
// Per-user first, then machine-wide where it can be; false when the user's
// own store could not take them.
bool WriteEventSettings(const SEventSettings& settings);

// The playback panel's volume. Here the machine-wide value wins: it is read
// first and the per-user one only when it is missing; kDefaultVolume when both are.
qint32 ReadVolume();
// Skips a scope whose key does not exist or cannot be written.
void WriteVolume(qint32 volume);

// Where the online services are and the installation's keys for them. Empty
// when not set: the services' public hosts then apply and, without a key,
// nothing is asked of the geocoder and the map page loads without one.
// Keys are secrets: never log or show them.
struct SServiceSettings {
    QString GeocoderHost; // scheme://host[:port] of the geocoding service
    QString GeocoderKey;  // its access key ("ak")
    QString ScriptHost;   // scheme://host that serves jQuery to the map page
    QString MapsHost;     // scheme://host of the maps script
    QString MapsKey;      // key appended to the maps script address
    QString MapProvider;  // "google" (the maps service's page) or "osm" (the open page)
    QString TileHost;     // scheme://host[:port] of the open page's raster tiles
};
SServiceSettings ReadServiceSettings();

// UpdateFrequency of section Setting in zelmor.ini in programFolder (the
// program's folder; a parameter so tests can use their own): the map page's
// polling period in milliseconds. Like the platform's ini reader it takes the
// leading whole number of the text (0 when there is none) and keeps its low
// 16 bits; kDefaultUpdateFrequency without the file or the key. Section and key
// names match in any case. The program never writes this file.
quint16 ReadUpdateFrequency(const QString& programFolder);

// The drive library: where kept recordings go (LibraryPath), where their
// catalog is (LibraryDatabase: empty for the SQLite file in the user's data
// folder, else see catalog_connection.h; LibraryPassword for a server that
// asks for one and has no password file) and what a card put in brings up
// (KeepOnInsert: "ask", "always" or "never"). Restoring the defaults leaves
// them: a fleet's shared library must not vanish with a click.
enum class EKeepOnInsert : qint32 { Ask = 0, Always = 1, Never = 2 };
struct SLibrarySettings {
    QString LibraryPath;
    QString LibraryDatabase;
    QString LibraryPassword; // a secret: never log or show it
    EKeepOnInsert KeepOnInsert = EKeepOnInsert::Ask;
};
// The Wendax folder in the user's Videos folder (home when there is none).
QString DefaultLibraryPath();
SLibrarySettings ReadLibrarySettings();
// False when the per-user store cannot take it.
bool WriteKeepOnInsert(EKeepOnInsert choice);

} // namespace wendax
