#include "ui/dialogs/about_dlg.h"
#include "ui/dialogs/event_settings_dlg.h"
#include "ui/dialogs/progress_dlg.h"
#include "ui/dialogs/setting_dlg.h"

#include "core/files/snapshot_files.h"
#include "core/reg_key.h"
#include "core/scan/card_scanner.h"
#include "core/settings_sandbox.h"
#include "core/settings_store.h"
#include "ui/art/artwork.h"
#include "waiting.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

using namespace wendax;

namespace {

// Saves a picture of the widget when WENDAX_SCREENSHOT_DIR names a folder, to
// look at the dialogs as the user sees them.
void saveScreenshot(QWidget& w, const QString& name)
{
    const QString dir = qEnvironmentVariable("WENDAX_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        w.grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// What a tooltip shows, as plain text.
QString shownText(const QString& tooltip)
{
    QTextDocument doc;
    doc.setHtml(tooltip);
    return doc.toPlainText();
}

// Answers the next modal message box with `button` and keeps its text.
void answerNextMessageBox(QMessageBox::StandardButton button, QString* text)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, button, text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll->deleteLater();
        poll->stop();
        if (text)
            *text = box->text();
        box->button(button)->click();
    });
    poll->start(5);
}

// ------------------------------------------------------------ settings

class SettingDlgTest : public test::SettingsTest {
protected:
    SettingDlgTest()
    {
        RenderSettings() = SRenderSettings{};
        m_host.sourcePath = [this] { return m_source.path(); };
        m_host.sendMessage = [this](int message) -> std::int64_t {
            m_sent.push_back(message);
            // The main frame's part of the reset and the save.
            if (message == CSettingDlg::kResetSettings)
                ResetSettings(RenderSettings());
            if (message == CSettingDlg::kSaveRenderSettings)
                return SaveRenderSettings(RenderSettings()) ? 1 : 0;
            return 0;
        };
        m_host.closeMainWindow = [this] { ++m_mainWindowCloses; };
    }
    ~SettingDlgTest() override { RenderSettings() = SRenderSettings{}; }

    QString underSource(const QString& folder) const
    {
        return QDir::toNativeSeparators(QDir(m_source.path()).filePath(folder));
    }

    QTemporaryDir m_source;
    CSettingDlg::SHost m_host;
    std::vector<int> m_sent;
    int m_mainWindowCloses = 0;
};

TEST_F(SettingDlgTest, OpensWithTheStoredFolderTheModeAndThePreview)
{
    for (const bool automatic : {false, true}) {
        RenderSettings().AutoRender = automatic;
        CSettingDlg dlg(m_host);
        EXPECT_EQ(dlg.pathEdit()->text(), DefaultSnapShotPath());
        EXPECT_EQ(dlg.GetPreviewPath(false), underSource(QStringLiteral("Images")));
        EXPECT_EQ(shownText(dlg.previewLabel()->toolTip()), underSource(QStringLiteral("Images")));
        const QString current = automatic ? CSettingDlg::ModeNameAutomatic() : CSettingDlg::ModeNameManual();
        const QString other = automatic ? CSettingDlg::ModeNameManual() : CSettingDlg::ModeNameAutomatic();
        EXPECT_EQ(dlg.modeLabel()->text(), current);
        EXPECT_EQ(dlg.switchButton()->text(), CSettingDlg::SwitchModeFormat().arg(other));
    }
}

TEST_F(SettingDlgTest, RelativeFolderIsPreviewedBelowTheSourceAndStored)
{
    CSettingDlg dlg(m_host);
    dlg.show();
    dlg.pathEdit()->setText(QStringLiteral("Shots"));
    EXPECT_EQ(shownText(dlg.previewLabel()->toolTip()), underSource(QStringLiteral("Shots")));
    dlg.pathEdit()->setText(QStringLiteral("<b>Shots"));
    EXPECT_EQ(shownText(dlg.previewLabel()->toolTip()), underSource(QStringLiteral("<b>Shots"))) << "plain text";
    dlg.pathEdit()->setText(QStringLiteral("Shots"));
    saveScreenshot(dlg, QStringLiteral("setting_dlg"));
    dlg.okButton()->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(RenderSettings().SnapShotPath, QStringLiteral("Shots"));
    EXPECT_EQ(m_sent, (std::vector<int>{CSettingDlg::kReselectOpened, CSettingDlg::kSaveRenderSettings}));
}

