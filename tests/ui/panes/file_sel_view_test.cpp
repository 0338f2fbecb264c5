// The play list pane on real folders, real scans behind the real progress
// dialog and a mount table that stands in for the system's: the sources it
// offers, the settings it keeps, what it tells the frame, moving through the
// list and saving a copy. Settings live in a sandbox.

#include "core/app_globals.h"
#include "core/files/folders.h"
#include "core/files/recording_id.h"
#include "core/scan/file_checks.h"
#include "core/settings_sandbox.h"
#include "core/settings_store.h"
#include "ui/dialogs/progress_dlg.h"
#include "ui/frame/hub_messages.h"
#include "ui/frame/main_frame.h"
#include "ui/panes/disk_combo_box.h"
#include "ui/panes/file_sel_view.h"
#include "ui/panes/recordings_list.h"

#include "ui/widgets/gdip_button.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QImage>
#include <QLabel>
#include <QStatusBar>
#include <QSettings>
#include <QThread>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QTextDocument>
#include <QToolTip>
#include <QMimeData>
#include <QDragEnterEvent>
#include <QHelpEvent>
#include <QUrl>
#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>
#include <sys/stat.h>


namespace wendax {
namespace {

using test::waitFor;

class FileSelViewTest : public test::SettingsTest, public IMessageHub {
protected:
    void SetUp() override
    {
        // The program's folder is also the user folder it starts with; its
        // helpers sit beside it as in an installed tree.
        m_program = path(QStringLiteral("bin"));
        m_helpers = path(QStringLiteral("libexec/wendax"));
        QDir().mkpath(m_program);
        QDir().mkpath(m_helpers);
        SetProgramFolderOverride(m_program);
        m_mounts = path(QStringLiteral("mounts"));
        setMounts({});
        qputenv("WENDAX_MOUNT_TABLE", m_mounts.toLocal8Bit());
        qputenv("WENDAX_SYS_BLOCK", path(QStringLiteral("sys")).toLocal8Bit());
        SetMainWindowHub(this);
        g_bAppClosing = false; // a frame of an earlier test in this process has gone
    }
    void TearDown() override
    {
        SetMainWindowHub(nullptr);
        qunsetenv("WENDAX_MOUNT_TABLE");
        qunsetenv("WENDAX_SYS_BLOCK");
        SetProgramFolderOverride(QString());
    }

    std::int64_t HandleHubMessage(const SHubMessage& m) override
    {
        // What the user would read in the frame's box, kept apart.
        if (m.nMessage == UM_REPORT_ERROR) {
            m_messages << m.pError->UserText();
            return 0;
        }
        m_sent.push_back(m);
        return m.nMessage == UM_PLAYS_SHORT_OF_END ? m_shortOfEnd : 0;
    }
    void QueueHubMessage(const SHubMessage& m) override { m_posted.push_back(m); }

    QString path(const QString& relative) const { return m_root.filePath(relative); }

    // Cards mounted in this order; each is a removable device with REC and EmgRec.
    void setMounts(const QStringList& cards)
    {
        QByteArray table = "/dev/sda1 / ext4 rw 0 0\n";
        for (int i = 0; i < cards.size(); ++i) {
            const QString device = QStringLiteral("sdz%1").arg(i);
            test::writeFile(path(QStringLiteral("sys/") + device), QStringLiteral("removable"), "1\n");
            QDir().mkpath(cards[i] + QStringLiteral("/REC"));
            QDir().mkpath(cards[i] + QStringLiteral("/EmgRec"));
            table += "/dev/" + device.toLatin1() + ' ' + cards[i].toLocal8Bit() + " vfat rw 0 0\n";
        }
        test::writeFile(m_root.path(), QStringLiteral("mounts"), table);
    }

    // A video file with its write time `minute` minutes after 08:00.
    QString addVideo(const QString& file, int minute, const QByteArray& bytes = {})
    {
        const QString p = test::writeFile(QFileInfo(file).absolutePath(), QFileInfo(file).fileName(),
                                          bytes.isEmpty() ? file.toUtf8() : bytes);
        QFile f(p);
        f.open(QIODevice::ReadWrite);
        f.setFileTime(QDateTime(QDate(2026, 12, 16), QTime(8, minute)), QFileDevice::FileModificationTime);
        return p;
    }

    // A generated card in the program folder (the first source): small,
    // short recordings, no emergency or broken one. The first drive's
    // telemetry is in side files, the others' in their containers.
    void makeDemoCard(int drives, int videosPerDrive)
    {
        const test::ProcessResult made = test::runProcess(test::binDir() + QStringLiteral("/wendax-democard"),
            {QStringLiteral("--out"), m_program, QStringLiteral("--drives"), QString::number(drives),
             QStringLiteral("--videos-per-drive"), QString::number(videosPerDrive), QStringLiteral("--seconds"), QStringLiteral("2"),
             QStringLiteral("--size"), QStringLiteral("64x48"), QStringLiteral("--fps"), QStringLiteral("1"),
             QStringLiteral("--emergency"), QStringLiteral("0"), QStringLiteral("--broken"), QStringLiteral("0"), QStringLiteral("--quiet")});
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    }

    // With `realStatusBar`, notices go to the frame, as in the player.
    std::unique_ptr<CXRKFileSelView> makeView(bool realStatusBar = false, const QString& startFolder = {})
    {
        auto view = std::make_unique<CXRKFileSelView>(nullptr, startFolder);
        view->Scanner().SetMakeThumbnails(false);
        view->Scanner().SetGeocoder(ReverseGeocodeFn{});
        view->SetQuestionSink([this](QWidget*, const QString& text) {
            m_questions << text;
            return m_answer;
        });
        if (!realStatusBar) {
            view->SetStatusSink([this](QWidget*, const QString& text, const QString& details) {
                m_status = text;
                m_statusDetails = details;
            });
        }
        QObject::connect(view.get(), &CXRKFileSelView::recordingListFilled, [this] { ++m_fills; });
        view->resize(400, 600);
        return view;
    }
    std::unique_ptr<CXRKFileSelView> makeScannedView()
    {
        auto view = makeView();
        EXPECT_TRUE(waitFor([&] { return m_fills == 1; }));
        return view;
    }

