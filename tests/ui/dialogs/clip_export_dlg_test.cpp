// The export dialog offscreen: where it proposes to write, the question
// before replacing, and an export that runs to its end with the bar full.
#include "core/settings_sandbox.h"
#include "core/reg_key.h"
#include "core/settings_store.h"
#include "engine/engine_media.h"
#include "engine/export/clip_open_counter.h"
#include "test_support.h"
#include "ui/dialogs/clip_export_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace wendax;

namespace {

class ClipExportDialog : public test::SettingsTest {
protected:
    // The program's key, as start-up leaves it.
    ClipExportDialog()
    {
        CERegKey key;
        key.Create(RegHive::CurrentUser, kSettingsKey);
    }
    SClipRequest span() const
    {
        SClipRequest r;
        r.videos = {test::EngineMedia().h264AacMov}; // 4 s
        r.from = 1;
        r.to = 3;
        return r;
    }
    QTemporaryDir out;
};

} // namespace

TEST_F(ClipExportDialog, ProposesTheLastCopyFolderNeverTheRecordingsOwn)
{
    WriteCopyFolder(out.path());
    const QString target = CClipExportDlg::DefaultTarget(span());
    EXPECT_EQ(QFileInfo(target).path(), out.path());
    EXPECT_TRUE(target.endsWith(QStringLiteral("_clip.mp4"))) << target.toStdString();
    // A name taken by any of the three files is passed over.
    test::writeFile(out.path(), QFileInfo(target).completeBaseName() + QStringLiteral(".gpx"), "mine");
    EXPECT_NE(CClipExportDlg::DefaultTarget(span()), target);

    WriteCopyFolder(QString());
    EXPECT_NE(QFileInfo(CClipExportDlg::DefaultTarget(span())).path(), QFileInfo(span().videos.first()).path());
}

TEST_F(ClipExportDialog, AsksBeforeReplacingAndExportsInTheBackground)
{
    EXPECT_FALSE(CClipExportDlg(span()).OverlayBox()->isChecked()) << "no overlay before one was asked for";
    EXPECT_FALSE(CClipExportDlg(span()).CamerasBox()->isVisibleTo(nullptr)) << "a recording of one camera";
    QStringList questions;
    bool answer = false;
    CClipExportDlg dialog(span(), nullptr, [&](QWidget*, const QString& q) {
        questions << q;
        return answer;
    });
    int finished = 0;
    QObject::connect(&dialog, &CClipExportDlg::exportFinished, [&] { ++finished; });
    const QString target = out.filePath(QStringLiteral("incident.mp4"));
    dialog.TargetEdit()->setText(target);
    EXPECT_TRUE(dialog.FilesLabel()->text().contains(QStringLiteral("incident.NMEA")));
    EXPECT_TRUE(dialog.FilesLabel()->text().contains(QStringLiteral("incident.gpx")));
    // The key frame a copy starts at is found off the window's thread and told.
    ASSERT_TRUE(test::waitFor([&] { return dialog.NoteLabel()->text().contains(QStringLiteral("starts at")); }, 30000))
        << dialog.NoteLabel()->text().toStdString();

    const QString mine = test::writeFile(out.path(), QStringLiteral("incident.NMEA"), "mine");
    dialog.ExportButton()->click();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions.first().contains(QStringLiteral("incident.NMEA")));
    EXPECT_FALSE(dialog.IsExporting()) << "No keeps the file and exports nothing";
    EXPECT_FALSE(QFileInfo::exists(target));

    answer = true;
    dialog.OverlayBox()->setChecked(true);
    // While it runs, the bar follows what is written and the status says how long the rest takes.
    QStringList told;
    QObject::connect(dialog.Bar(), &QProgressBar::valueChanged, [&](int value) {
        if (value > 0 && value < dialog.Bar()->maximum())
            told << dialog.StatusLabel()->text();
    });
    dialog.ExportButton()->click();
    EXPECT_TRUE(dialog.IsExporting());
    EXPECT_FALSE(dialog.ExportButton()->isEnabled());
    ASSERT_TRUE(test::waitFor([&] { return finished > 0; }, 120000));
    ASSERT_TRUE(dialog.Result().ok()) << dialog.Result().error.UserText().toStdString();
    EXPECT_EQ(dialog.Bar()->value(), dialog.Bar()->maximum());
    ASSERT_FALSE(told.isEmpty()) << "the bar stood between empty and full";
    EXPECT_TRUE(told.last().contains(QStringLiteral(" left"))) << told.last().toStdString();
    EXPECT_TRUE(dialog.StatusLabel()->text().contains(QStringLiteral("incident.gpx")));
    QFile replaced(mine);
    ASSERT_TRUE(replaced.open(QIODevice::ReadOnly));
    EXPECT_NE(replaced.readAll(), QByteArray("mine")) << "replaced once the user said so (this recording has no telemetry)";
    EXPECT_EQ(ReadCopyFolder(), out.path()) << "the next export starts there";

    // The end offers the clip in its folder.
    QStringList shownFiles;
    dialog.SetShowInFolder([&](const QString& file) { shownFiles << file; });
    ASSERT_TRUE(dialog.ShowInFolderButton()->isVisibleTo(&dialog));
    dialog.ShowInFolderButton()->click();
    EXPECT_EQ(shownFiles, QStringList{target});

    // The next export starts with the overlay as this one had it.
    EXPECT_TRUE(CClipExportDlg(span()).OverlayBox()->isChecked());
}

