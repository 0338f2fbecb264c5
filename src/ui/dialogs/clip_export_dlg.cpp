#include "ui/dialogs/clip_export_dlg.h"

#include "core/clip_span.h"
#include "core/settings_store.h"
#include "ui/frame/show_in_folder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QThread>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

namespace wendax {

namespace {

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

QString timeText(double seconds)
{
    const int whole = int(std::floor(seconds));
    return QStringLiteral("%1:%2.%3")
        .arg(whole / 60)
        .arg(whole % 60, 2, 10, QLatin1Char('0'))
        .arg(int(std::floor((seconds - whole) * 10)));
}

bool askUser(QWidget* parent, const QString& question)
{
    return QMessageBox::question(parent, CClipExportDlg::tr("Export clip"), question,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

// True when one of the export's files exists (a dangling link counts: the
// write would fail on it).
QStringList existingFiles(const SClipFiles& files)
{
    QStringList existing;
    for (const QString& f : files.All()) {
        if (QFileInfo::exists(f) || QFileInfo(f).isSymLink())
            existing << f;
    }
    return existing;
}

} // namespace

QString CClipExportDlg::DefaultTarget(const SClipRequest& request)
{
    QString folder = ReadCopyFolder();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    const QString base = (request.videos.isEmpty() ? QStringLiteral("clip") : QFileInfo(request.videos.first()).completeBaseName())
                         + QStringLiteral("_clip");
    QString target = QDir(folder).filePath(base + QStringLiteral(".mp4"));
    for (int n = 2; !existingFiles(ClipFilesFor(target)).isEmpty() && n < 1000; ++n)
        target = QDir(folder).filePath(QStringLiteral("%1_%2.mp4").arg(base).arg(n));
    return target;
}

CClipExportDlg::CClipExportDlg(const SClipRequest& request, QWidget* parent, Ask ask)
    : QDialog(parent), m_request(request), m_ask(ask ? std::move(ask) : Ask(askUser))
{
    setWindowTitle(tr("Export clip"));
    setObjectName(QStringLiteral("ClipExportDialog"));
    auto* layout = new QVBoxLayout(this);

    m_span = new QLabel(this);
    const QString first = request.videos.isEmpty() ? QString() : QFileInfo(request.videos.first()).fileName();
    const QString last = request.videos.isEmpty() ? QString() : QFileInfo(request.videos.last()).fileName();
    const bool toEnd = request.to >= 1e8;
    m_span->setText(request.videos.size() <= 1
                        ? (toEnd ? tr("From %1 to the end of %2").arg(timeText(request.from), first)
                                 : tr("From %1 to %2 of %3").arg(timeText(request.from), timeText(request.to), first))
                        : (toEnd ? tr("From %1 of %2 to the end of the drive (%n recordings)", nullptr, int(request.videos.size()))
                                       .arg(timeText(request.from), first)
                                 : tr("From %1 of %2 to %3 of %4 (%n recordings)", nullptr, int(request.videos.size()))
                                       .arg(timeText(request.from), first, timeText(request.to), last)));
    layout->addWidget(m_span);

    auto* targetRow = new QHBoxLayout;
    targetRow->addWidget(new QLabel(tr("Save as:"), this));
    m_target = new QLineEdit(DefaultTarget(request), this);
    m_target->setMinimumWidth(fontMetrics().averageCharWidth() * 50);
    targetRow->addWidget(m_target, 1);
    m_browse = new QPushButton(tr("Browse..."), this);
    targetRow->addWidget(m_browse);
    layout->addLayout(targetRow);

    m_overlay = new QCheckBox(tr("With overlay (date and time, speed, position, G-sensor trace drawn on the picture)"), this);
    m_overlay->setChecked(ReadClipOverlay());
    layout->addWidget(m_overlay);
    // The cameras of a recording with several, as the panel shows them first.
    auto* camerasRow = new QHBoxLayout;
    auto* camerasLabel = new QLabel(tr("Cameras:"), this);
    camerasRow->addWidget(camerasLabel);
    m_cameras = new QComboBox(this);
    m_cameras->addItem(tr("The main picture only"));
    m_cameras->addItem(tr("Each camera in a file of its own"));
    m_cameras->addItem(tr("All cameras in one picture, inset"));
    m_cameras->addItem(tr("All cameras in one picture, side by side"));
    m_cameras->setCurrentIndex(request.cameraChoice == EClipCameras::EachFile  ? 1
                               : request.cameraChoice == EClipCameras::Main    ? 0
                               : request.layout == EChannelLayout::SideBySide ? 3
                                                                               : 2);
    camerasRow->addWidget(m_cameras, 1);
    layout->addLayout(camerasRow);
    camerasLabel->setVisible(!request.cameras.empty());
    m_cameras->setVisible(!request.cameras.empty());
    m_files = new QLabel(this);
    m_files->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_files);
    m_note = new QLabel(this);
    m_note->setWordWrap(true);
    layout->addWidget(m_note);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 1000);
    m_bar->setValue(0);
    m_bar->setTextVisible(true);
    m_bar->setVisible(false);
    layout->addWidget(m_bar);
    m_status = new QLabel(this);
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_status);

