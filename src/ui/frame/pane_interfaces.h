#pragma once
// What the main frame asks of each pane. A pane class implements the
// interface of its place in the layout; the frame finds the pane by layout id
// and does nothing when the widget there does not implement it (a pane that
// is missing, or the plain gradient pane that holds the place until the real
// one exists).

#include "core/events/drive_events.h"
#include "core/telemetry/gps_info.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace wendax {

struct SGeoBox;
struct SKeptTrack;

enum class EChannel : std::uint8_t;
struct STrackPoints;
struct SXRKChannelItem;
struct SXRKImageExtItem;
struct SXRKSegmentExtItem;
struct SXRKVideoExtItem;

// Layout ids of the main window's splitters and panes.
enum LayoutId : int {
    kLayoutMain = 1,        // root splitter, 1 row x 2 columns
    kLayoutLeftColumn = 11, // 2 rows x 1 column
    kLayoutRightColumn = 12,
    kLayoutFileSel = 21,    // file selection view, top left
    kLayoutMap = 23,        // map view, bottom left
    kLayoutPanel = 24,      // playback panel, top right
    kLayoutInfo = 25,       // telemetry info view, bottom right
};

// A pane's short text for the window's status bar, with its details for the
// tooltip (plain text); an empty text: none.
struct SPaneNotice {
    QString text;
    QString details;
};

class IFileSelPane {
public:
    virtual ~IFileSelPane() = default;
    // True when the selection moved to another video.
    virtual bool SelectRelative(int step) = 0;
    // Selects the list's first recording; false when there is none.
    virtual bool SelectFirst() { return false; }
    virtual void PlaySelected() = 0;
    virtual void ReselectOpenedVideo() = 0;
    virtual void SaveSelectedAs() = 0;
    virtual void RefreshSources() = 0;
    // Repaints the recordings list at once (new segment titles).
    virtual void RepaintRecordingList() = 0;
    // A folder given from outside (the command line, a second start): the
    // user's folder, scanned; a recording: its folder, then that recording
    // selected and played (once the first scan has listed it).
    virtual void OpenPath(const QString& path) { (void)path; }
    // Asks the user for a folder and opens it, as the folder button does.
    virtual void ChooseFolder() {}
    // What the status bar says for the play list (files a scan left out, a
    // copy saved); the pane sends UM_LIST_NOTICE when it changes.
    virtual SPaneNotice ListNotice() const { return {}; }
    // The drive of the recording now open (null: none): its events are
    // listed, event `current` (-1: none) chosen among them.
    virtual void ShowDriveEvents(const SXRKSegmentExtItem* segment, int current = -1)
    {
        (void)segment;
        (void)current;
    }
    // Finds every drive's events again with the stored event settings,
    // behind the progress dialog; sends UM_EVENTS_FOUND when they are in.
    virtual void RefindEvents() {}
    // Selects the row of `video` and plays it, as a click on it does.
    virtual void PlayVideo(SXRKVideoExtItem* video) { (void)video; }
    // The title of the drive `video` belongs to (the street addresses of its
    // start and end), empty while it has none.
    virtual QString DriveTitle(const SXRKVideoExtItem& video) const
    {
        (void)video;
        return {};
    }
    // Keeps recordings of the source in the drive library (EKeepChoice).
    virtual void KeepRecordings(int choice) { (void)choice; }
    // The map's visible area for the library's search (UM_MAP_AREA); null
    // when the map shows none.
    virtual void SearchInArea(const SGeoBox* area) { (void)area; }
    // Selects the row of the recording at `path` and plays it, as a click
    // on it does; nothing when the list has no such row.
    virtual void PlayRecordingFile(const QString& path) { (void)path; }
};

// What the keep keys and the list's menu keep: the chosen recording, its
// drive, every emergency recording of the source.
enum EKeepChoice : int { kKeepRecording = 0, kKeepDrive = 1, kKeepEmergency = 2 };

class IMapPane {
public:
    virtual ~IMapPane() = default;
    // 0 map shown, 1 no GPS, 2 no internet.
    virtual void SetState(int state) = 0;
    virtual void ShowTrack(const STrackPoints& track) = 0;
    // Another recording (or none) is now open: a track still waiting for its
    // connection check, or for the connection to come back, is dropped.
    virtual void ForgetTrack() {}
    // Tells the frame what the map shows (UM_MAP_AREA), once it knows.
    virtual void RequestVisibleArea() {}
    // Kept recordings found in the library, each a line on one map page; a
    // click on one plays it from there (UM_PLAY_KEPT).
    virtual void ShowKeptDrives(const std::vector<SKeptTrack>& tracks) { (void)tracks; }
};