// A folder of another system (drive letter, network path) and one too long
// to be read back are refused with a sentence that says why; the dialog stays.
TEST_F(SettingDlgTest, UnusableFolderIsRefusedWithTheReason)
{
    const QString tooLong(kMaxSnapShotPathLength + 1, u'x');
    const struct {
        QString folder;
        QString preview; // empty: the folder below the source
        QString refusal;
    } cases[] = {
        {QStringLiteral("D:\\Shots"), CSettingDlg::ForeignPathPreview(), CSettingDlg::ForeignPathRefused()},
        {QStringLiteral("d:Shots"), CSettingDlg::ForeignPathPreview(), CSettingDlg::ForeignPathRefused()},
        {QStringLiteral("\\\\server\\share\\Shots"), CSettingDlg::ForeignPathPreview(), CSettingDlg::ForeignPathRefused()},
        {tooLong, underSource(tooLong), CSettingDlg::TooLongRefused()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        CSettingDlg dlg(m_host);
        dlg.show();
        dlg.pathEdit()->setText(c.folder);
        EXPECT_EQ(dlg.GetPreviewPath(false), c.preview);
        EXPECT_EQ(shownText(dlg.previewLabel()->toolTip()), c.preview);
        QString shown;
        answerNextMessageBox(QMessageBox::Ok, &shown);
        dlg.okButton()->click();
        EXPECT_EQ(shown, c.refusal);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_TRUE(m_sent.empty());
        EXPECT_EQ(RenderSettings().SnapShotPath, DefaultSnapShotPath());
    }
    CSettingDlg dlg(m_host);
    dlg.pathEdit()->setText(QString(kMaxSnapShotPathLength, u'x'));
    dlg.okButton()->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted) << "the longest folder that reads back";
}

// A full path of this computer is taken as it stands: previewed, stored, read
// back, and the snapshots of every recording go into that one folder.
TEST_F(SettingDlgTest, FullPathIsPreviewedStoredAndUsedForSnapshots)
{
    QTemporaryDir pictures;
    const QString folder = pictures.filePath(QStringLiteral("Dash cam"));
    CSettingDlg dlg(m_host);
    dlg.show();
    dlg.pathEdit()->setText(folder);
    EXPECT_EQ(dlg.GetPreviewPath(false), QDir::toNativeSeparators(folder));
    dlg.okButton()->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(m_sent, (std::vector<int>{CSettingDlg::kReselectOpened, CSettingDlg::kSaveRenderSettings}));
    SaveRenderSettings(RenderSettings());
    EXPECT_EQ(ReadSnapShotPath(), folder);

    const QString video = test::writeFile(m_source.path(), QStringLiteral("20150101_120000.MOV"), "not a real movie");
    const QString jpeg = test::writeFile(m_source.path(), QStringLiteral("shot.jpg"), "\xFF\xD8 picture \xFF\xD9");
    const SStoredSnapshot stored = StoreSnapshotFile(jpeg, video, ReadSnapShotPath(), 61.5);
    EXPECT_EQ(stored.path, QDir(folder).filePath(QStringLiteral("20150101_120000_00061500.jpg"))) << stored.error.UserText().toStdString();
}

TEST_F(SettingDlgTest, SpeedUnitIsShownStoredAndReadBack)
{
    EXPECT_EQ(CSettingDlg(m_host).speedUnit(), ESpeedUnit::Kmh) << "km/h unless chosen";
    CSettingDlg dlg(m_host);
    dlg.speedUnitBox()->setCurrentIndex(dlg.speedUnitBox()->findData(int(ESpeedUnit::Mph)));
    dlg.okButton()->click();
    EXPECT_EQ(RenderSettings().SpeedUnit, ESpeedUnit::Mph);
    SaveRenderSettings(RenderSettings());
    EXPECT_EQ(ReadSpeedUnit(), ESpeedUnit::Mph);
    EXPECT_EQ(CSettingDlg(m_host).speedUnit(), ESpeedUnit::Mph) << "the dialog opens with the stored unit";

    // The reset goes back to km/h, and a stored number that is no unit reads as km/h.
    ASSERT_TRUE(ResetSettings(RenderSettings()));
    EXPECT_EQ(RenderSettings().SpeedUnit, ESpeedUnit::Kmh);
    EXPECT_EQ(ReadSpeedUnit(), ESpeedUnit::Kmh);
    CERegKey key;
    ASSERT_EQ(key.Create(RegHive::CurrentUser, kSettingsKey), ERROR_SUCCESS);
    key.SetDWORDValue(7, u"SpeedUnit");
    key.Close();
    EXPECT_EQ(ReadSpeedUnit(), ESpeedUnit::Kmh);
}