    auto* buttons = new QHBoxLayout;
    m_show = new QPushButton(tr("Show in folder"), this);
    m_show->setVisible(false);
    m_showInFolder = ShowInFolder;
    buttons->addWidget(m_show);
    buttons->addStretch(1);
    m_export = new QPushButton(tr("Export"), this);
    m_export->setDefault(true);
    m_close = new QPushButton(tr("Cancel"), this);
    buttons->addWidget(m_export);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);

    m_exporter = new CClipExport(this);
    connect(m_exporter, &CClipExport::progress, this, &CClipExportDlg::onProgress);
    connect(m_exporter, &CClipExport::finished, this, &CClipExportDlg::onFinished);
    connect(m_browse, &QPushButton::clicked, this, &CClipExportDlg::browse);
    connect(m_export, &QPushButton::clicked, this, &CClipExportDlg::startExport);
    connect(m_close, &QPushButton::clicked, this, &CClipExportDlg::reject);
    connect(m_target, &QLineEdit::textChanged, this, &CClipExportDlg::updateFiles);
    connect(m_overlay, &QCheckBox::toggled, this, &CClipExportDlg::updateSuffix);
    connect(m_overlay, &QCheckBox::toggled, this, &CClipExportDlg::updateNote);
    connect(m_cameras, &QComboBox::currentIndexChanged, this, [this] {
        updateFiles();
        updateSuffix();
        updateNote();
    });
    connect(m_show, &QPushButton::clicked, this, [this] {
        if (Result().ok() && m_showInFolder)
            m_showInFolder(Result().files.video);
    });
    updateFiles();
    updateNote();

    // Where a copy starts and whether MP4 can carry it are found off the
    // window's thread: the look plays the recording on to its key frame.
    // The export is handed the look and goes on from there.
    if (!request.videos.isEmpty()) {
        auto look = std::make_shared<std::shared_ptr<const CClipLook>>();
        QThread* probe = QThread::create([span = ClipLookSpan(request), look, cancel = m_probeCancel] { *look = LookAtClip(span, *cancel); });
        connect(probe, &QThread::finished, this, [this, look] {
            m_look = *look;
            m_copyStart = m_look->CopyStart();
            m_outsideMp4 = m_look->CodecsOutsideMp4();
            m_formatKnown = true;
            updateSuffix();
            updateNote();
        });
        connect(probe, &QThread::finished, probe, &QObject::deleteLater);
        probe->start();
    }
}

CClipExportDlg::~CClipExportDlg() { *m_probeCancel = true; }

bool CClipExportDlg::IsExporting() const { return m_exporter->IsRunning(); }

const SClipResult& CClipExportDlg::Result() const { return m_exporter->Result(); }

SClipRequest CClipExportDlg::chosen() const
{
    SClipRequest request = m_request;
    switch (m_cameras->currentIndex()) {
    case 1: request.cameraChoice = EClipCameras::EachFile; break;
    case 2:
    case 3:
        request.cameraChoice = EClipCameras::LaidOut;
        request.layout = m_cameras->currentIndex() == 3 ? EChannelLayout::SideBySide : EChannelLayout::Inset;
        break;
    default: request.cameraChoice = EClipCameras::Main; break;
    }
    return request;
}

bool CClipExportDlg::laidOut() const { return !m_request.cameras.empty() && m_cameras->currentIndex() >= 2; }

bool CClipExportDlg::encoded() const { return m_overlay->isChecked() || laidOut(); }

SClipFiles CClipExportDlg::filesFor(const QString& target) const
{
    QStringList names;
    if (!m_request.cameras.empty() && m_cameras->currentIndex() == 1)
        for (const SClipCamera& camera : m_request.cameras)
            names << camera.name;
    return ClipFilesFor(target, names);
}

void CClipExportDlg::updateFiles()
{
    const QString target = m_target->text().trimmed();
    if (target.isEmpty()) {
        m_files->setText(tr("Choose where to save the clip."));
        m_export->setEnabled(false);
        return;
    }
    QStringList lines{tr("Files that will be written:")};
    for (const QString& file : filesFor(target).All())
        lines << QStringLiteral("  ") + shown(file);
    m_files->setText(lines.join(u'\n'));
    m_export->setEnabled(!IsExporting());
    fitHeight();
}

