#pragma once
// CXRKFileSelView: the play list pane (top left). The user picks where the
// recordings come from (a card's REC or EmgRec folder, or a folder chosen
// with Open or dropped on the window), the view scans it behind the progress
// dialog and lists the drives; choosing a row opens that recording through
// the hub, or shows that snapshot. It also answers the frame's requests for
// the next or previous recording, a copy of the open one and a new look at
// the sources after a card came or went.
//
// The catalog belongs to the scanner and changes only while the scan runner
// works on it, behind the modal progress dialog (file_sel_scan.cpp); the
// list is emptied before and refilled after, and every request that would
// read the catalog meanwhile waits for the end of the run or is ignored.
// Saving a copy, drops, the rows' tooltips, the drive's events under the list,
// the drive library (a source with its search bar; keeping) and recordings
// gone since the scan have files of their own (file_sel_save.cpp,
// file_sel_drop.cpp, file_sel_tooltips.cpp, file_sel_events.cpp,
// file_sel_library.cpp, file_sel_gone.cpp).

#include "core/files/safe_file.h"
#include "core/library/library_catalog.h"
#include "core/scan/card_scanner.h"
#include "core/scan/disk_list.h"
#include "core/scan/scan_runner.h"
#include "ui/frame/pane_interfaces.h"

#include <QSet>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QMimeData;
class QThread;

namespace wendax {

Q_DECLARE_LOGGING_CATEGORY(lcFiles) // "wendax.ui.files": what the play list scans, lists and opens

class CDiskComboBox;
class CEventList;
class CGdipButton;
class CLibraryKeepNotice;
class CLibraryKeepRunner;
class CLibrarySearchBar;
class CListBoxCH;
class CProgressDlg;
struct SKeepReport;

class CXRKFileSelView : public QWidget, public IFileSelPane {
    Q_OBJECT
public:
    // Control ids of the pane's children.
    enum : int { kIdList = 1001, kIdSelector = 1002, kIdPlayMode = 1003, kIdOpen = 2000 };

    // `startFolder`: a folder named on the command line, scanned first as
    // the user's folder whatever the settings hold (they may not have been
    // able to store it).
    explicit CXRKFileSelView(QWidget* parent = nullptr, QString startFolder = {});
    ~CXRKFileSelView() override;

    bool SelectRelative(int step) override;
    void PlaySelected() override;
    void ReselectOpenedVideo() override;
    void SaveSelectedAs() override;
    void RefreshSources() override;
    void RepaintRecordingList() override;
    SPaneNotice ListNotice() const override { return m_notice; }
    QString DriveTitle(const SXRKVideoExtItem& video) const override;
    void ShowDriveEvents(const SXRKSegmentExtItem* segment, int current = -1) override;
    void PlayVideo(SXRKVideoExtItem* video) override;
    void RefindEvents() override;
    // Keeps the chosen recording, its drive or every emergency recording of
    // the source in the drive library, behind a progress dialog
    // (file_sel_library.cpp).
    void KeepRecordings(int choice) override;
    void SearchInArea(const SGeoBox* area) override;
    // The folder scanned last.
    QString GetSourcePath() const { return m_scanner.GetRootPath(); }

    // The Open button's work once a folder is chosen (also a dropped folder).
    void OpenFolder(const QString& folder);
    void OpenPath(const QString& path) override;
    void ChooseFolder() override { OnOpenButton(); }
    bool SelectFirst() override;

    // Where the user chooses: replaceable so tests can answer for the user.
    using FolderPicker = std::function<QString(QWidget* owner, const QString& start)>;
    using SavePicker = std::function<QString(QWidget* owner, const QString& initialPath, const QString& extension)>;
    // A yes-or-no question; true for yes.
    using QuestionSink = std::function<bool(QWidget* owner, const QString& text)>;
    // A short text for the window's status bar (a tooltip for details, may be
    // empty); by default the frame is told and asks for ListNotice.
    using StatusSink = std::function<void(QWidget* owner, const QString& text, const QString& details)>;
    void SetFolderPicker(FolderPicker picker) { m_pickFolder = std::move(picker); }
    void SetSavePicker(SavePicker picker) { m_pickSavePath = std::move(picker); }
    void SetQuestionSink(QuestionSink sink) { m_askUser = std::move(sink); }
    void SetStatusSink(StatusSink sink) { m_showStatus = std::move(sink); }