// The language is chosen in the dialog, stored, and said to apply from the
// next start; a stored name the list lacks is kept as it is.
TEST_F(SettingDlgTest, LanguageIsChosenStoredAndAppliesAtTheNextStart)
{
    CSettingDlg dlg(m_host);
    dlg.show();
    EXPECT_EQ(dlg.language(), QString()) << "the desktop's language unless chosen";
    dlg.languageBox()->setCurrentIndex(dlg.languageBox()->findData(QStringLiteral("de")));
    QString shown;
    answerNextMessageBox(QMessageBox::Ok, &shown);
    dlg.okButton()->click();
    EXPECT_EQ(shown, CSettingDlg::LanguageAtNextStart());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    SaveRenderSettings(RenderSettings());
    EXPECT_EQ(ReadLanguage(), QStringLiteral("de"));

    RenderSettings().Language = QStringLiteral("pt_BR");
    CSettingDlg kept(m_host);
    EXPECT_EQ(kept.language(), QStringLiteral("pt_BR"));
    kept.okButton()->click(); // unchanged: no word about the next start
    EXPECT_EQ(kept.result(), QDialog::Accepted);
    EXPECT_EQ(RenderSettings().Language, QStringLiteral("pt_BR"));
}

TEST_F(SettingDlgTest, ModeSwitchReopensOnlyWhenTheModeReallyChanged)
{
    struct Case {
        int switches;
        std::vector<int> sent;
    };
    const Case cases[] = {
        {0, {CSettingDlg::kSaveRenderSettings}},
        {1, {CSettingDlg::kReopenRecording, CSettingDlg::kSaveRenderSettings}},
        {2, {CSettingDlg::kSaveRenderSettings}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.switches);
        RenderSettings().AutoRender = false;
        m_sent.clear();
        CSettingDlg dlg(m_host);
        for (int i = 0; i < c.switches; ++i)
            dlg.switchButton()->click();
        EXPECT_EQ(dlg.modeLabel()->text(),
                  c.switches % 2 ? CSettingDlg::ModeNameAutomatic() : CSettingDlg::ModeNameManual());
        dlg.okButton()->click();
        EXPECT_EQ(m_sent, c.sent);
        EXPECT_EQ(RenderSettings().AutoRender, c.switches % 2 == 1);
    }
}

// The keys go down the left column first, as before the right column's
// controls existed, then through the right column.
TEST_F(SettingDlgTest, TabGoesDownTheLeftColumnThenTheRight)
{
    CSettingDlg dlg(m_host);
    const std::vector<QWidget*> expected{dlg.pathEdit(),   dlg.switchButton(), dlg.restoreButton(), dlg.languageBox(),
                                         dlg.speedUnitBox(), dlg.okButton(),  dlg.cancelButton()};
    QWidget* w = dlg.pathEdit();
    for (std::size_t i = 1; i < expected.size(); ++i) {
        w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus))
            w = w->nextInFocusChain();
        EXPECT_EQ(w, expected[i]) << i;
    }
}

TEST_F(SettingDlgTest, CancelChangesNothing)
{
    CSettingDlg dlg(m_host);
    dlg.pathEdit()->setText(QStringLiteral("Other"));
    dlg.switchButton()->click();
    dlg.cancelButton()->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_TRUE(m_sent.empty());
    EXPECT_EQ(RenderSettings().SnapShotPath, DefaultSnapShotPath());
    EXPECT_FALSE(RenderSettings().AutoRender);
}

