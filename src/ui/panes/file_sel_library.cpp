// The play list's part of the drive library: the library as a source (its
// search bar and the scan of what a search found), keeping recordings of
// the source (keys, the list's menu, the notice on a card put in) on the
// keep runner's thread behind a progress dialog.
#include "ui/panes/file_sel_view.h"

#include "core/files/file_name.h"
#include "core/library/kept_drives_page.h"
#include "core/library/library_keep_runner.h"
#include "core/library/library_selection.h"
#include "core/settings_store.h"
#include "ui/frame/error_report.h"
#include "ui/frame/hub_messages.h"
#include "ui/panes/disk_combo_box.h"
#include "ui/panes/library_keep_notice.h"
#include "ui/panes/library_search_bar.h"
#include "ui/panes/recordings_list.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QProgressDialog>
#include <QThread>
#include <memory>
#include <optional>

namespace wendax {

namespace {

// Read from the settings on each call, so a changed path counts at once. Cleaned because
// PrepareLibraryScan compares it with the scanner's cleaned root.
QString libraryFolder() { return QDir::cleanPath(ReadLibrarySettings().LibraryPath); }

SCatalogConnection libraryConnection()
{
    const SLibrarySettings settings = ReadLibrarySettings();
    return ParseCatalogConnection(settings.LibraryDatabase, settings.LibraryPassword);
}

} // namespace

void CXRKFileSelView::CreateLibraryWidgets()
{
    m_searchBar = new CLibrarySearchBar(this);
    m_searchBar->hide();
    connect(m_searchBar, &CLibrarySearchBar::searchRequested, this, &CXRKFileSelView::SearchLibrary);
    connect(m_searchBar, &CLibrarySearchBar::mapRequested, this, &CXRKFileSelView::ShowFoundOnMap);
    connect(m_searchBar, &CLibrarySearchBar::statusText, this, [this](const QString& text) { m_showStatus(this, text, QString()); });
    m_keepNotice = new CLibraryKeepNotice(this);
    m_keepNotice->hide();
    // The noticed recordings come from the card scan, not from the list's scanner, so that scan's
    // root goes with them.
    connect(m_keepNotice, &CLibraryKeepNotice::keepRequested, this,
            [this] { StartKeeping(m_noticeRecordings, m_cardScan ? m_cardScan->GetRootPath() : QString()); });
    connect(m_keepNotice, &CLibraryKeepNotice::dismissed, this, [this] {
        m_keepNotice->hide();
        m_noticeRecordings.clear();
        layoutLists();
    });
    m_keepRunner = std::make_unique<CLibraryKeepRunner>();
    connect(m_keepRunner.get(), &CLibraryKeepRunner::finished, this, &CXRKFileSelView::OnKeepFinished);
    // Lets this view see the events of the list's viewport; m_list must exist before this method
    // runs.
    m_list->viewport()->installEventFilter(this);
}

// The runner is null until CreateLibraryWidgets has made it.
bool CXRKFileSelView::IsKeeping() const { return m_keepRunner && m_keepRunner->IsRunning(); }

QString CXRKFileSelView::CardOfSource() const
{
    const SXRKDiskItem* disk = m_selector->SelectedDisk();
    if (!disk || (disk->nType != kDiskCardRec && disk->nType != kDiskCardEmergency))
        return {};
    // The source is a folder on the card and its parent is taken as the card: "/media/card/rec"
    // gives "/media/card".
    return QFileInfo(disk->szPath.str()).path();
}

// Scans a card into m_cardScan on a thread of its own, apart from the list's scanner.
// `alsoOnThread` runs on that thread right after the scan; `then` runs on the view's thread once
// the thread has finished. Only one such scan runs at a time: a call made meanwhile is dropped,
// and its `then` is not called.
void CXRKFileSelView::ScanWholeCard(const QString& card, std::function<void()> then, std::function<void()> alsoOnThread)
{
    if (m_cardScanThread && m_cardScanThread->isRunning())
        return;
    // The old thread object is replaced below, so it must have ended completely first.
    if (m_cardScanThread)
        m_cardScanThread->wait();
    // These pointers lead into the previous card scan, which the next line destroys.
    m_noticeRecordings.clear();
    m_cardScan = std::make_unique<CXRKFileDetect>();
    m_cardScan->AddDefaultExts();
    m_cardScan->SetRootPath(card);
    m_cardScan->SetSnapshotFolder(RenderSettings().SnapShotPath);
    m_cardScan->SetChannelPatterns(CChannelPatterns::FromText(ReadChannelPatterns()));
    m_cardScan->SetMakeThumbnails(false);
    CXRKFileDetect* scanner = m_cardScan.get();
    m_cardScanThread.reset(QThread::create([scanner, alsoOnThread = std::move(alsoOnThread)] {
        scanner->ScanAll();
        if (alsoOnThread)
            alsoOnThread();
    }));
    // Connected before the start so that a quick finish is not missed. The queued connection to
    // this view brings `then` back to its thread.
    connect(m_cardScanThread.get(), &QThread::finished, this, std::move(then), Qt::QueuedConnection);
    m_cardScanThread->start();
}

void CXRKFileSelView::AddLibrarySource()
{
    // Offered once something was kept: before, there is nothing to find.
    const QString folder = libraryFolder();
    if (QFileInfo(folder).isDir())
        m_sources.AddDisk(kDiskLibrary, folder);
}

void CXRKFileSelView::PrepareLibraryScan()
{
    const QString library = libraryFolder();
    // The library is the source when the scanner's root is its folder and that folder exists.
    const bool chosen = QDir::cleanPath(m_scanner.GetRootPath()) == library && QFileInfo(library).isDir();
    // Equal means the bar is in the wrong state: hidden although the library is chosen, or shown
    // although it is not. Otherwise the layout is left alone.
    if (m_searchBar->isHidden() == chosen) {
        m_searchBar->setVisible(chosen);
        layoutLists();
    }
    // Cleared before the early return, so that results of an earlier search do not outlive a
    // change of source.
    m_libraryFound.clear();
    if (!chosen)
        return;
    CLibraryCatalog catalog;
    std::vector<SKeptRecording> found;
    if (catalog.Open(libraryConnection())) {
        QString unread;
        // What the bar could not read comes back in `unread` and is shown in the status; the
        // search still runs with the rest of the query.
        SLibraryQuery query = m_searchBar->Query(&unread);
        if (m_searchBar->UsesMapArea() && m_mapArea)
            query.area = m_mapArea;
        if (!unread.isEmpty())
            m_showStatus(this, unread, QString());
        found = catalog.Find(query);
        m_searchBar->SetEventKinds(catalog.EventKinds());
    } else {
        ReportError(SError::Because(catalog.LastError()).In(EErrorArea::Library, {}));
    }
    // When the catalog did not open, `found` is empty and the selection is still set from it,
    // replacing that of the search before.
    const SLibrarySelection selection = LibrarySelection(catalog, library, found);
    qCDebug(lcFiles) << "library search" << m_searchBar->Query().from.value_or(QDate()) << m_searchBar->Query().to.value_or(QDate()) << ":" << found.size() << "recordings in" << selection.folders.size() << "days";
    m_scanner.SetSelection(library, selection.folders, selection.files);
    // Moved only now, as the selection and the log line above still read it. ShowFoundOnMap takes
    // its recordings from here.
    m_libraryFound = std::move(found);
}

// Reads the tracks of the found recordings on a thread and sends them to the frame when it has
// finished. A request made while one is running is dropped.
void CXRKFileSelView::ShowFoundOnMap()
{
    if (m_mapThread && m_mapThread->isRunning())
        return;
    if (m_mapThread)
        m_mapThread->wait();
    struct SRead {
        std::vector<SKeptTrack> tracks;
        QString error;
    };
    // Shared by the thread, which fills it, and the finished handler, which reads it only after
    // the thread has ended; so it needs no lock.
    auto read = std::make_shared<SRead>();
    // The results, connection and folder are copied in here, on the view's thread, so the worker
    // touches no member that a new search may change.
    m_mapThread.reset(QThread::create([read, found = m_libraryFound, connection = libraryConnection(), folder = libraryFolder()] {
        CLibraryCatalog catalog;
        if (!catalog.Open(connection)) {
            read->error = catalog.LastError();
            return;
        }
        read->tracks = KeptTracks(catalog, folder, found);
    }));
    connect(m_mapThread.get(), &QThread::finished, this, [this, read] {
        if (!read->error.isEmpty()) {
            ReportError(SError::Because(read->error).In(EErrorArea::Library, {}));
            return;
        }
        if (read->tracks.empty()) {
            m_showStatus(this, tr("No recording found has a position to show on the map"), QString());
            return;
        }
        SHubMessage m;
        m.nMessage = UM_SHOW_KEPT_DRIVES;
        // A bare pointer into `read`, which lives no longer than the thread's lambda and this
        // handler do.
        m.pKeptTracks = &read->tracks;
        SendToMainFrame(m);
    }, Qt::QueuedConnection);
    m_mapThread->start();
}

void CXRKFileSelView::PlayRecordingFile(const QString& path)
{
    if (!IsBusy())
        playRecordingFile(QDir::cleanPath(path));
}

// With the map area in use a search takes two passes. The first sets m_bAreaWanted, asks the frame
// for the area and returns; SearchInArea then stores the answer and calls this again, and with the
// flag still set the scan goes ahead.
void CXRKFileSelView::SearchLibrary()
{
    if (IsBusy())
        return;
    if (m_searchBar->UsesMapArea() && !m_bAreaWanted) {
        // The map answers through the frame (SearchInArea), once its page has.
        m_bAreaWanted = true;
        SendToMainFrame(UM_MAP_AREA_WANTED);
        return;
    }
    // An area from an earlier search must not stay behind once the bar no longer uses it.
    if (!m_searchBar->UsesMapArea())
        m_mapArea.reset();
    ScanWithProgress([this] {
        FillRecordingList();
        PlayAfterRefill();
    });
}

void CXRKFileSelView::SearchInArea(const SGeoBox* area)
{
    // An area that no search is waiting for is ignored.
    if (!m_bAreaWanted)
        return;
    if (area)
        m_mapArea = *area;
    else
        m_mapArea.reset();
    if (!area)
        m_showStatus(this, tr("The map shows no area: searched everywhere"), QString());
    // The flag is cleared only after this call: cleared before it, SearchLibrary would ask the map
    // again instead of searching.
    SearchLibrary();
    m_bAreaWanted = false;
}

void CXRKFileSelView::KeepRecordings(int choice)
{
    if (IsBusy())
        return;
    // While the library's own selection is the source there is nothing to keep, so only the status
    // says so.
    if (m_scanner.SelectionApplies()) {
        m_showStatus(this, tr("These recordings are in the library already"), QString());
        return;
    }
    std::vector<const SXRKVideoExtItem*> recordings;
    const SXRKVideoExtItem* video = selectedVideo(true);
    switch (EKeepChoice(choice)) {
    case kKeepRecording:
        if (video)
            recordings.push_back(video);
        break;
    case kKeepDrive:
        // A recording that belongs to no drive is kept alone.
        if (video && video->pSegment)
            recordings = DriveRecordings(*video->pSegment);
        else if (video)
            recordings.push_back(video);
        break;
    case kKeepEmergency:
        // On a card the list shows one folder only, so the whole card is scanned first and keeping
        // starts in the callback, after this method has returned. For other sources the list's
        // scanner already holds the recordings.
        if (const QString card = CardOfSource(); !card.isEmpty()) {
            ScanWholeCard(card, [this, card] {
                std::vector<const SXRKVideoExtItem*> emergency = EmergencyRecordings(*m_cardScan);
                if (emergency.empty())
                    m_showStatus(this, tr("No emergency recordings to keep"), QString());
                StartKeeping(std::move(emergency), card);
            });
            return;
        }
        recordings = EmergencyRecordings(m_scanner);
        break;
    }
    if (recordings.empty()) {
        m_showStatus(this, choice == kKeepEmergency ? tr("No emergency recordings to keep") : tr("Choose a recording to keep"),
                     QString());
        return;
    }
    StartKeeping(std::move(recordings));
}

// Starts the keep runner on the recordings; an empty `cardRoot` stands for the root of the list's
// scanner. Does nothing, without a message, when the list is empty or when a scan, a saved copy or
// another keep is under way.
void CXRKFileSelView::StartKeeping(std::vector<const SXRKVideoExtItem*> recordings, const QString& cardRoot)
{
    if (recordings.empty() || m_runner.IsRunning() || m_bSavingCopy || m_keepRunner->IsRunning())
        return;
    m_keepNotice->hide();
    layoutLists();
    const QString folder = libraryFolder();
    if (!m_keepRunner->Start(std::move(recordings), cardRoot.isEmpty() ? m_scanner.GetRootPath() : cardRoot, folder,
                             libraryConnection(), DriveEventFinder(ReadEventSettings().thresholds)))
        return;
    // Without the dialog the keep still runs, and OnKeepFinished reports it.
    if (!m_bShowKeepProgress)
        return;
    auto* dialog = new QProgressDialog(tr("Keeping recordings in the library"), tr("Cancel"), 0, 1000, this);
    dialog->setObjectName(QStringLiteral("keepProgress"));
    dialog->setWindowTitle(tr("Keeping"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMinimumDuration(0);
    // Reaching 1000 must neither close nor reset the dialog: the runner's finished signal closes
    // it, and closing deletes it.
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QProgressDialog::canceled, m_keepRunner.get(), &CLibraryKeepRunner::Cancel);
    // With the dialog as context, the connection ends when the dialog is deleted, so late progress
    // does not reach a dead pointer.
    connect(m_keepRunner.get(), &CLibraryKeepRunner::progress, dialog, [dialog](const SKeepProgress& p) {
        const QLocale locale;
        if (!p.recording.isEmpty()) {
            const QString name = DisplayFileName(p.recording), left = locale.formattedDataSize(p.bytesLeft);
            dialog->setLabelText(p.recordingsLeft == 1 ? tr("Keeping %1\nthe last recording, %2 left").arg(name, left)
                                                       : tr("Keeping %1\n%2 recordings to go, %3 left").arg(name).arg(p.recordingsLeft).arg(left));
        }
        // Thousandths done, multiplied before dividing to keep the integer fraction: 1 GB left of
        // 4 GB gives 1000 - 250 = 750. A total of 0 would divide by zero.
        if (p.bytesTotal > 0)
            dialog->setValue(int(1000 - p.bytesLeft * 1000 / p.bytesTotal));
    });
    connect(m_keepRunner.get(), &CLibraryKeepRunner::finished, dialog, &QWidget::close);
    dialog->show();
}

void CXRKFileSelView::OnKeepFinished(const SKeepReport& report)
{
    // Told from the keep's last moment: its thread is ending now.
    m_keepRunner->Wait();
    // The singular texts hold no %1, so only the plural ones get the number. 3 kept and 1 there
    // already reads "3 recordings kept in the library, 1 there already".
    const auto count = [](int n, const QString& one, const QString& many) { return n == 1 ? one : many.arg(n); };
    QStringList parts;
    parts << (report.cancelled ? tr("Keeping cancelled: %1")
                                     .arg(count(report.kept, tr("1 recording kept"), tr("%1 recordings kept")))
                               : count(report.kept, tr("1 recording kept in the library"), tr("%1 recordings kept in the library")));
    if (report.alreadyKept > 0)
        parts << count(report.alreadyKept, tr("1 there already"), tr("%1 there already"));
    if (report.failed > 0)
        parts << count(report.failed, tr("1 not kept"), tr("%1 not kept"));
    const QString text = parts.join(QStringLiteral(", "));
    m_showStatus(this, text, report.errors.join(u'\n'));
    if (report.failed > 0 && !report.errors.isEmpty())
        ReportError(SError::Because(tr("Some recordings could not be kept:\n%1").arg(report.errors.join(u'\n')))
                        .In(EErrorArea::Library, {}));
    emit keepFinished(report.kept, report.alreadyKept, report.failed);
    // The first keep makes the library a source; a card that came or went
    // meanwhile is looked at now.
    if (m_bRefreshPending || (!m_sources.FindDiskByPath(libraryFolder()) && QFileInfo(libraryFolder()).isDir())) {
        // Cleared before the refresh, so that a request made during it is not wiped out.
        m_bRefreshPending = false;
        RefreshSources();
    }
}

void CXRKFileSelView::OfferKeeping()
{
    const QString card = QDir::cleanPath(CardOfSource());
    // A source path without a folder part has "." as its parent, which names no card.
    if (card.isEmpty() || card == u"." || m_offeredCards.contains(card) || IsKeeping()
        || (m_cardScanThread && m_cardScanThread->isRunning()))
        return;
    // Noted before the setting is read and before anything is found, so a card in this set is not
    // scanned again even if no notice came of it.
    m_offeredCards.insert(card);
    if (ReadLibrarySettings().KeepOnInsert == EKeepOnInsert::Never)
        return;
    // What the card holds that is not kept is found beside the window: the
    // events need every recording's telemetry read, the catalog may be a
    // server's.
    auto missing = std::make_shared<std::optional<SNotYetKept>>();
    // Runs on the card scan's thread after the scan. Reading m_cardScan there relies on
    // ScanWholeCard refusing to replace it while that thread runs.
    const auto find = [this, missing] {
        const SLibrarySettings settings = ReadLibrarySettings();
        // Before the first keep there is no library, and no catalog to make.
        CLibraryCatalog catalog;
        // Without a library folder no catalog is opened, and NotYetKept gets null in its place.
        const bool library = QFileInfo(QDir::cleanPath(settings.LibraryPath)).isDir();
        if (library && !catalog.Open(ParseCatalogConnection(settings.LibraryDatabase, settings.LibraryPassword)))
            return;
        *missing = NotYetKept(*m_cardScan, library ? &catalog : nullptr, DriveEventFinder(ReadEventSettings().thresholds));
    };
    // The arguments run in reverse order: `find`, the last one, works on the thread first, and
    // this callback then reads its result. An unset `missing` means the catalog did not open,
    // unlike a result with no recordings, which means nothing is left to keep.
    ScanWholeCard(card, [this, card, missing] {
        if (!*missing)
            return;
        SNotYetKept& found = **missing;
        qCDebug(lcFiles) << "card" << card << "holds" << found.emergency << "emergency recordings and" << found.eventDrives
                         << "drives with an event not kept";
        if (found.recordings.empty())
            return;
        // Read again here, so a setting changed while the card was scanned already counts.
        if (ReadLibrarySettings().KeepOnInsert == EKeepOnInsert::Always) {
            StartKeeping(std::move(found.recordings), card);
            return;
        }
        // Held for the notice's keep button. The pointers lead into m_cardScan and stay valid
        // until the next card scan, which clears them first.
        m_noticeRecordings = std::move(found.recordings);
        m_keepNotice->SetCounts(found.emergency, found.eventDrives);
        m_keepNotice->show();
        layoutLists();
    }, find);
}

// Shows the keep menu for a context menu event and returns true for it; other events give false
// and are left to the caller.
bool CXRKFileSelView::ContextMenuOfList(QEvent* event)
{
    if (event->type() != QEvent::ContextMenu)
        return false;
    const auto* menuEvent = static_cast<QContextMenuEvent*>(event);
    // When keeping is not possible the entries still appear, but disabled.
    const bool canKeep = !IsBusy() && !m_scanner.SelectionApplies();
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("listMenu"));
    const SXRKFileExtItem* entry = m_list->GetSelectedEntry();
    // Qt shows the part after the tab as the shortcut; it does not make the key work. Only the
    // emergency entry can be used without a selected row.
    const struct {
        QString text;
        EKeepChoice choice;
        bool needsEntry;
    } items[] = {
        {tr("Keep the recording in the library\tK"), kKeepRecording, true},
        {tr("Keep the drive in the library\tShift+K"), kKeepDrive, true},
        {tr("Keep every emergency recording of the card\tCtrl+K"), kKeepEmergency, false},
    };
    for (const auto& item : items) {
        QAction* action = menu.addAction(item.text);
        action->setEnabled(canKeep && (!item.needsEntry || entry));
        // The choice is copied into the handler, since `item` refers to a local table.
        connect(action, &QAction::triggered, this, [this, choice = item.choice] { KeepRecordings(choice); });
    }
    menu.exec(menuEvent->globalPos());
    return true;
}

} // namespace wendax