// A copy of recordings that MP4 cannot carry is a QuickTime file and is
// named so; the overlay's clip is MP4 again when the dialog made it .mov.
// A name the user is typing is left alone (the probe may answer meanwhile):
// Export gives it its suffix.
void CClipExportDlg::updateSuffix()
{
    if (m_target->isModified())
        return;
    const QString target = m_target->text().trimmed();
    const QString suffix = QFileInfo(target).suffix();
    const auto rename = [&](const QString& next) {
        // A name selected to be typed over stays selected.
        const bool selected = m_target->hasSelectedText() && m_target->selectedText() == m_target->text();
        m_target->setText(target.left(target.size() - suffix.size()) + next);
        if (selected)
            m_target->selectAll();
    };
    if (!encoded() && !m_outsideMp4.isEmpty() && suffix.compare(u"mp4", Qt::CaseInsensitive) == 0) {
        rename(QStringLiteral("mov"));
        m_suffixChanged = true;
    } else if (encoded() && m_suffixChanged && suffix.compare(u"mov", Qt::CaseInsensitive) == 0) {
        rename(QStringLiteral("mp4"));
        m_suffixChanged = false;
    }
}

// Texts that grow by a line (a note that wraps, the files written) are
// never cut off: the dialog grows to hold them.
void CClipExportDlg::fitHeight()
{
    if (!isVisible() || !layout())
        return;
    layout()->activate();
    const int wanted = layout()->totalHeightForWidth(width());
    if (wanted > height())
        resize(width(), wanted);
}

void CClipExportDlg::updateNote()
{
    const auto fit = qScopeGuard([this] { fitHeight(); });
    if (laidOut()) {
        m_note->setText(tr("The cameras' pictures are laid out in one picture, encoded anew, that starts exactly at %1. This takes longer than a copy.")
                            .arg(timeText(m_request.from)));
        return;
    }
    if (!m_overlay->isChecked() && !m_outsideMp4.isEmpty()) {
        const QString container =
            tr("An MP4 file cannot carry the recording's %1 as recorded, so the copy is a QuickTime .mov file.").arg(m_outsideMp4.join(QStringLiteral(", ")));
        if (m_copyStart >= 0 && m_request.from - m_copyStart >= 0.05)
            m_note->setText(container + u' '
                            + tr("It starts at the key frame at %1, %2 s before the start mark.")
                                  .arg(timeText(m_copyStart))
                                  .arg(m_request.from - m_copyStart, 0, 'f', 1));
        else
            m_note->setText(container + u' ' + tr("It starts at %1.").arg(timeText(m_copyStart >= 0 ? m_copyStart : m_request.from)));
        return;
    }
    if (m_overlay->isChecked()) {
        m_note->setText(tr("The picture is encoded anew with the overlay and starts exactly at %1. This takes longer than a copy.")
                            .arg(timeText(m_request.from)));
    } else if (m_copyStart < 0) {
        m_note->setText(tr("The video is copied as recorded, from the key frame at or before %1.").arg(timeText(m_request.from)));
    } else if (m_request.from - m_copyStart < 0.05) {
        m_note->setText(tr("The video is copied as recorded; it starts at %1.").arg(timeText(m_copyStart)));
    } else {
        m_note->setText(tr("The video is copied as recorded, so it starts at the key frame at %1, %2 s before the start mark.")
                            .arg(timeText(m_copyStart))
                            .arg(m_request.from - m_copyStart, 0, 'f', 1));
    }
}

// The part written so far and the time the rest takes at the pace so far.
void CClipExportDlg::onProgress(double fraction)
{
    const double elapsed = m_clock.isValid() ? m_clock.elapsed() / 1000.0 : 0.0;
    if (fraction > 0 && fraction < 1 && elapsed > 0) {
        const int left = int(std::ceil(elapsed * (1 - fraction) / fraction));
        m_status->setText(tr("Exporting... about %1 left").arg(QStringLiteral("%1:%2").arg(left / 60).arg(left % 60, 2, 10, QLatin1Char('0'))));
    }
    m_bar->setValue(int(std::lround(fraction * 1000)));
}