TEST_F(SettingDlgTest, RestoreDefaultsAsksThenResetsReopensAndEndsTheProgram)
{
    RenderSettings().AutoRender = true;
    RenderSettings().SnapShotPath = QStringLiteral("Shots");
    SaveRenderSettings(RenderSettings());
    CSettingDlg dlg(m_host);
    dlg.show();

    QString question;
    answerNextMessageBox(QMessageBox::Cancel, &question);
    dlg.restoreButton()->click();
    EXPECT_EQ(question, CSettingDlg::RestoreQuestion());
    EXPECT_TRUE(m_sent.empty());
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(m_mainWindowCloses, 0);

    answerNextMessageBox(QMessageBox::Ok, nullptr);
    dlg.restoreButton()->click();
    EXPECT_EQ(m_sent, (std::vector<int>{CSettingDlg::kResetSettings, CSettingDlg::kReopenRecording}));
    EXPECT_EQ(dlg.pathEdit()->text(), DefaultSnapShotPath()) << "refreshed from the reset settings";
    EXPECT_EQ(dlg.modeLabel()->text(), CSettingDlg::ModeNameManual());
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(m_mainWindowCloses, 1);
    CERegKey key;
    ASSERT_EQ(key.Open(RegHive::CurrentUser, kSettingsKey, KEY_READ), ERROR_SUCCESS);
    quint32 value = 0;
    EXPECT_EQ(key.QueryDWORDValue(value, u"AutoRender"), ERROR_FILE_NOT_FOUND);
}

// A settings file that cannot be written: the reset says so, changes nothing
// and the program stays open.
TEST_F(SettingDlgTest, RestoreThatCannotWriteSaysSoAndKeepsTheProgram)
{
    test::SmallDisk disk(64);
    if (!disk.Mounted())
        GTEST_SKIP() << "cannot mount a RAM disk here";
    makeMachineWideUnwritable();
    pointScopesAt(m_root.filePath(QStringLiteral("blocker/machine")), disk.Path());
    RenderSettings().AutoRender = true;
    RenderSettings().SnapShotPath = QStringLiteral("Shots");
    SaveRenderSettings(RenderSettings());
    ASSERT_TRUE(disk.MakeReadOnly());

    CSettingDlg dlg(m_host);
    dlg.show();
    QStringList boxes;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxes << box->text();
            box->button(box->standardButtons() & QMessageBox::Ok ? QMessageBox::Ok : QMessageBox::Cancel)->click();
        }
    });
    answer.start(5);
    dlg.restoreButton()->click();
    answer.stop();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[1], CSettingDlg::RestoreFailedText());
    EXPECT_EQ(m_sent, (std::vector<int>{CSettingDlg::kResetSettings}));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(m_mainWindowCloses, 0);
    EXPECT_FALSE(RenderSettings().bSettingsReset);
    EXPECT_TRUE(RenderSettings().AutoRender);
    EXPECT_EQ(ReadSnapShotPath(), QStringLiteral("Shots"));
}

// OK with a settings file that cannot be written: the user hears that the
// settings were not saved; they hold for this run.
TEST_F(SettingDlgTest, OkThatCannotWriteSaysSoAndTheSettingsHoldForTheRun)
{
    test::SmallDisk disk(64);
    if (!disk.Mounted())
        GTEST_SKIP() << "cannot mount a RAM disk here";
    makeMachineWideUnwritable();
    pointScopesAt(m_root.filePath(QStringLiteral("blocker/machine")), disk.Path());
    RenderSettings().SnapShotPath = QStringLiteral("Shots");
    ASSERT_TRUE(SaveRenderSettings(RenderSettings()));
    ASSERT_TRUE(disk.MakeReadOnly());

    CSettingDlg dlg(m_host);
    dlg.show();
    dlg.pathEdit()->setText(QStringLiteral("Other"));
    QString said;
    answerNextMessageBox(QMessageBox::Ok, &said);
    dlg.okButton()->click();
    EXPECT_EQ(said, CSettingDlg::SaveFailedText());
    EXPECT_EQ(m_sent, (std::vector<int>{CSettingDlg::kReselectOpened, CSettingDlg::kSaveRenderSettings}));
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(RenderSettings().SnapShotPath, QStringLiteral("Other")) << "for this run";
    EXPECT_EQ(ReadSnapShotPath(), QStringLiteral("Shots")) << "the file is as it was";
}

