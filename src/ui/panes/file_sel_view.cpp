// The play list pane itself: its controls and their places, the settings
// it keeps, the sources it offers, the list it fills and what a chosen row
// opens. Scans, saving a copy, drops, tooltips and the drive library:
// file_sel_*.cpp.
#include "ui/panes/file_sel_view.h"

#include "core/files/file_name.h"
#include "core/files/folders.h"
#include "core/files/safe_file.h"
#include "core/library/library_keep_runner.h"
#include "core/reverse_geocoder.h"
#include "core/service_settings.h"
#include "core/settings_store.h"
#include "core/telemetry/telemetry_source.h"
#include "ui/art/list_art.h"
#include "ui/dialogs/progress_dlg.h"
#include "ui/frame/error_report.h"
#include "ui/frame/hub_messages.h"
#include "ui/panes/disk_combo_box.h"
#include "ui/panes/event_list.h"
#include "ui/panes/library_keep_notice.h"
#include "ui/panes/library_search_bar.h"
#include "ui/panes/recordings_list.h"
#include "ui/widgets/gdip_button.h"
#include "ui/widgets/gradient_fill.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QWindow>
#include <algorithm>
#include <cerrno>

namespace wendax {

// Both categories start at warning level, so the debug lines below appear only when a logging rule
// turns them on. Rows have their own category because they write one line each.
Q_LOGGING_CATEGORY(lcFiles, "wendax.ui.files", QtWarningMsg)
Q_LOGGING_CATEGORY(lcFilesRows, "wendax.ui.files.rows", QtWarningMsg)

namespace {

constexpr QRgb kBackTop = qRgb(238, 238, 238);
constexpr QRgb kBackBottom = qRgb(172, 172, 172);

QString chooseFolder(QWidget* owner, const QString& start)
{
    return QFileDialog::getExistingDirectory(owner, QString(), start, QFileDialog::ShowDirsOnly);
}

// Hands the button a function instead of a finished pixmap, so the picture can be drawn again for
// whatever pixel ratio the button asks for.
CGdipButton::Picture picture(int id)
{
    return [id](qreal dpr) { return art::ListPicture(id, 36, dpr); };
}

bool askYesNo(QWidget* owner, const QString& text)
{
    return QMessageBox::question(owner, QString(), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

} // namespace

CXRKFileSelView::CXRKFileSelView(QWidget* parent, QString startFolder)
    : QWidget(parent), m_runner(m_scanner), m_startFolder(std::move(startFolder)), m_pickFolder(chooseFolder),
      m_pickSavePath(ChooseSavePath), m_askUser(askYesNo)
{
    // The notice is the frame's to show, in its status bar.
    m_showStatus = [this](QWidget*, const QString& text, const QString& details) {
        m_notice = {text, details};
        SendToMainFrame(UM_LIST_NOTICE);
    };
    setObjectName(QStringLiteral("fileSelView"));
    setAcceptDrops(true);

    // Creation order: list, Open button, play mode, play-mode button, selector.
    m_list = new CListBoxCH(this);
    m_events = new CEventList(this);
    m_events->setObjectName(QStringLiteral("events"));
    m_events->hide();
    m_list->setObjectName(QStringLiteral("recordings%1").arg(kIdList));
    m_list->SetBottomEdge(true);
    m_openButton = new CGdipButton(tr("Open"), kIdOpen, this);
    m_openButton->setObjectName(QStringLiteral("open%1").arg(kIdOpen));
    m_openButton->LoadStdImage(picture(art::kPngOpenFolder));
    m_openButton->setToolTip(tr("Open a folder of recordings"));
    LoadCycleMode();
    m_playModeButton = new CGdipButton(QStringLiteral("PlayMode"), kIdPlayMode, this);
    m_playModeButton->setObjectName(QStringLiteral("playMode%1").arg(kIdPlayMode));
    m_playModeButton->LoadStdImage(picture(art::kPngPlayModeCycle));
    m_playModeButton->LoadAltImage(picture(art::kPngPlayModeOnce));
    updatePlayModeImage();
    m_selector = new CDiskComboBox(this);
    m_selector->setObjectName(QStringLiteral("sources%1").arg(kIdSelector));
    // Tab as the pane is seen: the sources, the folder button, the list (the
    // play-mode button has no place on screen).
    m_playModeButton->setFocusPolicy(Qt::NoFocus);
    setTabOrder(m_selector, m_openButton);
    setTabOrder(m_openButton, m_list);
    CreateLibraryWidgets();

    m_progress = std::make_unique<CProgressDlg>(this);
    ConnectRunner();
    m_scanner.AddDefaultExts();
    m_scanner.SetSnapshotFolder(RenderSettings().SnapShotPath);
    m_scanner.SetMakeThumbnails(true);
    m_scanner.SetEventThresholds(ReadEventSettings().thresholds);
    CBaiduApiConvertWrapper::Instance().SetConfig(ReadGeocoderConfig());
    m_scanner.SetAbandonableGeocoder([](std::int32_t lon, std::int32_t lat, SAddressInfo* out, const std::atomic<bool>& retired) {
        return CBaiduApiConvertWrapper::Instance().ReverseGeocode(SGeoPoint{lon, lat}, out, &retired);
    });
    m_scanner.SetSegmentNamedCallback([] { PostToMainFrame(UM_TITLES_READY); });

    m_list->SetSnapshotReader([this](SXRKVideoExtItem& video) {
        // The snapshot folder may have changed in the settings since the scan.
        m_scanner.SetSnapshotFolder(RenderSettings().SnapShotPath);
        m_scanner.RefreshSnapshots(video);
        // Rows in time order, whatever order the folder lists the files in.
        std::stable_sort(video.vecImage.begin(), video.vecImage.end(),
                         [](const SXRKImageExtItem& a, const SXRKImageExtItem& b) { return a.dbSeconds < b.dbSeconds; });
    });
    m_list->SetToolTipProvider([this](const SXRKFileExtItem& entry) { return toolTipFor(entry); });
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [](int y) { qCDebug(lcFiles) << "list scrolled to" << y; });

    connect(m_list, &CListBoxCH::selectionChangedByUser, this, &CXRKFileSelView::OnRowChosen);
    connect(m_selector, &QComboBox::activated, this, &CXRKFileSelView::OnSourceChanged);
    connect(m_openButton, &QAbstractButton::clicked, this, &CXRKFileSelView::OnOpenButton);
    connect(m_playModeButton, &QAbstractButton::clicked, this, &CXRKFileSelView::OnPlayModeButton);

    LoadPaths();
    BuildSources();
    FillSourceSelector();
    if (const SXRKDiskItem* disk = m_selector->SelectedDisk())
        m_scanner.SetRootPath(disk->szPath.str());
    QMetaObject::invokeMethod(this, &CXRKFileSelView::OnInitialScan, Qt::QueuedConnection);
}

CXRKFileSelView::~CXRKFileSelView()
{
    // A run under way ends with the runner, which waits for the file in
    // hand; the dialog going first tells this view nothing any more.
    disconnect(m_progress.get(), nullptr, this, nullptr);
    // A keep reads the records of a scan: it is cancelled and ends first.
    m_keepRunner.reset();
    if (m_cardScanThread)
        m_cardScanThread->wait();
    if (m_mapThread)
        m_mapThread->wait();
}

// ------------------------------------------------------------------ settings

void CXRKFileSelView::LoadPaths()
{
    const SSourcePaths stored = ReadSourcePaths();
    if (stored.DefaultPath)
        m_scanner.SetRootPath(*stored.DefaultPath);
    if (stored.BackupPath)
        m_strUserFolder = *stored.BackupPath;
    const QString programFolder = GetProgramFolder();
    if (!stored.DefaultPath) {
        m_scanner.SetRootPath(programFolder);
        m_strUserFolder = programFolder;
        WriteSourcePaths(programFolder, programFolder);
    }
    if (!m_startFolder.isEmpty()) {
        m_scanner.SetRootPath(m_startFolder);
        m_strUserFolder = m_startFolder;
    }
    if (m_scanner.GetRootPath().isEmpty())
        m_scanner.SetRootPath(programFolder);
    if (m_strUserFolder.isEmpty())
        m_strUserFolder = programFolder;
}

void CXRKFileSelView::SavePaths() { WriteSourcePaths(m_scanner.GetRootPath(), m_strUserFolder); }

void CXRKFileSelView::LoadCycleMode() { m_nCycleMode = ReadCycleMode(); }

void CXRKFileSelView::SaveCycleMode() { WriteCycleMode(m_nCycleMode); }

// ------------------------------------------------------------------ sources

void CXRKFileSelView::BuildSources()
{
    m_sources.EnumRemovableDrives(SystemMountedVolumes());
    AddLibrarySource();
    m_sources.AddDisk(kDiskLocal, m_strUserFolder);
}

void CXRKFileSelView::FillSourceSelector()
{
    // Clearing and refilling would otherwise emit index changes for states that exist only halfway
    // through this method.
    const QSignalBlocker block(m_selector);
    m_selector->clear();
    bool card = false;
    for (int i = 0; i < m_sources.GetCount(); ++i) {
        SXRKDiskItem* disk = m_sources.GetAt(i);
        m_selector->AddDisk(disk);
        card = card || disk->nType == kDiskCardRec;
    }
    // The first source is the fallback; the next step replaces it when the scanner's root path is
    // among the sources.
    m_selector->setCurrentIndex(m_selector->count() > 0 ? 0 : -1);
    if (const SXRKDiskItem* found = m_sources.FindDiskByPath(m_scanner.GetRootPath()))
        m_selector->setCurrentIndex(m_selector->FindDisk(found));
    // Remembered so that OnSourceChanged can tell a real change from the same item being picked
    // again.
    m_nSourceIndex = m_selector->currentIndex();
    if (lcFiles().isDebugEnabled()) {
        QStringList paths;
        for (int i = 0; i < m_selector->count(); ++i)
            paths << m_selector->DiskAt(i)->szPath.str();
        qCDebug(lcFiles).noquote() << "sources:" << paths.join(QStringLiteral(" | ")) << "selected" << m_nSourceIndex;
    }
    // The card state is captured by value and reported from the event loop, after the caller has
    // finished with the sources and the list.
    QMetaObject::invokeMethod(this, [this, card] { OnCardPresent(card); }, Qt::QueuedConnection);
}

void CXRKFileSelView::OnCardPresent(bool present)
{
    m_bCardPresent = present;
    PostToMainFrame(UM_CARD_PRESENT, present ? 1 : 0);
    emit cardPresentPosted(present);
}

void CXRKFileSelView::RefreshSources()
{
    if (IsBusy()) {
        m_bRefreshPending = true; // after the scan under way
        return;
    }
    const SXRKDiskItem* selected = m_selector->SelectedDisk();
    const QString remembered = selected ? selected->szPath.str() : QString();
    m_selector->clear(); // items point into the list rebuilt now
    BuildSources();
    FillSourceSelector();
    const SXRKDiskItem* now = m_selector->SelectedDisk();
    const QString current = now ? now->szPath.str() : QString();
    if (current == remembered)
        return;
    m_scanner.SetRootPath(current);
    ScanWithProgress([this] {
        FillRecordingList();
        PlayAfterRefill();
    });
}

// With recordings in the catalog this leaves the player to the selection; with none it sends an
// open message without a video, so the frame does not stay on a recording from the previous
// source.
void CXRKFileSelView::PlayAfterRefill()
{
    if (m_scanner.GetCount() > 0)
        PlaySelected(); // nothing is selected after a refill: a no-op, as the frame expects
    else
        SendToMainFrame(SHubMessage{UM_OPEN_RECORDING, 0, nullptr, nullptr, nullptr});
}

void CXRKFileSelView::OnSourceChanged(int index)
{
    if (index == m_nSourceIndex)
        return;
    if (IsBusy()) {
        // Picked while a cancelled run finishes its file: the list still
        // comes from the source shown before.
        m_selector->setCurrentIndex(m_nSourceIndex);
        return;
    }
    m_nSourceIndex = index;
    const SXRKDiskItem* disk = m_selector->DiskAt(index);
    if (!disk)
        return;
    m_scanner.SetRootPath(disk->szPath.str());
    ScanWithProgress([this] {
        FillRecordingList();
        SavePaths();
        PlayAfterRefill();
        update();
    });
}

// ------------------------------------------------------------------ list

void CXRKFileSelView::FillRecordingList()
{
    m_list->ClearRows();
    // The segments are taken by reference because the list keeps their addresses; a copy in the
    // loop would leave it with dangling pointers.
    for (SXRKSegmentExtItem& segment : m_scanner.Segments())
        m_list->AddEntry(&segment);
    m_list->setFocus();
    // One line per row, then the count: the end-to-end tests compare them.
    if (lcFilesRows().isDebugEnabled()) {
        for (int i = 0; i < m_list->GetCount(); ++i) {
            const auto* video = static_cast<const SXRKVideoExtItem*>(m_list->EntryAt(i));
            qCDebug(lcFilesRows).noquote() << QStringLiteral("row %1: %2").arg(i).arg(video ? video->VideoPath() : QStringLiteral("-"));
        }
    }
    qCDebug(lcFiles).noquote() << QStringLiteral("list filled: %1 rows, %2 videos").arg(m_list->GetCount()).arg(m_scanner.GetCount());
    qCDebug(lcHub).noquote() << QStringLiteral("recordings list: %1 videos in %2 drives from %3")
                                    .arg(m_scanner.GetCount())
                                    .arg(m_scanner.Segments().size())
                                    .arg(m_scanner.GetRootPath());
    emit recordingListFilled(m_scanner.GetCount());
    m_bListed = true;
    // Queued, so the caller first finishes with the rows it has just filled. The exchange empties
    // the pending path as it is used, so it is not played again after a later scan.
    if (!m_strPendingRecording.isEmpty())
        QMetaObject::invokeMethod(this, [this] { playRecordingFile(std::exchange(m_strPendingRecording, {})); },
                                  Qt::QueuedConnection);
    // RefreshSources sets this when it is called during a scan. Several such calls end in one
    // refresh.
    if (m_bRefreshPending) {
        m_bRefreshPending = false;
        QMetaObject::invokeMethod(this, &CXRKFileSelView::RefreshSources, Qt::QueuedConnection);
    }
}

// ------------------------------------------------------------------ playing

void CXRKFileSelView::OnRowChosen()
{
    // A click on the row that plays must not start it over and lose the
    // place; after its end, the click plays it again.
    SXRKFileExtItem* entry = m_list->GetSelectedEntry();
    if (!IsBusy() && entry && entry->nType == kEntryVideo && entry == m_list->m_pOpenedVideo) {
        auto* video = static_cast<SXRKVideoExtItem*>(entry);
        if (SendToMainFrame(SHubMessage{UM_PLAYS_SHORT_OF_END, 0, video, nullptr, nullptr}) != 0) {
            qCDebug(lcFiles) << "row" << m_list->GetCurSel() << "plays already";
            return;
        }
    }
    PlaySelected();
}

void CXRKFileSelView::PlaySelected()
{
    qCDebug(lcFiles) << "play row" << m_list->GetCurSel() << (IsBusy() ? "(busy: ignored)" : "");
    if (IsBusy())
        return;
    SXRKFileExtItem* entry = m_list->GetSelectedEntry();
    if (!entry)
        return;
    if (entry->nType == kEntryImage) {
        SendToMainFrame(SHubMessage{UM_SHOW_SNAPSHOT, 0, nullptr, static_cast<SXRKImageExtItem*>(entry), nullptr});
        return;
    }
    if (entry->nType != kEntryVideo)
        return;
    auto* video = static_cast<SXRKVideoExtItem*>(entry);
    // A file deleted since the scan, or something else put in its place (a
    // FIFO would hold the telemetry reader for ever).
    if (const SError regular = CheckRegularFile(video->VideoPath()); !regular.ok()) {
        ForgetVanishedVideos(video, regular);
        return;
    }
    const QString side = RecordingSideFile(*video, [](const QString& folder, const QString& name) { return FindSideFile(folder, name); });
    if (!side.isEmpty()) {
        video->gpsInfo.LoadNmeaFile(side);
        video->bRecordsRead = true;
    } else if (IsTelemetryContainer(video->VideoPath()) && !m_scanner.ContainerTelemetryRead(*video)) {
        // Read once since the scan: the drive it gave is kept, and the
        // recording opens at once when chosen again.
        int index = -1;
        for (int i = 0; i < m_scanner.GetCount(); ++i)
            if (m_scanner.GetVideo(i) == video)
                index = i;
        if (index >= 0) {
            // The rescan rewrites this video's drive: nothing may show or
            // play the catalog meanwhile. The list comes back as it was.
            const int scroll = m_list->verticalScrollBar()->value();
            ReleaseCatalog();
            RunBehindProgress([this, index] { return m_runner.StartRescan(index); },
                              [this, video, scroll, start = std::exchange(m_nStartMs, 0)] {
                FillRecordingList();
                m_list->SelectEntry(video);
                m_list->verticalScrollBar()->setValue(scroll);
                SendToMainFrame(SHubMessage{UM_OPEN_RECORDING, start, video, nullptr, nullptr});
            });
            return;
        }
    }
    SendToMainFrame(SHubMessage{UM_OPEN_RECORDING, std::exchange(m_nStartMs, 0), video, nullptr, nullptr});
}

const SXRKVideoExtItem* CXRKFileSelView::selectedVideo(bool drivesFirst) const
{
    const SXRKFileExtItem* entry = m_list->GetSelectedEntry();
    if (!entry)
        return nullptr;
    switch (entry->nType) {
    case kEntryVideo: return static_cast<const SXRKVideoExtItem*>(entry);
    case kEntryImage: return static_cast<const SXRKImageExtItem*>(entry)->pVideoItem;
    case kEntrySegment: {
        const auto* drive = static_cast<const SXRKSegmentExtItem*>(entry);
        return drivesFirst && !drive->vecVideo.empty() ? drive->vecVideo.front() : nullptr;
    }
    default: return nullptr;
    }
}

bool CXRKFileSelView::SelectRelative(int step)
{
    if (IsBusy())
        return false;
    const int count = m_list->GetCount();
    const int cur = m_list->GetCurSel();
    if (cur + step >= count || cur + step < 1)
        return false;
    const SXRKFileExtItem* entry = m_list->EntryAt(cur);
    m_list->SelectNextOfKind(step, entry ? entry->nType : kEntryVideo, m_nCycleMode != 0);
    return m_list->GetCurSel() != cur;
}

bool CXRKFileSelView::SelectFirst()
{
    if (IsBusy())
        return false;
    for (int row = 0; row < m_list->GetCount(); ++row)
        if (const SXRKFileExtItem* e = m_list->EntryAt(row); e && e->nType == kEntryVideo) {
            m_list->SelectRow(row);
            return true;
        }
    return false;
}

void CXRKFileSelView::ReselectOpenedVideo()
{
    if (IsBusy())
        return;
    if (m_list->m_pOpenedVideo && m_list->FindRow(m_list->m_pOpenedVideo) >= 0)
        m_list->SelectEntry(m_list->m_pOpenedVideo);
}

// repaint draws at once, where update would wait for the event loop. The rows are drawn on the
// viewport, not on the list widget itself.
void CXRKFileSelView::RepaintRecordingList() { m_list->viewport()->repaint(); }

// ------------------------------------------------------------------ buttons

void CXRKFileSelView::OnOpenButton()
{
    if (IsBusy())
        return;
    const QString chosen = m_pickFolder(this, m_strUserFolder);
    if (chosen.isEmpty())
        return;
    OpenFolder(QDir::cleanPath(chosen));
}

void CXRKFileSelView::OpenFolder(const QString& folder)
{
    if (IsBusy())
        return;
    if (folder == m_strUserFolder) {
        update();
        return;
    }
    SendToMainFrame(UM_STOP_PLAYBACK);
    m_strUserFolder = folder;
    SXRKDiskItem* local = m_sources.FindDiskByType(kDiskLocal);
    if (!local)
        local = m_sources.AddDisk(kDiskLocal, folder);
    local->szPath = folder;
    FillSourceSelector();
    m_selector->setCurrentIndex(m_selector->FindDisk(local));
    m_nSourceIndex = m_selector->currentIndex();
    m_scanner.SetRootPath(folder);
    SavePaths();
    ScanWithProgress([this] {
        FillRecordingList();
        SendToMainFrame(SHubMessage{UM_OPEN_RECORDING, 0, nullptr, nullptr, nullptr});
        update();
    });
}

void CXRKFileSelView::OpenPath(const QString& path)
{
    if (IsBusy()) {
        // Handed over while a scan runs: the latest one is opened when the
        // scan is done.
        qCDebug(lcFiles).noquote() << "opened after the scan under way:" << path;
        m_strPendingOpen = path;
        return;
    }
    const QFileInfo info(path);
    if (info.isDir()) {
        OpenFolder(QDir::cleanPath(info.absoluteFilePath()));
        return;
    }
    if (!info.isFile())
        return;
    const QString file = QDir::cleanPath(info.absoluteFilePath());
    const QString folder = QDir::cleanPath(info.absolutePath());
    if (folder == m_strUserFolder) {
        if (m_bListed)
            playRecordingFile(file);
        else
            m_strPendingRecording = file; // the first scan of that folder is on its way
        return;
    }
    m_strPendingRecording = file; // played once the folder's scan has listed it
    OpenFolder(folder);
}

void CXRKFileSelView::playRecordingFile(const QString& path)
{
    for (int row = 0; row < m_list->GetCount(); ++row) {
        const SXRKFileExtItem* entry = m_list->EntryAt(row);
        if (entry && entry->nType == kEntryVideo &&
            QDir::cleanPath(static_cast<const SXRKVideoExtItem*>(entry)->VideoPath()) == path) {
            qCDebug(lcApp).noquote() << "playing" << path;
            m_list->SelectRow(row);
            PlaySelected();
            return;
        }
    }
    qCDebug(lcFiles).noquote() << "not in the list:" << path;
}

void CXRKFileSelView::OnPlayModeButton()
{
    // The toggle counts on the mode being 0 or 1: 1 - 1 = 0 selects the alternate picture, 1 - 0 =
    // 1 the standard one.
    m_nCycleMode = 1 - m_nCycleMode;
    updatePlayModeImage();
    SaveCycleMode();
}

void CXRKFileSelView::updatePlayModeImage()
{
    m_playModeButton->SetImage(m_nCycleMode == 1 ? CGdipButton::kStdImage : CGdipButton::kAltImage);
}

// ------------------------------------------------------------------ window

void CXRKFileSelView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    FillVerticalGradient(p, rect(), kBackTop, kBackBottom);
}

void CXRKFileSelView::layoutLists()
{
    const int cx = width(), cy = height();
    const int w = std::max(0, cx - 10);
    // Below the sources the library's search bar while the library is the
    // source; at the foot the notice of a card's recordings not kept yet, so
    // that a notice that comes never moves the rows under the pointer.
    int top = 48, bottom = cy - 2;
    if (!m_searchBar->isHidden()) {
        m_searchBar->setGeometry(5, top, w, CLibrarySearchBar::kHeight);
        top += CLibrarySearchBar::kHeight + 3;
    }
    if (!m_keepNotice->isHidden()) {
        bottom -= CLibraryKeepNotice::kHeight;
        m_keepNotice->setGeometry(5, bottom, w, CLibraryKeepNotice::kHeight);
        bottom -= 3;
    }
    const int room = std::max(0, bottom - top);
    // The events take what their rows need, up to a third of the pane.
    const int events = m_events->isVisible() ? m_events->WantedHeight(room / 3) : 0;
    m_list->setGeometry(5, top, w, std::max(0, room - events - (events ? 4 : 0)));
    m_events->setGeometry(5, top + room - events, w, events);
}

void CXRKFileSelView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int cx = width(), cy = height();
    qCDebug(lcFrame, "file view resized to %dx%d", cx, cy);
    // A column squeezed to a few pixels (full screen, a narrow window) hides
    // the controls rather than giving them negative sizes.
    m_selector->setGeometry(5, 3, std::max(0, cx - 60), kDiskItemHeight + 6);
    m_selector->setMaxVisibleItems(std::max(1, (cy - 10) / kDiskItemHeight));
    m_openButton->setGeometry(cx - 52, 1, 45, 45);
    m_playModeButton->setGeometry(0, 0, 0, 0);
    layoutLists();
}

void CXRKFileSelView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A folder dropped anywhere on the window is meant for the play list.
    QWidget* top = window();
    // The pane may be shown many times, but the window is hooked once. As its own top-level window
    // it gets the events directly and needs no filter.
    if (top != this && !m_bWindowHooked) {
        m_bWindowHooked = true;
        top->setAcceptDrops(true);
        top->installEventFilter(this);
    }
}

bool CXRKFileSelView::eventFilter(QObject* watched, QEvent* event)
{
    if (m_bWaitingForExpose && event->type() == QEvent::Expose && watched == window()->windowHandle()
        && window()->windowHandle()->isExposed())
        OnWindowExposed();
    if (watched == window() && watched != this && (HoldCloseWhileBusy(event) || OnWindowDrag(event)))
        return true;
    if (watched == m_list->viewport() && ContextMenuOfList(event))
        return true;
    return QWidget::eventFilter(watched, event);
}

} // namespace wendax