void CClipExportDlg::browse()
{
    const bool quickTime = !encoded() && !m_outsideMp4.isEmpty();
    const QString mp4 = tr("MP4 video (*.mp4)");
    const QString mov = tr("QuickTime video (*.mov)");
    QString filter = quickTime ? mov : mp4;
    const QString chosen = QFileDialog::getSaveFileName(this, tr("Export clip"), m_target->text(),
                                                        quickTime ? mov + QStringLiteral(";;") + mp4 : mp4 + QStringLiteral(";;") + mov,
                                                        &filter, QFileDialog::DontConfirmOverwrite);
    if (!chosen.isEmpty())
        m_target->setText(QFileInfo(chosen).suffix().isEmpty() ? chosen + (filter == mov ? QStringLiteral(".mov") : QStringLiteral(".mp4"))
                                                               : chosen);
    updateSuffix();
}

void CClipExportDlg::setRunning(bool running)
{
    m_target->setEnabled(!running);
    m_browse->setEnabled(!running);
    m_overlay->setEnabled(!running);
    m_cameras->setEnabled(!running);
    m_export->setEnabled(!running);
    m_close->setText(running ? tr("Cancel") : tr("Close"));
    m_bar->setVisible(true);
    fitHeight();
}

void CClipExportDlg::startExport()
{
    if (IsExporting())
        return;
    QString target = m_target->text().trimmed();
    if (target.isEmpty())
        return;
    target = QFileInfo(target).absoluteFilePath();
    if (!QFileInfo(QFileInfo(target).path()).isDir()) {
        m_status->setText(tr("The folder %1 does not exist.").arg(shown(QFileInfo(target).path())));
        return;
    }
    SClipRequest request = chosen();
    request.overlay = m_overlay->isChecked();
    // Before the probe has told: asked here (the first recording is opened, not played).
    if (!m_formatKnown && !encoded()) {
        m_outsideMp4 = ClipCodecsOutsideMp4(request.videos);
        m_formatKnown = true;
    }
    if (!encoded() && !m_outsideMp4.isEmpty() && QFileInfo(target).suffix().compare(u"mp4", Qt::CaseInsensitive) == 0) {
        target = target.left(target.size() - 3) + QStringLiteral("mov");
        m_target->setText(target);
        m_suffixChanged = true;
        updateNote();
    }
    request.target = target;
    request.look = m_look;
    request.speedInMph = ReadSpeedUnitIsMph();
    request.existing = EExisting::Keep;
    // A clip never takes the place of what it is made from; say so before asking anything.
    QStringList inputs = request.videos;
    for (const SClipCamera& camera : request.cameras)
        inputs += camera.videos;
    if (const SError allowed = CheckClipOutputs(filesFor(target), inputs); !allowed.ok()) {
        m_status->setText(allowed.why);
        return;
    }
    const QStringList existing = existingFiles(filesFor(target));
    if (!existing.isEmpty()) {
        // A link is followed when written: the question names the file that is replaced.
        QStringList names;
        for (const QString& f : existing) {
            const QString linked = LinkTargetOf(f);
            names << (linked.isEmpty() ? shown(f) : tr("%1 (the file the link %2 names)").arg(shown(linked), shown(f)));
        }
        const QString question = existing.size() == 1
                                     ? tr("%1 already exists.\nDo you want to replace it?").arg(names.first())
                                     : tr("These files already exist:\n%1\nDo you want to replace them?").arg(names.join(u'\n'));
        if (!m_ask(this, question))
            return;
        request.existing = EExisting::Replace;
    }
    WriteClipOverlay(request.overlay);
    m_show->setVisible(false);
    m_status->setText(tr("Exporting..."));
    m_bar->setValue(0);
    setRunning(true);
    m_clock.start();
    m_exporter->Start(request);
}

void CClipExportDlg::onFinished()
{
    const auto fit = qScopeGuard([this] { fitHeight(); });
    setRunning(false);
    const SClipResult& result = m_exporter->Result();
    switch (result.outcome) {
    case SClipResult::Done:
    {
        m_bar->setValue(1000);
        QStringList lines{tr("Written:")};
        for (const QString& file : result.files.All())
            lines << QStringLiteral("  ") + shown(file);
        m_status->setText(lines.join(u'\n'));
        WriteCopyFolder(QFileInfo(result.files.video).absolutePath());
        m_show->setVisible(true);
        break;
    }
    case SClipResult::Cancelled:
        m_bar->setValue(0);
        m_status->setText(tr("The export was cancelled; nothing was written."));
        break;
    case SClipResult::InputError:
    case SClipResult::OutputError:
        m_bar->setValue(0);
        m_status->setText(result.error.UserText());
        break;
    }
    m_export->setEnabled(true);
    emit exportFinished();
}

void CClipExportDlg::reject()
{
    // Cancel while it runs; the dialog stays to say how it ended.
    if (IsExporting()) {
        m_exporter->Cancel();
        return;
    }
    QDialog::reject();
}

} // namespace wendax