    CListBoxCH* List() const { return m_list; }
    CEventList* Events() const { return m_events; }
    CDiskComboBox* Selector() const { return m_selector; }
    CGdipButton* OpenButton() const { return m_openButton; }
    CGdipButton* PlayModeButton() const { return m_playModeButton; }
    CProgressDlg* ProgressDialog() const { return m_progress.get(); }
    CXRKFileDetect& Scanner() { return m_scanner; }
    CXRKDiskList& Sources() { return m_sources; }
    const QString& UserFolder() const { return m_strUserFolder; }
    int CycleMode() const { return m_nCycleMode; }
    // The last card-present value the view told the frame.
    bool CardPresent() const { return m_bCardPresent; }
    // A run of the scan runner is under way, or a copy is being saved: the
    // catalog is not ours to change.
    bool IsBusy() const { return m_runner.IsRunning() || m_bSavingCopy || IsKeeping(); }
    // A keep into the library is under way (it reads the catalog's records).
    bool IsKeeping() const;

    // The drive library as a source: its search bar, shown while it is
    // chosen, and the notice of what a card holds that is not kept yet.
    CLibrarySearchBar* SearchBar() const { return m_searchBar; }
    CLibraryKeepNotice* KeepNotice() const { return m_keepNotice; }
    // Lists what the search bar asks of the library (the library source).
    void SearchLibrary();
    // Shows what the last search found on the map (UM_SHOW_KEPT_DRIVES),
    // its positions read beside the window.
    void ShowFoundOnMap();
    void PlayRecordingFile(const QString& path) override;
    // Where keeping would question the user; replaceable for tests.
    void SetKeepProgressShown(bool shown) { m_bShowKeepProgress = shown; }

signals:
    // A full scan ended and the list was refilled (tests, benchmarks).
    void recordingListFilled(int videos);
    // A keep into the library ended (tests).
    void keepFinished(int kept, int alreadyKept, int failed);
    void cardPresentPosted(bool present);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The recording of the selected row: a video's own, a snapshot's video,
    // and with `drivesFirst` a drive heading's first recording; null otherwise.
    const SXRKVideoExtItem* selectedVideo(bool drivesFirst) const;
    // The library's part (file_sel_library.cpp).
    void CreateLibraryWidgets();
    void AddLibrarySource();
    // Before a scan: when the library is the source, what the search bar
    // asks of it becomes the scanner's selection; the bar shows only then.
    void PrepareLibraryScan();
    // The search bar and the notice above the list; `top` is where the list begins.
    // After a scan of a card: what it holds that is not kept yet, offered.
    void OfferKeeping();
    // A card's sources are its REC and EmgRec folders; what keeping asks
    // of a card (its emergency recordings, wherever the camera puts them)
    // comes from a scan of the whole card on a thread of its own, whose
    // records the keep then reads. `alsoOnThread` runs on that thread after
    // the scan, `then` on this thread after both.
    QString CardOfSource() const;
    void ScanWholeCard(const QString& card, std::function<void()> then, std::function<void()> alsoOnThread = {});
    void StartKeeping(std::vector<const SXRKVideoExtItem*> recordings, const QString& cardRoot = {});
    void OnKeepFinished(const SKeepReport& report);
    bool ContextMenuOfList(QEvent* event);
    void LoadPaths();
    void SavePaths();
    void LoadCycleMode();
    void SaveCycleMode();
    void BuildSources();
    void FillSourceSelector();
    // A full scan of the scanner's path behind the progress dialog; `then`
    // runs once the scan has ended (also after a cancel), the notice told.
    void ScanWithProgress(std::function<void()> then);
    // Names the files the last scan left out in the status bar (or clears it).
    void TellLeftOutFiles();
    // A chosen recording whose file is gone (or is no longer a regular file):
    // its rows and those of every other listed recording gone alike are
    // removed together and said in one message (`why` for the chosen one).
    // When the scanned source itself is gone, the sources are looked at
    // again, as after a card was pulled out.
    void ForgetVanishedVideos(SXRKVideoExtItem* chosen, const SError& why);
    void FillRecordingList();
    void OnInitialScan();
    void OnWindowExposed();
    void OnSourceChanged(int index);
    void OnOpenButton();
    void OnPlayModeButton();
    void OnCardPresent(bool present);
    void PlayAfterRefill();
    // A row chosen by the user: played, except the row of the recording that
    // plays short of its end, which goes on where it is.
    void OnRowChosen();

