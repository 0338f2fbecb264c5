#pragma once
// The panes' private messages and the way they reach the main frame. Panes
// never call each other: a pane sends (synchronously) or posts (queued through
// the event loop) one of these numbered messages to the main window, which
// looks the addressed pane up by its layout id and calls it. Pointers to
// catalog records travel in the messages and stay owned by the catalog.

#include <QLoggingCategory>
#include <QString>
#include <cstdint>
#include <vector>

namespace wendax {

struct SError;
struct SGeoBox;
struct SKeptTrack;
struct SStoredSnapshot;
struct STrackPoints;
struct SXRKImageExtItem;
struct SXRKVideoExtItem;

Q_DECLARE_LOGGING_CATEGORY(lcFrame)  // "wendax.ui.frame": sizes, device and power events
Q_DECLARE_LOGGING_CATEGORY(lcApp)    // "wendax.ui.app": start-up, single instance, shutdown
Q_DECLARE_LOGGING_CATEGORY(lcHub)    // "wendax.ui.hub": every message the frame handles, one line each

// Message numbers count from the user message base of 1024.
inline constexpr int WM_USER = 1024;
enum UiMessage : int {
    UM_FIT_PANEL_WIDTH = WM_USER + 1000,      // 2024, posted by the panel
    UM_FIT_PANEL_HEIGHT = WM_USER + 1001,     // 2025, posted by the panel, sent by the info view
    UM_FULL_SCREEN = WM_USER + 1002,          // 2026, lParam 1 enter, 0 leave
    UM_SHOW_TRACK = WM_USER + 1003,           // 2027, pTrack
    UM_SELECT_RELATIVE = WM_USER + 1005,      // 2029, lParam the step
    UM_OPEN_RECORDING = WM_USER + 1006,       // 2030, pVideo or null; lParam where to start, in ms
    UM_STOP_PLAYBACK = WM_USER + 1007,        // 2031
    UM_PLAY_POSITION = WM_USER + 1008,        // 2032, lParam the whole second, pStatus the panel's time text and rate
    UM_SNAPSHOT_TAKEN = WM_USER + 1010,       // 2034, lParam the second, pSnapshot what came of it
    UM_SHOW_SNAPSHOT = WM_USER + 1013,        // 2037, pImage
    UM_RESELECT_OPENED = WM_USER + 1014,      // 2038
    UM_CARD_PRESENT = WM_USER + 1020,         // 2044, lParam 1 when a camera card exists
    UM_SAVE_RECORDING_AS = WM_USER + 1023,    // 2047
    UM_REGISTER_DECODERS = WM_USER + 1024,    // 2048
    UM_TITLES_READY = WM_USER + 1027,         // 2051, posted by the address worker
    UM_SAVE_RENDER_SETTINGS = WM_USER + 1028, // 2052
    UM_REOPEN_RECORDING = WM_USER + 1029,     // 2053
    UM_RESET_SETTINGS = WM_USER + 1030,       // 2054
    UM_INITIAL_SCAN = WM_USER + 1300,         // 2324, a pane's own request (and the progress dialog's close)
    UM_PLAY_FIRST = WM_USER + 1301,           // 2325, the panel's Page keys with nothing open
    UM_PLAYS_SHORT_OF_END = WM_USER + 1302,   // 2326, pVideo; answers 1 when the panel holds it open before its end
    UM_LIST_NOTICE = WM_USER + 1303,          // 2327, the play list's notice changed (IFileSelPane::ListNotice)
    UM_REPORT_ERROR = WM_USER + 1304,         // 2328, pError: a pane's error for the user (ReportError)
    UM_PLAYER_STATE = WM_USER + 1305,         // 2329, posted by the panel: what the desktop's player controls show changed
    UM_PLAY_EVENT = WM_USER + 1306,           // 2330, lParam the event's index in the open drive's events
    UM_EXPORT_EVENT = WM_USER + 1307,         // 2331, lParam the same
    UM_EVENT_SETTINGS_CHANGED = WM_USER + 1308, // 2332, the settings dialog stored new event settings
    UM_EVENTS_FOUND = WM_USER + 1309,         // 2333, the play list put the drives' new events in
    UM_OPEN_FOLDER = WM_USER + 1310,          // 2334, the panel's Ctrl+O: the play list asks for a folder
    UM_KEEP_RECORDINGS = WM_USER + 1311,      // 2335, the panel's keep keys: lParam an EKeepChoice
    UM_MAP_AREA_WANTED = WM_USER + 1312,      // 2336, the library's search asks for the map's visible area
    UM_MAP_AREA = WM_USER + 1313,             // 2337, sent by the map: pArea what it shows, null when nothing
    UM_SHOW_KEPT_DRIVES = WM_USER + 1314,     // 2338, the play list: pKeptTracks on the map
    UM_PLAY_KEPT = WM_USER + 1315,            // 2339, sent by the map: pPath the kept recording, lParam the second
};

// What a second instance tells the first.
inline constexpr char kSingleInstanceMessage[] = "SingleInstanceOfMyApplication";

// What the playback panel shows of the recording it plays, told with each
// position: the status bar shows the same.
struct SPlayStatus {
    QString timeText; // "00:03 / 01:05"
    float rate = 1.0f;
};

// One message with its typed parameters; a message uses only the fields its
// number names above.
struct SHubMessage {
    int nMessage = 0;
    std::int64_t lParam = 0;
    SXRKVideoExtItem* pVideo = nullptr;   // not owned
    SXRKImageExtItem* pImage = nullptr;   // not owned
    const STrackPoints* pTrack = nullptr; // not owned, valid during the send only
    const SPlayStatus* pStatus = nullptr; // not owned, valid during the send only
    const SStoredSnapshot* pSnapshot = nullptr; // not owned, valid during the send only
    const SError* pError = nullptr;             // not owned, valid during the send only
    const SGeoBox* pArea = nullptr;             // not owned, valid during the send only
    const std::vector<SKeptTrack>* pKeptTracks = nullptr; // not owned, valid during the send only
    const QString* pPath = nullptr;             // not owned, valid during the send only
};

// The receiver of the messages: the main frame.
class IMessageHub {
public:
    virtual ~IMessageHub() = default;
    virtual std::int64_t HandleHubMessage(const SHubMessage& message) = 0;
    // Queues the message for the receiver's thread. Must be safe to call from
    // any thread while the receiver exists.
    virtual void QueueHubMessage(const SHubMessage& message) = 0;
};

// The process-wide main window, as the panes reach it. Set by the main frame
// when it is created and cleared when it goes away.
void SetMainWindowHub(IMessageHub* hub);
IMessageHub* GetMainWindowHub(); // UI thread only

// Synchronous: the main frame handles the message before this returns; 0 when
// there is no main window. UI thread only.
std::int64_t SendToMainFrame(const SHubMessage& message);
// Queued: handled later on the UI thread. Safe from any thread; a message
// posted while no main window exists is dropped (false).
bool PostToMainFrame(const SHubMessage& message);

// Catalog lifetime during a scan. The main frame keeps the video being
// played, and the info view its current container, as raw pointers into the
// catalog, and the panel's timer keeps ticking (UM_PLAY_POSITION) while the
// progress dialog's event loop runs. So, as a rule of the hub: before a scan
// replaces the catalog (ScanAll) or a rescan rewrites an entry (RescanVideo),
// the pane that starts it calls ReleaseCatalogBeforeScan() on the UI thread.
// It sends UM_STOP_PLAYBACK (the panel resets: engine closed, timer stopped)
// and then UM_OPEN_RECORDING with no video (the frame forgets its video and
// tells the info view to drop its container), so no pane holds a pointer into
// a catalog being freed. After the scan, the pane opens what it selects with
// UM_OPEN_RECORDING as usual.
void ReleaseCatalogBeforeScan();

// Typed helpers for the common shapes.
inline std::int64_t SendToMainFrame(int number, std::int64_t lParam = 0)
{
    return SendToMainFrame(SHubMessage{number, lParam, nullptr, nullptr, nullptr});
}
inline bool PostToMainFrame(int number, std::int64_t lParam = 0)
{
    return PostToMainFrame(SHubMessage{number, lParam, nullptr, nullptr, nullptr});
}

} // namespace wendax