// The dialog's look at the recording (where a copy starts, what MP4 can
// carry) is handed to the export, which goes on from it: the recording is
// opened once.
TEST_F(ClipExportDialog, TheExportGoesOnFromTheDialogsLookAtTheRecording)
{
    const test::COpenCounter opens;
    const QString recording = span().videos.first();
    CClipExportDlg dialog(span(), nullptr, [](QWidget*, const QString&) { return true; });
    int finished = 0;
    QObject::connect(&dialog, &CClipExportDlg::exportFinished, [&] { ++finished; });
    dialog.TargetEdit()->setText(out.filePath(QStringLiteral("clip.mp4")));
    ASSERT_TRUE(test::waitFor([&] { return dialog.NoteLabel()->text().contains(QStringLiteral("starts at")); }, 30000))
        << dialog.NoteLabel()->text().toStdString();
    EXPECT_EQ(opens.Opens(recording), 1);
    dialog.ExportButton()->click();
    ASSERT_TRUE(test::waitFor([&] { return finished > 0; }, 120000));
    ASSERT_TRUE(dialog.Result().ok()) << dialog.Result().error.UserText().toStdString();
    EXPECT_EQ(opens.Opens(recording), 1);
}

TEST_F(ClipExportDialog, RefusesTheRecordingItselfAndNamesTheFileALinkReplaces)
{
    QStringList questions;
    CClipExportDlg dialog(span(), nullptr, [&](QWidget*, const QString& q) {
        questions << q;
        return false;
    });
    const QString recording = span().videos.first();
    const QByteArray before = test::readFile(recording);
    dialog.TargetEdit()->setText(recording);
    dialog.ExportButton()->click();
    EXPECT_TRUE(questions.isEmpty()) << "refused before anything is asked";
    EXPECT_FALSE(dialog.IsExporting());
    EXPECT_TRUE(dialog.StatusLabel()->text().contains(QStringLiteral("itself"))) << dialog.StatusLabel()->text().toStdString();
    QFile after(recording);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);

    const QString real = test::writeFile(out.path(), QStringLiteral("elsewhere/kept.mp4"), "mine");
    const QString link = out.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(QFile::link(real, link));
    dialog.TargetEdit()->setText(link);
    dialog.ExportButton()->click();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions.first().startsWith(real)) << "the file replaced comes first: " << questions.first().toStdString();
}