    QStringList selectorPaths(const CXRKFileSelView& view) const
    {
        QStringList paths;
        for (int i = 0; i < view.Selector()->count(); ++i)
            paths << view.Selector()->DiskAt(i)->szPath.str();
        return paths;
    }
    int countSent(int number) const
    {
        return int(std::count_if(m_sent.begin(), m_sent.end(), [&](const SHubMessage& m) { return m.nMessage == number; }));
    }
    QSettings userSettings() const { return QSettings(userFile(), QSettings::IniFormat); }

    QString m_program, m_helpers, m_mounts;
    std::vector<SHubMessage> m_sent, m_posted;
    QStringList m_messages, m_questions;
    bool m_answer = false;
    std::int64_t m_shortOfEnd = 0; // the frame's answer: the recording asked about plays before its end
    QString m_status, m_statusDetails;
    int m_fills = 0;
};

TEST_F(FileSelViewTest, FirstStartTakesTheProgramFolderEvenWithACardInserted)
{
    const QString card = path(QStringLiteral("media/CARD"));
    setMounts({card});
    auto view = makeScannedView();
    EXPECT_EQ(view->UserFolder(), m_program);
    EXPECT_EQ(view->GetSourcePath(), m_program);
    EXPECT_EQ(selectorPaths(*view), (QStringList{card + QStringLiteral("/REC"), card + QStringLiteral("/EmgRec"), m_program}));
    EXPECT_EQ(view->Selector()->currentIndex(), 2);
    EXPECT_EQ(userSettings().value(QStringLiteral("DefaultPath")).toString(), m_program);
    EXPECT_EQ(userSettings().value(QStringLiteral("BackupPath")).toString(), m_program);
    EXPECT_TRUE(waitFor([&] { return !m_posted.empty(); }));
    EXPECT_EQ(m_posted.back().nMessage, UM_CARD_PRESENT);
    EXPECT_EQ(m_posted.back().lParam, 1);
    // The scan released the catalog first: playback stopped, nothing open.
    EXPECT_EQ(countSent(UM_STOP_PLAYBACK), 1);
    EXPECT_EQ(countSent(UM_OPEN_RECORDING), 1);
    EXPECT_EQ(view->CycleMode(), 1);
}

TEST_F(FileSelViewTest, TwoCardsAreOfferedInMountOrderBeforeTheUserFolder)
{
    const QString f = path(QStringLiteral("media/F")), e = path(QStringLiteral("media/E"));
    setMounts({f, e});
    auto view = makeScannedView();
    EXPECT_EQ(selectorPaths(*view), (QStringList{f + QStringLiteral("/REC"), f + QStringLiteral("/EmgRec"),
                                                 e + QStringLiteral("/REC"), e + QStringLiteral("/EmgRec"), m_program}));
}

TEST_F(FileSelViewTest, DefaultPathOfAMissingCardScansTheFirstSourceAndKeepsTheSetting)
{
    const QString card = path(QStringLiteral("media/CARD"));
    setMounts({card});
    addVideo(card + QStringLiteral("/REC/a.avi"), 1);
    ReadSourcePaths(); // creates the key
    ASSERT_TRUE(WriteSourcePaths(QStringLiteral("/gone/REC"), m_program));
    auto view = makeScannedView();
    EXPECT_EQ(view->GetSourcePath(), card + QStringLiteral("/REC"));
    EXPECT_EQ(view->Scanner().GetCount(), 1);
    EXPECT_EQ(userSettings().value(QStringLiteral("DefaultPath")).toString(), QStringLiteral("/gone/REC"));
}

TEST_F(FileSelViewTest, RowsPlayThroughTheHubAndSelectRelativeStopsAtBothEnds)
{
    for (int i = 0; i < 3; ++i)
        addVideo(m_program + QStringLiteral("/v%1.avi").arg(i), i);
    auto view = makeScannedView();
    CListBoxCH* list = view->List();
    ASSERT_EQ(list->GetCount(), 6); // three drives of one video each
    EXPECT_FALSE(view->SelectRelative(+1)); // nothing selected after a refill
    EXPECT_TRUE(view->SelectFirst()); // the Page keys with nothing open
    EXPECT_EQ(list->GetCurSel(), 1);
    list->clearSelection();

    m_sent.clear();
    list->SelectRow(1);
    view->PlaySelected();
    ASSERT_EQ(m_sent.size(), 1u); // an avi without side file: no rescan, no dialog
    EXPECT_EQ(m_sent[0].nMessage, UM_OPEN_RECORDING);
    EXPECT_EQ(m_sent[0].pVideo, view->Scanner().GetVideo(0));

    EXPECT_FALSE(view->SelectRelative(-1));
    EXPECT_EQ(list->GetCurSel(), 1);
    EXPECT_TRUE(view->SelectRelative(+1));
    EXPECT_EQ(list->GetCurSel(), 3);
    list->SelectRow(5);
    EXPECT_FALSE(view->SelectRelative(+1));
    EXPECT_EQ(list->GetCurSel(), 5);

    // A click plays the row as PlaySelected does, also on the row that the
    // focus made current without selecting it.
    list->clearSelection();
    list->selectionModel()->setCurrentIndex(list->Rows()->index(3), QItemSelectionModel::NoUpdate);
    QCoreApplication::processEvents();
    m_sent.clear();
    view->show();
    const QPoint at = list->visualRect(list->Rows()->index(3)).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, list->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, list->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &release);
    EXPECT_TRUE(waitFor([&] { return countSent(UM_OPEN_RECORDING) == 1; }));
    EXPECT_EQ(m_sent.back().pVideo, view->Scanner().GetVideo(1));
}

TEST_F(FileSelViewTest, AClickOnTheRowThatPlaysGoesOnUnlessItsEndWasReached)
{
    for (int i = 0; i < 2; ++i)
        addVideo(m_program + QStringLiteral("/v%1.avi").arg(i), i);
    auto view = makeScannedView();
    view->show();
    CListBoxCH* list = view->List();
    const auto clickRow = [&](int row) {
        const QPoint at = list->visualRect(list->Rows()->index(row)).center();
        for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent click(type, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(list->viewport(), &click);
        }
    };
    m_sent.clear();
    clickRow(1);
    ASSERT_TRUE(waitFor([&] { return countSent(UM_OPEN_RECORDING) == 1; }));
    EXPECT_EQ(countSent(UM_PLAYS_SHORT_OF_END), 0) << "another row plays without asking";

    // Playing: the click asks about that recording and leaves it alone.
    m_shortOfEnd = 1;
    clickRow(1);
    ASSERT_TRUE(waitFor([&] { return countSent(UM_PLAYS_SHORT_OF_END) == 1; }));
    EXPECT_EQ(m_sent.back().pVideo, view->Scanner().GetVideo(0));
    QCoreApplication::processEvents();
    EXPECT_EQ(countSent(UM_OPEN_RECORDING), 1);

    // After its end: played again.
    m_shortOfEnd = 0;
    clickRow(1);
    ASSERT_TRUE(waitFor([&] { return countSent(UM_OPEN_RECORDING) == 2; }));
    EXPECT_EQ(m_sent.back().pVideo, view->Scanner().GetVideo(0));

    // Another row is another recording, whatever plays.
    m_shortOfEnd = 1;
    clickRow(3);
    ASSERT_TRUE(waitFor([&] { return countSent(UM_OPEN_RECORDING) == 3; }));
    EXPECT_EQ(m_sent.back().pVideo, view->Scanner().GetVideo(1));
    EXPECT_EQ(countSent(UM_PLAYS_SHORT_OF_END), 2);
}

TEST_F(FileSelViewTest, AFolderFromTheCommandLineIsScannedWhateverTheSettingsHold)
{
    // The stored folder stays (the settings file may not take another).
    const QString stored = path(QStringLiteral("stored"));
    addVideo(stored + QStringLiteral("/old.avi"), 1);
    ReadSourcePaths(); // makes the key
    ASSERT_TRUE(WriteSourcePaths(stored, stored));
    const QString given = path(QStringLiteral("given"));
    addVideo(given + QStringLiteral("/new.avi"), 2);

    auto view = makeView(false, given);
    ASSERT_TRUE(waitFor([&] { return m_fills == 1; }));
    EXPECT_EQ(view->Scanner().GetRootPath(), given);
    EXPECT_EQ(view->UserFolder(), given);
    ASSERT_EQ(view->Scanner().GetCount(), 1);
    EXPECT_EQ(view->Scanner().GetVideo(0)->VideoPath(), given + QStringLiteral("/new.avi"));
    EXPECT_EQ(view->Selector()->SelectedDisk()->szPath.str(), given);
}

TEST_F(FileSelViewTest, OpenOnTheUserFolderDoesNotRescanAnotherFolderDoes)
{
    auto view = makeScannedView();
    view->SetFolderPicker([&](QWidget*, const QString& start) {
        EXPECT_EQ(start, m_program);
        return m_program;
    });
    view->OpenButton()->click();
    EXPECT_FALSE(view->IsBusy()) << "no scan started";
    EXPECT_EQ(m_fills, 1);

    const QString other = path(QStringLiteral("elsewhere"));
    addVideo(other + QStringLiteral("/x.avi"), 3);
    m_sent.clear();
    view->SetFolderPicker([&](QWidget*, const QString&) { return other; });
    view->OpenButton()->click();
    ASSERT_TRUE(waitFor([&] { return m_fills == 2; }));
    EXPECT_EQ(view->UserFolder(), other);
    EXPECT_EQ(view->GetSourcePath(), other);
    EXPECT_EQ(selectorPaths(*view).back(), other);
    EXPECT_EQ(view->Selector()->SelectedDisk()->szPath.str(), other);
    EXPECT_EQ(view->List()->GetCount(), 2);
    EXPECT_EQ(m_sent.front().nMessage, UM_STOP_PLAYBACK);
    EXPECT_EQ(m_sent.back().nMessage, UM_OPEN_RECORDING);
    EXPECT_EQ(m_sent.back().pVideo, nullptr);
    EXPECT_EQ(userSettings().value(QStringLiteral("DefaultPath")).toString(), other);
    EXPECT_EQ(userSettings().value(QStringLiteral("BackupPath")).toString(), other);
}

TEST_F(FileSelViewTest, PlayModeButtonTogglesAndStoresTheMode)
{
    auto view = makeScannedView();
    view->PlayModeButton()->click();
    EXPECT_EQ(view->CycleMode(), 0);
    EXPECT_EQ(ReadCycleMode(), 0);
    view->PlayModeButton()->click();
    EXPECT_EQ(ReadCycleMode(), 1);
}

// A JPEG whose EXIF user comment carries `id` as the player writes it.
void writeSnapshot(const QString& file, const QString& id)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QImage picture(160, 120, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(file, "JPG"));
    auto image = Exiv2::ImageFactory::open(file.toStdString());
    image->readMetadata();
    std::vector<Exiv2::byte> bytes;
    for (const QChar c : id) {
        bytes.push_back(Exiv2::byte(c.unicode()));
        bytes.push_back(0);
    }
    bytes.insert(bytes.end(), {0, 0});
    Exiv2::ExifData exif;
    Exiv2::DataValue value(bytes.data(), long(bytes.size()), Exiv2::invalidByteOrder, Exiv2::undefined);
    exif.add(Exiv2::ExifKey("Exif.Photo.UserComment"), &value);
    image->setExifData(exif);
    image->writeMetadata();
}