    // Starts a run of the scan runner (`start` asks it for one) behind the
    // modal progress dialog; `then` runs when the run has ended and the
    // catalog is ours again (OnRunFinished). A cancel closes the dialog at
    // once; the run ends after the file in hand.
    void RunBehindProgress(const std::function<bool()>& start, std::function<void()> then);
    void OnRunFinished();
    // The dialog shows what the runner reports; the pane hears of its end.
    void ConnectRunner();
    // The progress dialog closed while the run goes on: the user cancelled.
    void OnProgressClosed();
    // The window's close while a run is under way: the run is cancelled and
    // the close comes back when it has ended.
    bool HoldCloseWhileBusy(QEvent* event);
    // A drag over the window, or a drop on it: the play list's.
    bool OnWindowDrag(QEvent* event);
    // The frame stops playing and forgets the open recording: the catalog is
    // about to change.
    void ReleaseCatalog();
    void updatePlayModeImage();
    // The list and, while a drive is open, its events under it.
    void layoutLists();
    QString toolTipFor(const SXRKFileExtItem& entry) const;
    static QString droppedFolder(const QMimeData* mime);
    // The save dialog, asking for the copy's path.
    static QString ChooseSavePath(QWidget* owner, const QString& initialPath, const QString& extension);

    CListBoxCH* m_list = nullptr;
    CEventList* m_events = nullptr; // the open drive's events, under the list
    CDiskComboBox* m_selector = nullptr;
    CXRKFileDetect m_scanner;
    CScanRunner m_runner; // after the scanner: it goes first, waiting for its worker
    std::function<void()> m_afterRun;
    CXRKDiskList m_sources;
    QString m_strUserFolder;
    QString m_startFolder;
    CGdipButton* m_openButton = nullptr;
    CGdipButton* m_playModeButton = nullptr;
    int m_nCycleMode = 1;
    std::unique_ptr<CProgressDlg> m_progress;

    int m_nSourceIndex = -1;
    bool m_bCardPresent = false;
    bool m_bRefreshPending = false;
    bool m_bSavingCopy = false; // SaveSelectedAs's dialogs are open
    bool m_bListed = false;          // a scan has filled the list
    QString m_strPendingRecording;   // to play once the list is filled
    qint64 m_nStartMs = 0;           // where the next recording played starts (resuming)
    QString m_strPendingOpen;        // handed over during a scan: opened after it
    void playRecordingFile(const QString& path);
    // After the first scan: the recording open when the window last closed,
    // from where it was, unless the command line named a folder or a file.
    void resumeWhereLeftOff();
    bool m_bCloseRequested = false;
    bool m_bWindowHooked = false;
    bool m_bWaitingForExpose = false;
    bool m_bInitialScanDone = false;
    static constexpr int kExposeWaitMs = 1000;
    FolderPicker m_pickFolder;
    SavePicker m_pickSavePath;
    QuestionSink m_askUser;
    StatusSink m_showStatus;
    SPaneNotice m_notice;
    CLibrarySearchBar* m_searchBar = nullptr;
    CLibraryKeepNotice* m_keepNotice = nullptr;
    std::unique_ptr<CLibraryKeepRunner> m_keepRunner;
    std::vector<const SXRKVideoExtItem*> m_noticeRecordings; // of m_cardScan
    std::unique_ptr<CXRKFileDetect> m_cardScan;
    std::unique_ptr<QThread> m_cardScanThread;
    QSet<QString> m_offeredCards; // a card's notice comes once a run
    bool m_bShowKeepProgress = true;
    bool m_bAreaWanted = false;         // the map was asked for its area
    std::optional<SGeoBox> m_mapArea;   // what it answered, for the search
    std::vector<SKeptRecording> m_libraryFound; // what the last search found
    std::unique_ptr<QThread> m_mapThread;       // reads their positions
};

} // namespace wendax
