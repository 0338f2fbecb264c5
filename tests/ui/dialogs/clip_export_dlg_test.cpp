// The export dialog offscreen: where it proposes to write, the question
// before replacing, and an export that runs to its end with the bar full.
#include "core/settings_sandbox.h"
#include "core/reg_key.h"
#include "core/settings_store.h"
#include "engine/engine_media.h"
#include "engine/export/clip_open_counter.h"
#include "test_support.h"
#include "ui/dialogs/clip_export_dlg.h"

#include <QCheckBox>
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