TEST_F(FileSelViewTest, SnapshotsFollowTheOpenedVideoAndACopyTakesVideoAndSideFile)
{
    const QString video = addVideo(m_program + QStringLiteral("/clip.MOV"), 1, "video bytes");
    test::writeFile(m_program, QStringLiteral("clip.nme"), "$GPRMC,,V*00\r\n");
    const QString id = ComputeRecordingId(video);
    writeSnapshot(m_program + QStringLiteral("/Images/clip_61500.jpg"), id);
    auto view = makeScannedView();
    CListBoxCH* list = view->List();
    list->SelectRow(1);
    ASSERT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->EntryAt(2)->szName.str(), QStringLiteral("01:01"));

    // A snapshot taken since shows up when the opened video is reselected.
    writeSnapshot(m_program + QStringLiteral("/Images/clip_3723000.jpg"), id);
    view->ReselectOpenedVideo();
    EXPECT_EQ(list->GetCount(), 4);
    EXPECT_EQ(list->GetCurSel(), 1);

    // Choosing a snapshot row shows it.
    m_sent.clear();
    list->SelectRow(2);
    view->PlaySelected();
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0].nMessage, UM_SHOW_SNAPSHOT);
    EXPECT_EQ(m_sent[0].pImage, list->EntryAt(2));

    // Saving from the snapshot row copies its video and the side file.
    const QString out = path(QStringLiteral("backup"));
    QDir().mkpath(out);
    view->SetSavePicker([&](QWidget*, const QString& initial, const QString& extension) {
        EXPECT_EQ(initial, m_program + QStringLiteral("/clip"));
        EXPECT_EQ(extension, QStringLiteral("MOV"));
        return out + QStringLiteral("/drive.bin");
    });
    view->SaveSelectedAs();
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
    QFile copy(out + QStringLiteral("/drive.MOV")), side(out + QStringLiteral("/drive.nme"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "video bytes");
    ASSERT_TRUE(side.open(QIODevice::ReadOnly));
    EXPECT_EQ(side.readAll(), "$GPRMC,,V*00\r\n");
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), 2); // no temporaries left

    // Onto itself, even when the user agrees to replace it: refused with a
    // message, the original untouched.
    m_answer = true;
    view->SetSavePicker([&](QWidget*, const QString&, const QString&) { return video; });
    view->SaveSelectedAs();
    ASSERT_EQ(m_messages.size(), 1);
    QFile original(video);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(original.readAll(), "video bytes");
}