TEST_F(SettingDlgTest, RestoreWithoutModeChangeDoesNotReopen)
{
    CSettingDlg dlg(m_host);
    answerNextMessageBox(QMessageBox::Ok, nullptr);
    dlg.restoreButton()->click();
    EXPECT_EQ(m_sent, (std::vector<int>{CSettingDlg::kResetSettings}));
}

TEST_F(SettingDlgTest, PreviewWithCreationMakesTheFolderOrFallsBackToTheSource)
{
    CSettingDlg dlg(m_host);
    dlg.pathEdit()->setText(QStringLiteral("Shots/Day1"));
    EXPECT_EQ(dlg.GetPreviewPath(true), underSource(QStringLiteral("Shots/Day1")));
    EXPECT_TRUE(QDir(m_source.filePath(QStringLiteral("Shots/Day1"))).exists());

    test::writeFile(m_source.path(), QStringLiteral("plain"), "not a folder");
    dlg.pathEdit()->setText(QStringLiteral("plain"));
    EXPECT_EQ(dlg.GetPreviewPath(true), QDir::toNativeSeparators(m_source.path()));
}

// ------------------------------------------------------------ about

TEST(AboutDlgTest, PictureSizedWindowWithVersionLinkAndNotice)
{
    CAboutDlg dlg;
    dlg.show();
    EXPECT_EQ(dlg.size(), QSize(446, 316));
    EXPECT_EQ(dlg.linkLabel()->geometry(), QRect(30, 316 - 35, 300, 20));
    EXPECT_EQ(dlg.okButton()->geometry(), QRect(446 - 70, 316 - 35, 60, 25));
    EXPECT_TRUE(dlg.linkLabel()->openExternalLinks());
    EXPECT_TRUE(dlg.linkLabel()->text().contains(CAboutDlg::WebAddress()));
    EXPECT_TRUE(dlg.linkLabel()->text().startsWith(QStringLiteral("Visit our website ")));

    const QRegularExpression version(
        QStringLiteral(R"(^Version: %1\nBuild: [A-Z][a-z]{2} [ \d]\d \d{4}$)").arg(QRegularExpression::escape(QStringLiteral(WENDAX_VERSION))));
    EXPECT_TRUE(version.match(CAboutDlg::VersionText()).hasMatch()) << CAboutDlg::VersionText().toStdString();
    EXPECT_FALSE(CAboutDlg::LegalNotice().isEmpty());

    // The picture fills the window and the texts are drawn over it, from (30, 125).
    const QImage shot = dlg.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage picture = art::AboutBackground(shot.devicePixelRatioF()).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shot.pixel(5, 5), picture.pixel(5, 5));
    int changed = 0;
    for (int y = 125; y < 230; ++y)
        for (int x = 30; x < 300; ++x)
            changed += shot.pixel(x, y) != picture.pixel(x, y);
    EXPECT_GT(changed, 200) << "version and notice text";
    saveScreenshot(dlg, QStringLiteral("about_dlg"));
}

// ------------------------------------------------------------ progress

// Ends a modal run that went wrong instead of hanging the test.
void armWatchdog(CProgressDlg& dlg, bool* fired)
{
    QTimer::singleShot(std::chrono::seconds(30), &dlg, [&dlg, fired] {
        *fired = true;
        dlg.done(-1);
    });
}

TEST(ProgressDlgTest, RangeAndPositionShowDoneOverTotal)
{
    CProgressDlg dlg;
    dlg.show();
    QCoreApplication::processEvents();
    dlg.SetProgressRange(40, 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dlg.bRangeSet);
    EXPECT_EQ(dlg.label()->text(), QStringLiteral("0 of 40"));
    EXPECT_EQ(dlg.bar()->maximum(), 40);
    dlg.SetProgressPos(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg.label()->text(), QStringLiteral("1 of 40"));
    EXPECT_EQ(dlg.bar()->value(), 1);
    dlg.SetProgressPos(39);
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg.label()->text(), QStringLiteral("40 of 40"));
    dlg.SetProgressPhase(QStringLiteral("Checking recordings"));
    dlg.SetProgressPos(19);
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg.label()->text(), QStringLiteral("Checking recordings: 20 of 40"));
    saveScreenshot(dlg, QStringLiteral("progress_dlg"));
    dlg.hide();
}