TEST_F(ClipExportDialog, ACopyThatMp4CannotCarryIsAQuickTimeFileNamedSo)
{
    SClipRequest request = span();
    request.videos = {test::EngineMedia().mjpegPcmMov};
    WriteCopyFolder(out.path());
    CClipExportDlg dialog(request, nullptr, [](QWidget*, const QString&) { return false; });
    int finished = 0;
    QObject::connect(&dialog, &CClipExportDlg::exportFinished, [&] { ++finished; });
    ASSERT_TRUE(test::waitFor([&] { return dialog.TargetEdit()->text().endsWith(QStringLiteral("_clip.mov")); }, 30000))
        << dialog.TargetEdit()->text().toStdString();
    EXPECT_TRUE(dialog.NoteLabel()->text().contains(QStringLiteral("MJPEG"))) << dialog.NoteLabel()->text().toStdString();
    EXPECT_TRUE(dialog.FilesLabel()->text().contains(QStringLiteral("_clip.mov")));
    // The overlay's clip is H.264 and AAC: MP4 again.
    dialog.OverlayBox()->setChecked(true);
    EXPECT_TRUE(dialog.TargetEdit()->text().endsWith(QStringLiteral("_clip.mp4")));
    dialog.OverlayBox()->setChecked(false);
    EXPECT_TRUE(dialog.TargetEdit()->text().endsWith(QStringLiteral("_clip.mov")));

    // A name being typed is not changed under the user's hands; a copy
    // typed as .mp4 is written as the .mov file it is, and the dialog shows the name.
    dialog.TargetEdit()->selectAll();
    dialog.TargetEdit()->insert(out.filePath(QStringLiteral("typed.mp4"))); // as typed
    ASSERT_TRUE(dialog.TargetEdit()->isModified());
    dialog.OverlayBox()->setChecked(true);
    dialog.OverlayBox()->setChecked(false);
    EXPECT_EQ(dialog.TargetEdit()->text(), out.filePath(QStringLiteral("typed.mp4")));
    dialog.ExportButton()->click();
    EXPECT_EQ(dialog.TargetEdit()->text(), out.filePath(QStringLiteral("typed.mov")));
    ASSERT_TRUE(test::waitFor([&] { return finished > 0; }, 120000));
    ASSERT_TRUE(dialog.Result().ok()) << dialog.Result().error.UserText().toStdString();
    EXPECT_EQ(dialog.Result().files.video, out.filePath(QStringLiteral("typed.mov")));
    EXPECT_FALSE(QFileInfo::exists(out.filePath(QStringLiteral("typed.mp4"))));
    const test::ProcessResult brand = test::runProcess(QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"), QStringLiteral("format_tags=major_brand"),
         QStringLiteral("-of"), QStringLiteral("csv=p=0"), dialog.Result().files.video});
    EXPECT_EQ(brand.out.trimmed(), QByteArray("qt"));
    const test::ProcessResult decoded = test::runProcess(QStringLiteral("ffmpeg"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), dialog.Result().files.video, QStringLiteral("-f"),
         QStringLiteral("null"), QStringLiteral("-")});
    EXPECT_EQ(decoded.exitCode, 0);
    EXPECT_EQ(decoded.err, QByteArray());
}

namespace {

// Whether every label of the dialog shows all of its lines.
bool labelsWhole(CClipExportDlg& dialog)
{
    QApplication::processEvents();
    for (QLabel* label : {dialog.FilesLabel(), dialog.NoteLabel(), dialog.StatusLabel()}) {
        const int wanted = label->hasHeightForWidth() ? label->heightForWidth(label->width()) : label->sizeHint().height();
        if (label->isVisible() && label->height() < wanted)
            return false;
    }
    return true;
}

} // namespace