// Saving a copy asks by the names that will be written, keeps both originals
// when the user says no, and writes the pair or nothing.
TEST_F(FileSelViewTest, ACopyAsksByTheNamesWrittenAndWritesThePairOrNothing)
{
    addVideo(m_program + QStringLiteral("/clip.MOV"), 1, "video bytes");
    test::writeFile(m_program, QStringLiteral("clip.NMEA"), "$GPRMC,,V*00\r\n");
    auto view = makeScannedView();
    view->List()->SelectRow(1);
    const QString out = path(QStringLiteral("backup"));
    const QString oldVideo = test::writeFile(out, QStringLiteral("trip.MOV"), "old video");
    const QString oldSide = test::writeFile(out, QStringLiteral("trip.NMEA"), "old side");
    const auto saveAs = [&](const QString& typed) {
        view->SetSavePicker([&, typed](QWidget*, const QString&, const QString&) { return QDir(out).filePath(typed); });
        view->SaveSelectedAs();
    };

    // "trip.mp4" writes trip.MOV and trip.NMEA: both are named in the question.
    saveAs(QStringLiteral("trip.mp4"));
    ASSERT_EQ(m_questions.size(), 1);
    EXPECT_TRUE(m_questions[0].contains(QDir::toNativeSeparators(oldVideo))) << m_questions[0].toStdString();
    EXPECT_TRUE(m_questions[0].contains(QDir::toNativeSeparators(oldSide))) << m_questions[0].toStdString();
    EXPECT_EQ(test::readFile(oldVideo), "old video");
    EXPECT_EQ(test::readFile(oldSide), "old side");
    EXPECT_TRUE(m_status.isEmpty());

    // Only the side file exists under the name typed: it alone is asked about.
    const QString otherSide = test::writeFile(out, QStringLiteral("other.NMEA"), "other side");
    saveAs(QStringLiteral("other"));
    ASSERT_EQ(m_questions.size(), 2);
    EXPECT_TRUE(m_questions[1].contains(QStringLiteral("other.NMEA")));
    EXPECT_FALSE(m_questions[1].contains(QStringLiteral("other.MOV")));
    EXPECT_FALSE(QFileInfo::exists(QDir(out).filePath(QStringLiteral("other.MOV"))));
    EXPECT_EQ(test::readFile(otherSide), "other side");

    // Yes replaces both; the status bar says so and the folder is remembered.
    m_answer = true;
    saveAs(QStringLiteral("trip.mp4"));
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
    EXPECT_EQ(test::readFile(oldVideo), "video bytes");
    EXPECT_EQ(test::readFile(oldSide), "$GPRMC,,V*00\r\n");
    EXPECT_TRUE(m_status.contains(QStringLiteral("trip.MOV"))) << m_status.toStdString();
    EXPECT_TRUE(m_statusDetails.contains(QDir::toNativeSeparators(oldSide)));
    EXPECT_EQ(ReadCopyFolder(), out);
    QString initial;
    view->SetSavePicker([&](QWidget*, const QString& start, const QString&) {
        initial = start;
        return QString();
    });
    view->SaveSelectedAs();
    EXPECT_EQ(QFileInfo(initial).absolutePath(), out);

    // The side file's name is a FIFO: the whole copy fails, no video is left
    // without its side file, the node stays.
    const QString fifo = QDir(out).filePath(QStringLiteral("piped.NMEA"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    m_status.clear();
    saveAs(QStringLiteral("piped"));
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].contains(QStringLiteral("not a regular file"))) << m_messages[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(QDir(out).filePath(QStringLiteral("piped.MOV"))));
    EXPECT_TRUE(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
    EXPECT_TRUE(m_status.isEmpty());
    EXPECT_TRUE(QDir(out).entryList(QDir::Hidden | QDir::Files).filter(QStringLiteral(".part")).isEmpty());
}

// A recording of two cameras: the rear camera's file goes along, under the
// same name in a Rear folder beside the copy, where a scan of that folder
// pairs it again; a copy that cannot write it writes nothing.
TEST_F(FileSelViewTest, ACopyOfTwoCamerasTakesTheRearAlongIntoItsFolder)
{
    addVideo(m_program + QStringLiteral("/20261216_081500_0001F.MOV"), 1, "front bytes");
    addVideo(m_program + QStringLiteral("/20261216_081500_0001R.MOV"), 1, "rear bytes");
    test::writeFile(m_program, QStringLiteral("20261216_081500_0001F.NMEA"), "$GPRMC,,V*00\r\n");
    auto view = makeScannedView();
    ASSERT_EQ(view->List()->GetCount(), 2) << "one drive, one recording";
    view->List()->SelectRow(1);
    const auto saveAs = [&](const QString& folder) {
        view->SetSavePicker([folder](QWidget*, const QString&, const QString&) { return folder + QStringLiteral("/crash"); });
        view->SaveSelectedAs();
    };

    const QString out = path(QStringLiteral("backup"));
    QDir().mkpath(out);
    saveAs(out);
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
    EXPECT_EQ(test::readFile(out + QStringLiteral("/crash.MOV")), "front bytes");
    EXPECT_EQ(test::readFile(out + QStringLiteral("/crash.NMEA")), "$GPRMC,,V*00\r\n");
    EXPECT_EQ(test::readFile(out + QStringLiteral("/Rear/crash.MOV")), "rear bytes");
    EXPECT_TRUE(m_status.contains(QStringLiteral("Rear/crash.MOV"))) << m_status.toStdString();

    // Asked about by its name when it exists; kept when the user says no.
    const QString again = path(QStringLiteral("again"));
    const QString oldRear = test::writeFile(again + QStringLiteral("/Rear"), QStringLiteral("crash.MOV"), "old rear");
    saveAs(again);
    ASSERT_EQ(m_questions.size(), 1);
    EXPECT_TRUE(m_questions[0].contains(QDir::toNativeSeparators(oldRear))) << m_questions[0].toStdString();
    EXPECT_EQ(test::readFile(oldRear), "old rear");
    EXPECT_FALSE(QFileInfo::exists(again + QStringLiteral("/crash.MOV")));

    // Where the camera's folder cannot be made (a file holds its name), the
    // copy fails whole: no front copy without its rear.
    const QString blocked = path(QStringLiteral("blocked"));
    test::writeFile(blocked, QStringLiteral("Rear"), "a file");
    saveAs(blocked);
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_EQ(QDir(blocked).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Rear")});

    // The rear file gone since the scan: nothing is left, not even the
    // camera's folder made for it.
    ASSERT_TRUE(QFile::rename(m_program + QStringLiteral("/20261216_081500_0001R.MOV"), path(QStringLiteral("moved.MOV"))));
    const QString gone = path(QStringLiteral("gone"));
    QDir().mkpath(gone);
    saveAs(gone);
    ASSERT_EQ(m_messages.size(), 2);
    EXPECT_TRUE(QDir(gone).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        << QDir(gone).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(u',').toStdString();

    // The copies are one recording of two cameras again.
    view->OpenFolder(out);
    ASSERT_TRUE(waitFor([&] { return m_fills == 2; }));
    ASSERT_EQ(view->List()->GetCount(), 2);
    const auto* copy = static_cast<const SXRKVideoExtItem*>(view->List()->EntryAt(1));
    ASSERT_EQ(copy->nType, kEntryVideo);
    EXPECT_EQ(copy->VideoPath(), out + QStringLiteral("/crash.MOV"));
    ASSERT_EQ(copy->vecChannels.size(), 1u);
    EXPECT_EQ(copy->vecChannels[0].kind, EChannel::Rear);
    EXPECT_EQ(copy->vecChannels[0].szPath.str(), out + QStringLiteral("/Rear/crash.MOV"));
}

// A recording handed over while a scan runs (a second start's request comes
// while the progress dialog is up) is opened and played once that scan is
// done, not dropped. The checker holds the scan until then.
TEST_F(FileSelViewTest, ARecordingHandedOverDuringAScanIsPlayedAfterIt)
{
    auto view = makeScannedView();
    const QString first = path(QStringLiteral("first")), second = path(QStringLiteral("second"));
    addVideo(first + QStringLiteral("/a.avi"), 1);
    const QString recording = addVideo(second + QStringLiteral("/b.avi"), 2);
    const QString checker = test::writeFile(
        m_helpers, QStringLiteral("cmd.sh"), "while [ ! -e \"$1/../../release\" ]; do sleep 0.02; done\n");
    ASSERT_TRUE(QFile::setPermissions(checker, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    bool scanning = false, handedOver = false;
    QString scanned;
    QTimer::singleShot(0, view.get(), [&] {
        scanning = view->ProgressDialog()->isVisible();
        scanned = view->GetSourcePath();
        view->OpenPath(recording);
        test::writeFile(m_root.path(), QStringLiteral("release"), "");
        handedOver = true;
    });
    view->OpenFolder(first);
    ASSERT_TRUE(waitFor([&] { return handedOver; }));
    EXPECT_TRUE(scanning);
    EXPECT_EQ(scanned, first);
    ASSERT_TRUE(waitFor([&] { return m_fills == 3; }));
    EXPECT_EQ(view->GetSourcePath(), second);
    const auto played = [&] {
        for (auto it = m_sent.rbegin(); it != m_sent.rend(); ++it)
            if (it->nMessage == UM_OPEN_RECORDING)
                return it->pVideo ? it->pVideo->VideoPath() : QString();
        return QString();
    };
    EXPECT_TRUE(waitFor([&] { return played() == recording; })) << played().toStdString();
}

// While the save dialog is open the list stays as it is: the end of play
// moving on to the next recording and a path handed over wait, and the copy
// is of the recording the dialog was opened for.
TEST_F(FileSelViewTest, TheListWaitsWhileACopyIsBeingSaved)
{
    const QString first = addVideo(m_program + QStringLiteral("/a.MOV"), 1, "first video");
    addVideo(m_program + QStringLiteral("/b.MOV"), 2, "second video");
    const QString other = path(QStringLiteral("other"));
    const QString handed = addVideo(other + QStringLiteral("/c.avi"), 3);
    auto view = makeScannedView();
    CListBoxCH* list = view->List();
    ASSERT_GE(list->FindRow(view->Scanner().GetVideo(0)), 0);
    list->SelectRow(list->FindRow(view->Scanner().GetVideo(0)));
    const QString out = path(QStringLiteral("backup"));
    QDir().mkpath(out);
    bool movedOn = true;
    int selectedInDialog = -1;
    view->SetSavePicker([&](QWidget*, const QString&, const QString&) {
        // What the end of play asks of the list, then a second start.
        movedOn = view->SelectRelative(1);
        selectedInDialog = list->GetCurSel();
        view->OpenPath(handed);
        return out + QStringLiteral("/copy.MOV");
    });
    const int selected = list->GetCurSel();
    view->SaveSelectedAs();
    EXPECT_FALSE(movedOn);
    EXPECT_EQ(selectedInDialog, selected);
    EXPECT_EQ(test::readFile(out + QStringLiteral("/copy.MOV")), test::readFile(first));
    // The path handed over meanwhile is opened once the dialogs are closed.
    EXPECT_TRUE(waitFor([&] { return view->GetSourcePath() == other; })) << view->GetSourcePath().toStdString();
}

// In the player's window the frame shows the notice: a label in its status
// bar whose tooltip lists the files as plain text.
TEST_F(FileSelViewTest, TheNoticeSitsInTheWindowsStatusBar)
{
    const QString checker = test::writeFile(m_helpers, QStringLiteral("cmd.sh"),
                                            "echo Invalid > \"$WENDAX_CHECK_LOG_DIR/checkVideo.log\"\n");
    ASSERT_TRUE(QFile::setPermissions(checker, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString bad = addVideo(m_program + QStringLiteral("/<b>bad</b>.avi").replace(QStringLiteral("</b>"), QStringLiteral("<b>")), 2);
    SPaneFactory panes;
    panes.fileSel = [&](QWidget* parent) {
        auto view = makeView(true);
        view->setParent(parent);
        return view.release();
    };
    CMainFrame window(panes);
    window.show();
    QLabel* notice = nullptr;
    ASSERT_TRUE(waitFor([&] {
        notice = window.statusBar()->findChild<QLabel*>(QStringLiteral("fileSelNotice"));
        return notice && !notice->text().isEmpty();
    }));
    EXPECT_EQ(notice->text(), QStringLiteral("1 file could not be listed"));
    QTextDocument tip;
    tip.setHtml(notice->toolTip());
    EXPECT_TRUE(tip.toPlainText().contains(QDir::toNativeSeparators(bad))) << notice->toolTip().toStdString();
}

// The video fits on the disk but its side file does not: nothing is kept.
TEST_F(FileSelViewTest, ACopyThatDoesNotFitLeavesNoHalfPair)
{
    test::SmallDisk disk(16);
    if (!disk.Mounted())
        GTEST_SKIP() << "cannot mount a RAM disk here";
    addVideo(m_program + QStringLiteral("/clip.MOV"), 1, QByteArray(3000, 'v'));
    test::writeFile(m_program, QStringLiteral("clip.nmea"), QByteArray(20000, 's'));
    auto view = makeScannedView();
    view->List()->SelectRow(1);
    view->SetSavePicker([&](QWidget*, const QString&, const QString&) { return disk.FilePath(QStringLiteral("trip")); });
    view->SaveSelectedAs();
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].contains(QStringLiteral("No space left"))) << m_messages[0].toStdString();
    EXPECT_TRUE(QDir(disk.Path()).entryList(QDir::Hidden | QDir::Files | QDir::System).isEmpty());
    EXPECT_TRUE(m_status.isEmpty());
}

// The files a scan left out are named in the status bar; a recording deleted
// after the scan says "file not found" when chosen and leaves the list.
TEST_F(FileSelViewTest, LeftOutAndVanishedRecordingsAreTold)
{
    // A checker that calls every file with "bad" in its name broken, and
    // says of those with "noindex" that they hold no video.
    const QString checker = test::writeFile(m_helpers, QStringLiteral("cmd.sh"),
                                            "case \"$2\" in *bad*) echo Invalid ;;"
                                            " *noindex*) echo '<video>: Invalid index: no video track' ;; *) echo fine ;; esac"
                                            " > \"$WENDAX_CHECK_LOG_DIR/checkVideo.log\"\n");
    ASSERT_TRUE(QFile::setPermissions(checker, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString good = addVideo(m_program + QStringLiteral("/good.avi"), 1);
    const QString kept = addVideo(m_program + QStringLiteral("/kept.avi"), 30);
    const QString bad = addVideo(m_program + QStringLiteral("/bad.avi"), 2);
    const QString noIndex = addVideo(m_program + QStringLiteral("/noindex.avi"), 3);
    auto view = makeScannedView();
    EXPECT_EQ(m_status, QStringLiteral("2 files could not be listed"));
    EXPECT_TRUE(m_statusDetails.contains(QDir::toNativeSeparators(bad) + QStringLiteral(": damaged or not finished")))
        << m_statusDetails.toStdString();
    EXPECT_TRUE(m_statusDetails.contains(QDir::toNativeSeparators(noIndex) + QStringLiteral(": damaged: it holds no video")))
        << m_statusDetails.toStdString();

    CListBoxCH* list = view->List();
    ASSERT_EQ(list->GetCount(), 4); // two drives of one video each
    ASSERT_TRUE(QFile::remove(good));
    m_sent.clear();
    list->SelectRow(1);
    view->PlaySelected();
    EXPECT_TRUE(m_sent.empty()) << "nothing is opened";
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].contains(QStringLiteral("File not found"))) << m_messages[0].toStdString();
    ASSERT_EQ(list->GetCount(), 2) << "the video row and its drive's heading are gone";
    EXPECT_EQ(list->EntryAt(1), view->Scanner().GetVideo(1));
    list->SelectRow(1);
    view->PlaySelected();
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0].pVideo, view->Scanner().GetVideo(1));
    EXPECT_EQ(static_cast<SXRKVideoExtItem*>(m_sent[0].pVideo)->VideoPath(), kept);

    // Replaced by a FIFO since the scan: refused with the reason, never read.
    ASSERT_TRUE(QFile::remove(kept));
    ASSERT_EQ(::mkfifo(QFile::encodeName(kept).constData(), 0600), 0);
    m_sent.clear();
    list->SelectRow(1);
    view->PlaySelected();
    EXPECT_TRUE(m_sent.empty());
    ASSERT_EQ(m_messages.size(), 2);
    EXPECT_TRUE(m_messages[1].contains(QStringLiteral("FIFO"))) << m_messages[1].toStdString();
    EXPECT_EQ(list->GetCount(), 0);
}

// Recordings of a generated card deleted together after the scan (the card
// emptied in another window): choosing one takes all of them out at once,
// with one message that counts them, and nothing else is chosen, opened or
// asked about. (Each row that moved up into the selection used to open a box
// of its own from inside the last one's, until the stack ran out.)
TEST_F(FileSelViewTest, RecordingsDeletedTogetherLeaveTheListTogetherWithOneMessage)
{
    ASSERT_NO_FATAL_FAILURE(makeDemoCard(3, 5));
    auto view = makeScannedView();
    CListBoxCH* list = view->List();
    const auto rows = [&] {
        QStringList out;
        for (int row = 0; row < list->GetCount(); ++row) {
            const SXRKFileExtItem* entry = list->EntryAt(row);
            out << (entry ? static_cast<const SXRKVideoExtItem*>(entry)->VideoPath() : QStringLiteral("-"));
        }
        return out;
    };
    const QStringList before = rows();
    ASSERT_EQ(before.size() - before.count(QStringLiteral("-")), 15);
    // The drives as listed: the first one holds the recordings with side
    // files; the others, telemetry still in their containers, one each.
    std::vector<QStringList> drives;
    for (const QString& row : before) {
        if (row == u"-")
            drives.emplace_back();
        else
            drives.back() << row;
    }
    ASSERT_GE(drives.size(), 3u);
    // The whole first drive, the first listed recording with it, and two in
    // three of the others.
    QStringList deleted;
    int other = 0;
    for (std::size_t d = 0; d < drives.size(); ++d)
        for (const QString& path : drives[d])
            if (d == 0 || other++ % 3 != 0) {
                ASSERT_TRUE(QFile::remove(path));
                deleted << path;
            }
    ASSERT_GT(deleted.size(), 10);
    m_sent.clear();
    // As a click does: the view hears of it once the click is over.
    list->selectionModel()->setCurrentIndex(list->Rows()->index(1), QItemSelectionModel::ClearAndSelect);
    ASSERT_TRUE(waitFor([&] { return !m_messages.isEmpty(); }));
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(); // what the removal may have queued runs now
    ASSERT_EQ(m_messages.size(), 1) << m_messages.join(u'\n').toStdString();
    const QString& message = m_messages[0];
    EXPECT_TRUE(message.startsWith(QStringLiteral("%1 recordings are no longer there").arg(deleted.size())))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("and %1 more").arg(deleted.size() - 10))) << message.toStdString();
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(deleted[i]))) << deleted[i].toStdString();
    EXPECT_TRUE(m_sent.empty()) << "nothing is opened";
    EXPECT_EQ(list->GetCurSel(), -1);

    // The recordings that are still there keep their rows and order; a
    // drive left without any goes with its spacer.
    QStringList expected;
    for (const QStringList& drive : drives) {
        QStringList kept = drive;
        kept.removeIf([&](const QString& path) { return deleted.contains(path); });
        if (!kept.isEmpty())
            expected << QStringLiteral("-") << kept;
    }
    EXPECT_EQ(rows(), expected);
    EXPECT_LT(expected.count(QStringLiteral("-")), int(drives.size()));
}