// The worker's range of 404 was asked for before the window existed and
// never reached the bar: the count still shows against 404, never past the
// bar's default of 100; a run without a count shows what it does.
TEST(ProgressDlgTest, ACountNeverPassesItsTotal)
{
    CProgressDlg dlg;
    dlg.SetProgressRange(0, 0);
    dlg.SetProgressPhase(QStringLiteral("Checking recordings"));
    dlg.ChangeProgressRange(404, 0); // no window yet: lost
    dlg.show();
    QCoreApplication::processEvents();
    dlg.SetProgressPos(389);
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg.label()->text(), QStringLiteral("Checking recordings: 390 of 404"));
    EXPECT_EQ(dlg.bar()->maximum(), 404);
    EXPECT_EQ(dlg.bar()->value(), 390);

    dlg.SetProgressRange(0, 0);
    dlg.SetProgressPhase(QStringLiteral("Reading the recording's telemetry"));
    dlg.SetProgressPos(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg.label()->text(), QStringLiteral("Reading the recording's telemetry\u2026"));
    dlg.hide();
}

TEST(ProgressDlgTest, CallsWithoutAWindowChangeOnlyTheFlags)
{
    CProgressDlg dlg;
    const int valueBefore = dlg.bar()->value();
    const QString labelBefore = dlg.label()->text();
    dlg.bFinished = true;
    dlg.SetProgressRange(40, 0);
    dlg.SetProgressPos(3);
    QCoreApplication::processEvents();
    EXPECT_FALSE(dlg.bFinished);
    EXPECT_FALSE(dlg.bRangeSet);
    EXPECT_EQ(dlg.bar()->value(), valueBefore);
    EXPECT_EQ(dlg.label()->text(), labelBefore);
    dlg.FinishProgress();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dlg.bFinished);
    EXPECT_FALSE(dlg.isVisible());
}

// The dialog, counting the worker's looks for its window.
class LookCountingDlg : public CProgressDlg {
public:
    mutable std::atomic<int> looks{0};

protected:
    bool WindowExists() const override
    {
        ++looks;
        return CProgressDlg::WindowExists();
    }
};

TEST(ProgressDlgTest, WorkerThatFinishesBeforeTheWindowExistsClosesItOnceShown)
{
    LookCountingDlg dlg;
    std::promise<void> waiting;
    std::thread worker([&] {
        dlg.SetProgressRange(0, 0);
        dlg.RepeatRangeIfMissing(0, 0);
        waiting.set_value();
        dlg.FinishWhenShown();
    });
    waiting.get_future().wait();
    const int looked = dlg.looks;
    EXPECT_FALSE(dlg.bRangeSet) << "no window yet";
    // In its wait for the window: it looked, found none, and looked again.
    EXPECT_TRUE(test::waitFor([&] { return dlg.looks >= looked + 2; }));
    EXPECT_FALSE(dlg.bFinished) << "the worker waits for the window before finishing";
    bool timedOut = false;
    armWatchdog(dlg, &timedOut);
    EXPECT_EQ(dlg.ShowProgress(), QDialog::Accepted);
    worker.join();
    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(dlg.bFinished);
    EXPECT_FALSE(dlg.isVisible());
}

TEST(ProgressDlgTest, CancelFinishesTheRunAndStopsTheWorkerAtItsNextItem)
{
    CProgressDlg dlg;
    constexpr int kItems = 100000;
    std::atomic<int> itemsDone{0};
    std::atomic<bool> workerFinishedIt{false};
    std::mutex mutex;
    std::condition_variable turned;
    int turns = 0; // of the dialog's thread, counted by its poll
    std::thread worker([&] {
        dlg.SetProgressRange(kItems, 0);
        for (int i = 0; i < kItems; ++i) {
            dlg.RepeatRangeIfMissing(kItems, 0);
            if (dlg.bFinished)
                break;
            dlg.SetProgressPos(i);
            ++itemsDone;
            // Each item lasts a turn of the dialog's thread: the run still
            // goes on when the user cancels.
            std::unique_lock lock(mutex);
            const int now = turns;
            turned.wait(lock, [&] { return turns > now || dlg.bFinished; });
        }
        if (!dlg.bFinished)
            workerFinishedIt = true;
        dlg.FinishWhenShown();
    });
    // Cancel once the worker's progress shows.
    auto* poll = new QTimer(&dlg);
    QObject::connect(poll, &QTimer::timeout, &dlg, [&] {
        {
            const std::lock_guard lock(mutex);
            ++turns;
            if (dlg.bar()->value() >= 3) {
                poll->stop();
                dlg.cancelButton()->click();
            }
        }
        turned.notify_all();
    });
    poll->start(5);
    bool timedOut = false;
    armWatchdog(dlg, &timedOut);
    EXPECT_EQ(dlg.ShowProgress(), QDialog::Accepted);
    worker.join();
    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(dlg.bFinished);
    EXPECT_FALSE(dlg.bRangeSet);
    EXPECT_FALSE(workerFinishedIt);
    EXPECT_LT(itemsDone, kItems);
    EXPECT_GE(itemsDone, 3);
}

