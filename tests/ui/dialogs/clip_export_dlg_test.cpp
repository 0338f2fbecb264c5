// The export dialog offscreen: where it proposes to write, the question
// before replacing, and an export that runs to its end with the bar full.
#include "core/settings_sandbox.h"
#include "core/reg_key.h"
#include "core/settings_store.h"
#include "engine/engine_media.h"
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
    dialog.ExportButton()->click();
    EXPECT_TRUE(dialog.IsExporting());
    EXPECT_FALSE(dialog.ExportButton()->isEnabled());
    ASSERT_TRUE(test::waitFor([&] { return finished > 0; }, 120000));
    ASSERT_TRUE(dialog.Result().ok()) << dialog.Result().error.toStdString();
    EXPECT_EQ(dialog.Bar()->value(), dialog.Bar()->maximum());
    EXPECT_TRUE(dialog.StatusLabel()->text().contains(QStringLiteral("incident.gpx")));
    QFile replaced(mine);
    ASSERT_TRUE(replaced.open(QIODevice::ReadOnly));
    EXPECT_NE(replaced.readAll(), QByteArray("mine")) << "replaced once the user said so (this recording has no telemetry)";
    EXPECT_EQ(ReadCopyFolder(), out.path()) << "the next export starts there";
}

TEST_F(ClipExportDialog, RefusesTheRecordingItselfAndNamesTheFileALinkReplaces)
{
    QStringList questions;
    CClipExportDlg dialog(span(), nullptr, [&](QWidget*, const QString& q) {
        questions << q;
        return false;
    });
    const QString recording = span().videos.first();
    const QByteArray before = [&] {
        QFile f(recording);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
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