// A card taken out while it is scanned, or while its list is shown before
// the frame hears of it: its rows go and the next source is scanned, as when
// the card goes during play, without a word about each of its files.
TEST_F(FileSelViewTest, ACardTakenOutDuringAScanOrBeforeTheFrameKnowsTakesItsRowsAlong)
{
    const QString card = path(QStringLiteral("media/CARD"));
    // The checker pulls the card out as it checks the card's first file,
    // while a "pull" file lies beside it.
    const QString checker = test::writeFile(m_helpers, QStringLiteral("cmd.sh"),
                                            QStringLiteral("if [ -e \"$1/pull\" ]; then case \"$2\" in \"%1\"/*) rm -rf \"%1\"; rm -f \"$1/pull\" ;; esac; fi\n"
                                                           "echo fine > \"$WENDAX_CHECK_LOG_DIR/checkVideo.log\"\n")
                                                .arg(card)
                                                .toUtf8());
    ASSERT_TRUE(QFile::setPermissions(checker, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString local = addVideo(m_program + QStringLiteral("/local.avi"), 40);
    const auto fillCard = [&] {
        setMounts({card});
        for (int i = 0; i < 6; ++i)
            addVideo(card + QStringLiteral("/REC/c%1.avi").arg(i), i);
    };
    fillCard();
    auto view = makeScannedView();
    EXPECT_EQ(view->GetSourcePath(), m_program);
    const auto chooseCard = [&] {
        ASSERT_EQ(view->Selector()->DiskAt(0)->szPath.str(), card + QStringLiteral("/REC"));
        view->Selector()->setCurrentIndex(0);
        emit view->Selector()->activated(0);
    };

    test::writeFile(m_helpers, QStringLiteral("pull"), "");
    chooseCard();
    ASSERT_TRUE(waitFor([&] { return m_fills == 3; })) << m_fills;
    EXPECT_FALSE(QFileInfo::exists(card));
    EXPECT_EQ(view->GetSourcePath(), m_program);
    EXPECT_FALSE(selectorPaths(*view).contains(card + QStringLiteral("/REC")));
    ASSERT_EQ(view->List()->GetCount(), 2);
    EXPECT_EQ(static_cast<const SXRKVideoExtItem*>(view->List()->EntryAt(1))->VideoPath(), local);

    // Listed, then pulled out: the first choice finds the card gone.
    fillCard();
    view->RefreshSources();
    chooseCard();
    ASSERT_TRUE(waitFor([&] { return m_fills == 4; })) << m_fills;
    ASSERT_EQ(view->List()->GetCount(), 12);
    ASSERT_TRUE(QDir(card).removeRecursively());
    m_sent.clear();
    view->List()->selectionModel()->setCurrentIndex(view->List()->Rows()->index(3), QItemSelectionModel::ClearAndSelect);
    ASSERT_TRUE(waitFor([&] { return m_fills == 5; })) << m_fills;
    EXPECT_EQ(view->GetSourcePath(), m_program);
    EXPECT_EQ(view->List()->GetCount(), 2);
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
    for (const SHubMessage& m : m_sent)
        EXPECT_FALSE(m.nMessage == UM_OPEN_RECORDING && m.pVideo) << "nothing of the card is opened";
}

TEST_F(FileSelViewTest, RefreshSourcesRescansOnlyWhenTheSelectedSourceWent)
{
    const QString card = path(QStringLiteral("media/CARD"));
    auto view = makeScannedView();
    setMounts({card});
    view->RefreshSources();
    EXPECT_EQ(selectorPaths(*view).size(), 3);
    EXPECT_EQ(view->Selector()->SelectedDisk()->szPath.str(), m_program);
    EXPECT_EQ(m_fills, 1);
    EXPECT_TRUE(waitFor([&] { return view->CardPresent(); }));

    // The user picks the card; then it is pulled out.
    view->Selector()->setCurrentIndex(0);
    emit view->Selector()->activated(0);
    ASSERT_TRUE(waitFor([&] { return m_fills == 2; }));
    EXPECT_EQ(view->GetSourcePath(), card + QStringLiteral("/REC"));
    setMounts({});
    m_sent.clear();
    view->RefreshSources();
    ASSERT_TRUE(waitFor([&] { return m_fills == 3; }));
    EXPECT_EQ(view->GetSourcePath(), m_program);
    EXPECT_EQ(m_sent.back().nMessage, UM_OPEN_RECORDING); // an empty folder: nothing open
    EXPECT_TRUE(waitFor([&] { return !view->CardPresent(); }));
}

TEST_F(FileSelViewTest, ADroppedRecordingOpensItsFolderAndRowsExplainThemselves)
{
    auto view = makeScannedView();
    const QString other = path(QStringLiteral("dropped"));
    // Markup in a file name is shown as the text it is.
    const QString video = addVideo(other + QStringLiteral("/<i>x<br>&amp;.avi"), 3);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(video)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.get(), &drop);
    EXPECT_TRUE(waitFor([&] { return m_fills == 2; }));
    EXPECT_EQ(view->UserFolder(), other);
    EXPECT_EQ(view->GetSourcePath(), other);

    // Text without a local file is refused.
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.get(), &refused);
    EXPECT_FALSE(refused.isAccepted());

    // The tooltip of a video row names its file, as plain text.
    view->show();
    CListBoxCH* list = view->List();
    const QRect row = list->visualRect(list->Rows()->index(1));
    QHelpEvent help(QEvent::ToolTip, row.center(), list->viewport()->mapToGlobal(row.center()));
    QCoreApplication::sendEvent(list->viewport(), &help);
    QTextDocument shown;
    shown.setHtml(QToolTip::text());
    EXPECT_TRUE(shown.toPlainText().startsWith(QDir::toNativeSeparators(video))) << QToolTip::text().toStdString();
}