TEST(ProgressDlgTest, ScanThatFindsNothingStillShowsAndClosesTheDialogEachRun)
{
    QTemporaryDir empty;
    CXRKFileDetect scanner;
    scanner.AddDefaultExts();
    scanner.SetMakeThumbnails(false);
    scanner.SetRootPath(empty.path());
    CProgressDlg dlg;
    scanner.SetProgress(&dlg);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        std::atomic<int> found{-1};
        std::thread worker([&] { found = scanner.ScanAll(); });
        bool timedOut = false;
        armWatchdog(dlg, &timedOut);
        EXPECT_EQ(dlg.ShowProgress(), QDialog::Accepted);
        worker.join();
        EXPECT_FALSE(timedOut);
        EXPECT_EQ(found, 0);
        EXPECT_TRUE(dlg.bFinished);
        EXPECT_EQ(dlg.label()->text(), QStringLiteral("Reading telemetry\u2026")) << "the phase, never 0/0";
    }
}

} // namespace

TEST_F(SettingDlgTest, EventSettingsShowTheChosenUnitAndAreStoredAtOnce)
{
    SEventSettings stored;
    stored.thresholds.speedLimitKmh = 100;
    ASSERT_TRUE(WriteEventSettings(stored));
    CSettingDlg dlg(m_host);
    dlg.speedUnitBox()->setCurrentIndex(dlg.speedUnitBox()->findData(int(ESpeedUnit::Mph)));
    const auto answer = [](const std::function<void(CEventSettingsDlg&)>& act) {
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
            auto* events = qobject_cast<CEventSettingsDlg*>(QApplication::activeModalWidget());
            if (!events)
                return;
            poll->stop();
            poll->deleteLater();
            act(*events);
        });
        poll->start(5);
    };
    QString limitShown;
    answer([&limitShown](CEventSettingsDlg& events) {
        limitShown = events.SpeedLimitBox()->text();
        events.BrakeBox()->setValue(0.5);
        events.KindBox(EEventKind::Stop)->setChecked(false);
        events.accept();
    });
    dlg.eventsButton()->click();
    EXPECT_EQ(limitShown, QStringLiteral("62 mph")) << "in the unit chosen in the dialog";
    const SEventSettings read = ReadEventSettings();
    EXPECT_EQ(read.thresholds.brakeG, 0.5);
    EXPECT_EQ(read.thresholds.speedLimitKmh, 100) << "a limit left as it was stays exact";
    EXPECT_EQ(read.thresholds.kinds, kAllEventKinds & ~EventKindBit(EEventKind::Stop));
    EXPECT_EQ(std::count(m_sent.begin(), m_sent.end(), int(CSettingDlg::kEventSettingsChanged)), 1);

    // A limit set in mph is kept as the km/h it means; Cancel changes nothing.
    answer([](CEventSettingsDlg& events) {
        events.SpeedLimitBox()->setValue(50);
        events.accept();
    });
    dlg.eventsButton()->click();
    EXPECT_EQ(ReadEventSettings().thresholds.speedLimitKmh, 80);
    answer([](CEventSettingsDlg& events) {
        events.BrakeBox()->setValue(0.9);
        events.reject();
    });
    dlg.eventsButton()->click();
    EXPECT_EQ(ReadEventSettings().thresholds.brakeG, 0.5);
    EXPECT_EQ(std::count(m_sent.begin(), m_sent.end(), int(CSettingDlg::kEventSettingsChanged)), 2);
}