// What the desktop's player controls (MPRIS) show of the panel.
struct SPlayerState {
    enum class EStatus { Stopped, Paused, Playing };
    EStatus status = EStatus::Stopped; // Stopped: no recording open
    QString path;                      // the recording open
    double position = 0.0;             // seconds, of the frame on screen
    double length = 0.0;               // seconds
    double rate = 1.0;
    double volume = 0.0; // 0 silent to 1 full, as the volume slider (0 while muted)
    int seeks = 0;       // seeks landed so far: when it grows, the position jumped
    bool operator==(const SPlayerState&) const = default;
};

// What the desktop's player controls ask. The panel takes those about the
// open recording; the main frame the others (Next, Previous, Stop, and Play
// with nothing open).
enum class EPlayerRequest { Play, Pause, PlayPause, Stop, Next, Previous, SeekBy, SetPosition, SetRate, SetVolume };

class IPanelPane {
public:
    virtual ~IPanelPane() = default;
    // `identifier` is the recording's, for the snapshots taken of it.
    virtual void OpenRecording(const QString& path, const QString& identifier = {}) = 0;
    // The camera of the recording the next OpenRecording opens and its
    // other channels (rear, interior), played in step with it; no channels
    // for a camera with one.
    virtual void SetNextChannels(EChannel own, const std::vector<SXRKChannelItem>& channels)
    {
        (void)own;
        (void)channels;
    }
    // The telemetry of the recording the next OpenRecording opens: each
    // snapshot of it is geotagged with the fix of its frame's second. None
    // given: its snapshots carry no position.
    virtual void SetNextTelemetry(const CGPSInfo& telemetry) { (void)telemetry; }
    // The drive of the recording about to open: its recordings in order, its
    // identifier, when it started (camera clock; invalid when not known),
    // each recording's other cameras' files (none given: none) and the
    // telemetry records the catalog holds for each (null: none). A span
    // marked for export may run across its recordings.
    virtual void SetDriveRecordings(const QStringList& /*videos*/, const QString& /*driveId*/, const QDateTime& /*start*/,
                                    const std::vector<std::vector<SXRKChannelItem>>& /*cameras*/ = {},
                                    std::shared_ptr<const DriveRecords> /*records*/ = {})
    {
    }
    // The events of the drive of the recording about to open (`recording`
    // an index of SetDriveRecordings' list), with each recording's length
    // in seconds as its records count it.
    virtual void SetDriveEvents(const std::vector<SDriveEvent>& events, const std::vector<int>& recordingSeconds)
    {
        (void)events;
        (void)recordingSeconds;
    }
    // Plays `path` from `seconds` once it is open (at once when it is).
    virtual void PlayFrom(const QString& path, double seconds)
    {
        (void)path;
        (void)seconds;
    }
    // Offers the export of event `index` of those SetDriveEvents gave.
    virtual void ExportEvent(int index) { (void)index; }
    // Where the next OpenRecording starts playing (seconds; 0 the start).
    virtual void SetNextStart(double seconds) { (void)seconds; }
    // A recording is open (not merely asked for).
    virtual bool IsRecordingOpen() const { return false; }
    // A recording is open and its position is short of its end (playing or
    // paused there).
    virtual bool IsShortOfEnd() const { return false; }
    virtual void ResetPanel() = 0;
    virtual void SeekToSnapshot(SXRKImageExtItem* snapshot) = 0;
    // Engine paused, position timer stopped, play state 0.
    virtual void PausePlayback() = 0;
    // The desktop's player controls: what they show, and a request about the
    // open recording as the panel's own keys would do it (`value`: seconds
    // for SeekBy and SetPosition, the rate, the volume from 0 to 1). The
    // panel posts UM_PLAYER_STATE when what they show changed.
    virtual SPlayerState PlayerState() const { return {}; }
    virtual void PlayerRequest(EPlayerRequest request, double value)
    {
        (void)request;
        (void)value;
    }
    // (The panel's time text and rate come with each UM_PLAY_POSITION.)
};

class IInfoPane {
public:
    virtual ~IInfoPane() = default;
    // Merges the segment's track and answers with UM_SHOW_TRACK before returning.
    virtual void LoadTrack(SXRKSegmentExtItem* segment, SXRKVideoExtItem* playingVideo) = 0;
    virtual void WritePositionFile(int index) = 0;
    // True when the record of that second has a valid fix.
    virtual bool SetCurrentIndex(int second) = 0;
    // Nothing is open any more (the catalog may be about to go): forget
    // every pointer into it.
    virtual void ReleaseRecording() {}
};

// Makes the widget for each pane place, as a child of the splitter given. A
// null function (or a null answer) leaves the place to a plain gradient pane.
struct SPaneFactory {
    std::function<QWidget*(QWidget*)> fileSel;
    std::function<QWidget*(QWidget*)> map;
    std::function<QWidget*(QWidget*)> panel;
    std::function<QWidget*(QWidget*)> info;
};

// The panes the program has: each place gets its pane class once that class
// exists (file selection view, map view, playback panel, info view); until
// then the gradient pane holds it.
SPaneFactory DefaultPaneFactory();

} // namespace wendax