// A scan runs while the window goes on: the call that starts it returns at
// once behind the dialog. Cancel closes the dialog at once; the run ends
// when the files in hand are done, and the catalog keeps those.
TEST_F(FileSelViewTest, ACancelledScanClosesItsDialogAtOnceAndKeepsTheFilesInHand)
{
    auto view = makeScannedView();
    const QString folder = path(QStringLiteral("folder"));
    for (int i = 0; i < 8; ++i)
        addVideo(folder + QStringLiteral("/v%1.avi").arg(i), i);
    // Each check is held (and counted) until the test lets the checks go.
    const QString checker = test::writeFile(m_helpers, QStringLiteral("cmd.sh"),
                                            "touch \"$1/held-$(basename \"$2\")\"\n"
                                            "while [ ! -e \"$1/release\" ]; do sleep 0.02; done\n"
                                            "echo fine > \"$WENDAX_CHECK_LOG_DIR/checkVideo.log\"\n");
    ASSERT_TRUE(QFile::setPermissions(checker, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const auto held = [&] { return int(QDir(m_helpers).entryList({QStringLiteral("held-*")}).size()); };
    view->OpenFolder(folder);
    EXPECT_TRUE(view->IsBusy());
    EXPECT_TRUE(view->ProgressDialog()->isVisible());
    EXPECT_EQ(view->List()->GetCount(), 0) << "the list is emptied while the catalog changes";

    ASSERT_TRUE(waitFor([&] { return held() == kMaxParallelChecks; }));
    view->ProgressDialog()->cancelButton()->click();
    ASSERT_TRUE(waitFor([&] { return !view->ProgressDialog()->isVisible(); }));
    EXPECT_TRUE(view->IsBusy()) << "the files in hand are the runner's until the run ends";
    EXPECT_EQ(m_fills, 1);
    test::writeFile(m_helpers, QStringLiteral("release"), "");
    ASSERT_TRUE(waitFor([&] { return m_fills == 2; }));
    EXPECT_FALSE(view->IsBusy());
    EXPECT_EQ(view->Scanner().GetCount(), kMaxParallelChecks);
    EXPECT_EQ(held(), kMaxParallelChecks) << "no file was checked after the cancel";
    EXPECT_EQ(view->GetSourcePath(), folder);
}

// A recording whose telemetry lies in its container: the first choice reads
// it behind the dialog and rebuilds its drive; the next one opens at once.
TEST_F(FileSelViewTest, AContainersTelemetryIsReadOnceAfterEachScan)
{
    ASSERT_NO_FATAL_FAILURE(makeDemoCard(2, 2));
    auto view = makeScannedView();
    CListBoxCH* list = view->List();
    int row = -1;
    for (int r = 0; r < list->GetCount() && row < 0; ++r) {
        const auto* entry = list->EntryAt(r);
        if (entry && entry->nType == kEntryVideo && static_cast<const SXRKVideoExtItem*>(entry)->gpsInfo.GetGPSCount() == 0)
            row = r;
    }
    ASSERT_GE(row, 0) << "the demo card keeps the second drive's telemetry in its containers";
    auto* video = static_cast<SXRKVideoExtItem*>(list->EntryAt(row));

    m_sent.clear();
    list->SelectRow(row);
    view->PlaySelected();
    EXPECT_TRUE(view->IsBusy());
    ASSERT_TRUE(waitFor([&] { return countSent(UM_OPEN_RECORDING) == 2; })); // nothing open, then the recording
    EXPECT_EQ(m_sent.front().nMessage, UM_STOP_PLAYBACK);
    EXPECT_EQ(m_sent.back().pVideo, video);
    EXPECT_GT(video->gpsInfo.GetGPSCount(), 0u);
    EXPECT_EQ(list->GetSelectedEntry(), video) << "the list comes back as it was";
    EXPECT_EQ(m_fills, 2);

    m_sent.clear();
    view->PlaySelected();
    EXPECT_FALSE(view->IsBusy());
    ASSERT_EQ(m_sent.size(), 1u) << "no second reading, nothing released";
    EXPECT_EQ(m_sent[0].nMessage, UM_OPEN_RECORDING);
    EXPECT_EQ(m_sent[0].pVideo, video);
    EXPECT_EQ(m_fills, 2);
}

TEST_F(FileSelViewTest, ClosingTheWindowDuringAScanWaitsForTheWorker)
{
    for (int i = 0; i < 3; ++i)
        addVideo(m_program + QStringLiteral("/v%1.avi").arg(i), i);
    QWidget window;
    auto view = makeView();
    view->setParent(&window);
    window.show();
    bool openWhenFilled = false;
    QObject::connect(view.get(), &CXRKFileSelView::recordingListFilled, [&] { openWhenFilled = window.isVisible(); });
    // The first scan starts once the window is on screen; the close is asked
    // while it runs behind its dialog.
    ASSERT_TRUE(waitFor([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
    QTimer::singleShot(0, &window, &QWidget::close);
    EXPECT_TRUE(waitFor([&] { return m_fills == 1 && !window.isVisible(); }));
    EXPECT_TRUE(openWhenFilled); // the window stayed while the worker held the catalog
    view.release(); // owned by the window now
}

} // namespace
} // namespace wendax