// A recording of two cameras: the main picture alone, each camera in a file
// of its own or both in one picture, and the files each choice writes.
TEST_F(ClipExportDialog, WhichCamerasAndTheFilesTheyWrite)
{
    QTemporaryDir card;
    const test::ProcessResult made = test::runProcess(test::binDir() + QStringLiteral("/wendax-democard"),
        {QStringLiteral("--out"), card.path(), QStringLiteral("--drives"), QStringLiteral("1"), QStringLiteral("--videos-per-drive"),
         QStringLiteral("1"), QStringLiteral("--seconds"), QStringLiteral("3"), QStringLiteral("--size"), QStringLiteral("320x240"),
         QStringLiteral("--emergency"), QStringLiteral("0"), QStringLiteral("--broken"), QStringLiteral("0"), QStringLiteral("--channels"),
         QStringLiteral("front,rear"), QStringLiteral("--quiet")});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    SClipRequest request;
    request.videos = {card.filePath(QStringLiteral("REC/20261216_081500_0001F.MOV"))};
    request.cameras = {{QStringLiteral("rear"), {card.filePath(QStringLiteral("REC/20261216_081500_0001R.MOV"))}}};
    request.from = 1;
    request.to = 2;
    request.cameraChoice = EClipCameras::LaidOut; // as the panel shows them
    CClipExportDlg dialog(request, nullptr, [](QWidget*, const QString&) { return false; });
    int finished = 0;
    QObject::connect(&dialog, &CClipExportDlg::exportFinished, [&] { ++finished; });
    dialog.show();
    QComboBox* cameras = dialog.CamerasBox();
    ASSERT_TRUE(cameras->isVisible());
    EXPECT_EQ(cameras->currentIndex(), 2) << "inset, as the panel showed them";
    dialog.TargetEdit()->setText(out.filePath(QStringLiteral("crash.mp4")));
    // The copy's look is done: a copy of MJPEG would be a .mov file, the laid-out picture is encoded anew.
    ASSERT_TRUE(test::waitFor([&] { return dialog.NoteLabel()->text().contains(QStringLiteral("laid out")); }, 30000));
    ASSERT_TRUE(test::waitFor([&] { cameras->setCurrentIndex(0); return dialog.TargetEdit()->text().endsWith(u".mov"); }, 30000));
    cameras->setCurrentIndex(2);
    EXPECT_TRUE(dialog.TargetEdit()->text().endsWith(u".mp4"));

    cameras->setCurrentIndex(1);
    const QString files = dialog.FilesLabel()->text();
    EXPECT_TRUE(files.contains(QStringLiteral("crash.mov")) && files.contains(QStringLiteral("crash_rear.mov"))) << files.toStdString();
    EXPECT_TRUE(labelsWhole(dialog)) << "the dialog grew with the file list";
    dialog.OverlayBox()->setChecked(true);
    EXPECT_TRUE(labelsWhole(dialog));
    dialog.OverlayBox()->setChecked(false);
    EXPECT_TRUE(labelsWhole(dialog));

    dialog.ExportButton()->click();
    ASSERT_TRUE(test::waitFor([&] { return finished > 0; }, 120000));
    ASSERT_TRUE(dialog.Result().ok()) << dialog.Result().error.UserText().toStdString();
    EXPECT_EQ(dialog.Result().files.cameraVideos, QStringList{out.filePath(QStringLiteral("crash_rear.mov"))});
    for (const QString& file : dialog.Result().files.All())
        EXPECT_TRUE(QFileInfo(file).size() > 0) << file.toStdString();
    EXPECT_TRUE(dialog.StatusLabel()->text().contains(QStringLiteral("crash_rear.mov")));
    EXPECT_TRUE(labelsWhole(dialog));
}

// Opened with the overlay ticked (as the last export had it), the dialog is
// tall enough for every line of its texts.
TEST_F(ClipExportDialog, OpensWithEveryLineInSight)
{
    for (const bool overlay : {false, true}) {
        WriteClipOverlay(overlay);
        CClipExportDlg dialog(span());
        dialog.TargetEdit()->setText(out.filePath(QStringLiteral("a_rather_long_name_for_the_clip_of_that_morning_drive.mp4")));
        dialog.show();
        EXPECT_EQ(dialog.OverlayBox()->isChecked(), overlay);
        EXPECT_TRUE(labelsWhole(dialog)) << overlay;
        ASSERT_TRUE(test::waitFor([&] { return dialog.NoteLabel()->text().contains(QStringLiteral("starts")); }, 30000));
        EXPECT_TRUE(labelsWhole(dialog)) << overlay;
    }
}
