// The drive library in the play list: the notice on a card put in, the keep
// keys' work, and the library as a source with its search bar.
#include "core/app_globals.h"
#include "core/files/folders.h"
#include "core/library/library_catalog.h"
#include "core/scan/disk_list.h"
#include "core/settings_store.h"
#include "ui/frame/hub_messages.h"
#include "ui/panes/disk_combo_box.h"
#include "ui/panes/file_sel_view.h"
#include "ui/panes/library_keep_notice.h"
#include "ui/panes/library_search_bar.h"
#include "ui/panes/recordings_list.h"

#include "core/settings_sandbox.h"
#include "http_test_server.h"
#include "test_support.h"

#include <QComboBox>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSettings>
#include <gtest/gtest.h>

namespace wendax {
namespace {

using test::HttpTestServer;
using test::waitFor;

// Two drives either side of midnight and an emergency recording in EMC.
QString keepCard()
{
    // The static makes the card once per process. SetUp copies its files to a folder of the test's
    // own, so tests sharing it do not change it.
    static const QString card = test::sharedDemoCard(
        QStringLiteral("ui-library-card-1"),
        {QStringLiteral("--drives"), QStringLiteral("2"), QStringLiteral("--videos-per-drive"), QStringLiteral("2"),
         QStringLiteral("--seconds"), QStringLiteral("4"), QStringLiteral("--size"), QStringLiteral("64x48"),
         QStringLiteral("--fps"), QStringLiteral("2"), QStringLiteral("--broken"), QStringLiteral("0"),
         QStringLiteral("--start"), QStringLiteral("2026-12-16T23:50:00")});
    return card;
}

// Runs the play list pane without a main window: the fixture registers itself as the message hub
// and receives what the pane would send there. SetUp lays out a card, a fake mount table and the
// settings; a test then calls makeView, whose signal handlers raise the counters below. Work in
// the pane finishes later, so tests wait for a counter to reach a value and then look at the list,
// the status or the files on disk. The counters add up until a test resets them.
class LibraryPaneTest : public test::SettingsTest, public IMessageHub {
protected:
    // Everything the view reads at its start is put in place here; the view itself is made later
    // by makeView, so a test can still change settings in between.
    void SetUp() override
    {
        const QString program = m_root.filePath(QStringLiteral("program"));
        QDir().mkpath(program);
        SetProgramFolderOverride(program);
        SetTempFolderBase(m_root.filePath(QStringLiteral("tmp")));
        SetMainWindowHub(this);
        g_bAppClosing = false;
        // The card, mounted as a removable device.
        m_card = m_root.filePath(QStringLiteral("card"));
        // Called from SetUp and not from a constructor, so the override of a derived fixture is
        // the one that runs.
        const QString source = sourceCard();
        ASSERT_FALSE(source.isEmpty());
        QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString from = it.next();
            // The path below the source is kept: a file at REC/a.MOV in the source lands at m_card
            // + "/REC/a.MOV".
            const QString to = m_card + QDir(source).relativeFilePath(from).prepend(u'/');
            QDir().mkpath(QFileInfo(to).path());
            QFile::copy(from, to);
            QFile copied(to);
            copied.open(QIODevice::ReadWrite);
            // A copy would otherwise carry the time of copying. setFileTime needs an open file,
            // hence the open before it.
            copied.setFileTime(QFileInfo(from).lastModified(), QFileDevice::FileModificationTime);
        }
        // Stands in for the system's block device folder, where a 1 in removable marks a removable
        // device. The name sdz0 has to match the device in the mount table below.
        test::writeFile(m_root.filePath(QStringLiteral("sys/sdz0")), QStringLiteral("removable"), "1\n");
        // Each line gives device, mount point, file system and options: a fixed root disk, and the
        // card's folder mounted as vfat from sdz0.
        test::writeFile(m_root.path(), QStringLiteral("mounts"),
                        "/dev/sda1 / ext4 rw 0 0\n/dev/sdz0 " + m_card.toLocal8Bit() + " vfat rw 0 0\n");
        // Environment variables hold for the whole process, so TearDown unsets both again.
        qputenv("WENDAX_MOUNT_TABLE", m_root.filePath(QStringLiteral("mounts")).toLocal8Bit());
        qputenv("WENDAX_SYS_BLOCK", m_root.filePath(QStringLiteral("sys")).toLocal8Bit());
        m_library = m_root.filePath(QStringLiteral("library"));
        setting(QStringLiteral("LibraryPath"), m_library);
        setting(QStringLiteral("LibraryDatabase"), QStringLiteral("sqlite:") + m_root.filePath(QStringLiteral("catalog.sqlite")));
        setting(QStringLiteral("DefaultPath"), m_card + QStringLiteral("/REC"));
        setting(QStringLiteral("BackupPath"), m_root.filePath(QStringLiteral("program")));
    }
    // The hook for a derived fixture to run on another card; SetUp copies whatever folder it
    // names.
    virtual QString sourceCard() const { return keepCard(); }
    void TearDown() override
    {
        // The view goes first, while the hub, the mount table and the folders it was made with are
        // still in place. The hub is cleared next, because it points at this object.
        m_view.reset();
        SetMainWindowHub(nullptr);
        qunsetenv("WENDAX_MOUNT_TABLE");
        qunsetenv("WENDAX_SYS_BLOCK");
        SetProgramFolderOverride(QString());
        SetTempFolderBase(QString());
    }
    // Counts the requests for the map's area and collects error texts. It answers 0 to every
    // message, so an area request gets no area from here; a test supplies it through SearchInArea.
    std::int64_t HandleHubMessage(const SHubMessage& m) override
    {
        m_areaAsked += m.nMessage == UM_MAP_AREA_WANTED;
        // What the user would read in the window's box.
        if (m.nMessage == UM_REPORT_ERROR)
            m_messages << m.pError->UserText();
        return 0;
    }
    // Queued messages are dropped, so a test cannot wait for one.
    void QueueHubMessage(const SHubMessage&) override {}

    void setting(const QString& name, const QString& value)
    {
        // The local QSettings writes its changes to the file when it is destroyed, so the value is
        // on disk when this returns.
        QSettings s(userFile(), QSettings::IniFormat);
        s.setValue(name, value);
    }
    // Makes a fresh view and replaces an earlier one. The handlers are connected before the view
    // is shown, so a fill or keep that follows is counted. The counters are not reset here; a test
    // that makes a second view does that itself.
    CXRKFileSelView& makeView()
    {
        m_view = std::make_unique<CXRKFileSelView>();
        m_view->Scanner().SetMakeThumbnails(false);
        m_view->Scanner().SetGeocoder(ReverseGeocodeFn{});
        m_view->SetStatusSink([this](QWidget*, const QString& text, const QString&) { m_status = text; });
        m_view->SetKeepProgressShown(false);
        QObject::connect(m_view.get(), &CXRKFileSelView::recordingListFilled, [this] { ++m_fills; });
        // The middle number is ignored. Kept and failed add up over several keeps, while m_keeps
        // counts the finished runs, whatever their outcome.
        QObject::connect(m_view.get(), &CXRKFileSelView::keepFinished, [this](int kept, int, int failed) {
            m_kept += kept;
            m_failed += failed;
            ++m_keeps;
        });
        m_view->resize(400, 600);
        m_view->show();
        return *m_view;
    }
    // With WENDAX_SCREENSHOTS naming a folder, the view's picture for the README.
    static void picture(QWidget& w, const char* name)
    {
        const QString out = qEnvironmentVariable("WENDAX_SCREENSHOTS");
        if (!out.isEmpty()) {
            EXPECT_TRUE(QDir().mkpath(out) && w.grab().save(QDir(out).filePath(QString::fromLatin1(name))));
        }
    }
    // Looks at the disk and not at the catalog, so it proves that files were really copied. The
    // names are sorted, because a folder's order is not fixed, and a library not yet created gives
    // an empty list.
    QStringList keptFiles() const
    {
        QStringList files;
        for (QDirIterator it(m_library, {QStringLiteral("*.MOV")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            files << QFileInfo(it.next()).fileName();
        files.sort();
        return files;
    }
    // The card's recordings as its manifest tells them.
    static QJsonArray manifestRecordings()
    {
        // Reads the manifest of keepCard by name, not of sourceCard, so it does not describe the
        // card of a fixture that overrides sourceCard.
        return QJsonDocument::fromJson(test::readFile(QDir(keepCard()).filePath(QStringLiteral("manifest.json"))))
            .object()[QStringLiteral("recordings")]
            .toArray();
    }
    // Keeps both drives of the card and lists the whole library; returns how many recordings it holds.
    int keepBothDrivesAndListTheLibrary(CXRKFileSelView& view)
    {
        // Waits for the keep that the card's insertion starts. Callers must therefore set
        // KeepOnInsert to always and must not have finished another keep before.
        EXPECT_TRUE(waitFor([&] { return m_keeps == 1; }));
        // The first and the last recording in the list stand for the two drives; keeping by drive
        // brings in their neighbours.
        for (SXRKVideoExtItem* v : {view.Scanner().GetVideo(0), view.Scanner().GetVideo(view.Scanner().GetCount() - 1)}) {
            EXPECT_TRUE(view.List()->SelectEntry(v));
            // Compared with the count before, so each round waits for its own keep.
            const int before = m_keeps;
            view.KeepRecordings(kKeepDrive);
            EXPECT_TRUE(waitFor([&] { return m_keeps == before + 1; }));
        }
        EXPECT_TRUE(waitFor([&] { return librarySource(view) >= 0; }));
        // Reset before the switch, so listing the library is fill 1 and a caller's first search is
        // fill 2.
        m_fills = 0;
        view.Selector()->setCurrentIndex(librarySource(view));
        emit view.Selector()->activated(librarySource(view));
        EXPECT_TRUE(waitFor([&] { return m_fills == 1; }));
        return view.Scanner().GetCount();
    }
    // The first valid fix of the card's first drive, in degrees.
    static std::pair<double, double> firstFix()
    {
        // The manifest holds degrees as whole millionths: 48137154 becomes 48.137154.
        for (const QJsonValue& f : manifestRecordings()[0].toObject()[QStringLiteral("fixes")].toArray()) {
            if (f.toObject()[QStringLiteral("status")].toString() == u"A")
                return {f.toObject()[QStringLiteral("lat")].toDouble() / 1e6, f.toObject()[QStringLiteral("lon")].toDouble() / 1e6};
        }
        // ADD_FAILURE marks the test as failed but does not leave the function, so a pair of zeros
        // is still returned.
        ADD_FAILURE() << "the card has no valid fix";
        return {};
    }
    // The names come without their extension and sorted, so two lists compare equal whatever order
    // the scanner found them in.
    static QStringList listed(CXRKFileSelView& view)
    {
        QStringList names;
        for (int i = 0; i < view.Scanner().GetCount(); ++i)
            names << view.Scanner().GetVideo(i)->szFileName.str();
        names.sort();
        return names;
    }
    // Gives the index of the first library entry, or -1 when there is none. Tests use the -1 to
    // check that no library is offered yet.
    int librarySource(const CXRKFileSelView& view) const
    {
        for (int i = 0; i < view.Selector()->count(); ++i) {
            if (view.Selector()->DiskAt(i)->nType == kDiskLibrary)
                return i;
        }
        return -1;
    }

    QString m_card, m_library;
    std::unique_ptr<CXRKFileSelView> m_view;
    QStringList m_messages;
    QString m_status;
    // Raised by the handlers in makeView and by HandleHubMessage. Since they add up, a wait for an
    // exact value also depends on what the test did before.
    int m_fills = 0, m_kept = 0, m_failed = 0, m_keeps = 0, m_areaAsked = 0;
};

// KeepOnInsert is not set by this fixture, and the pane then asks with a notice instead of keeping
// by itself.
TEST_F(LibraryPaneTest, ACardPutInOffersItsEmergencyRecordingsAndOneClickKeepsThem)
{
    CXRKFileSelView& view = makeView();
    ASSERT_TRUE(waitFor([&] { return m_fills == 1; }));
    EXPECT_EQ(librarySource(view), -1) << "nothing kept yet: no library among the sources";
    ASSERT_TRUE(waitFor([&] { return view.KeepNotice()->isVisible(); }));
    EXPECT_TRUE(view.KeepNotice()->Text().contains(QStringLiteral("1 emergency recording"))) << view.KeepNotice()->Text().toStdString();
    // At the foot of the pane: the rows stay where they were when it came.
    EXPECT_EQ(view.List()->geometry().top(), 48);
    // The list must end no lower than where the notice begins, and the notice must end inside the
    // pane.
    EXPECT_LE(view.List()->geometry().bottom(), view.KeepNotice()->geometry().top());
    EXPECT_LE(view.KeepNotice()->geometry().bottom(), view.height());
    picture(view, "library-notice.png");

    view.KeepNotice()->KeepButton()->click();
    ASSERT_TRUE(waitFor([&] { return m_keeps == 1; }));
    // One recording, not its whole drive: the notice's button keeps what the notice offered.
    EXPECT_EQ(m_kept, 1);
    EXPECT_FALSE(view.KeepNotice()->isVisible());
    ASSERT_EQ(keptFiles().size(), 1);
    EXPECT_TRUE(keptFiles()[0].startsWith(QStringLiteral("EMA")));
    // The first keep made the library a source.
    EXPECT_TRUE(waitFor([&] { return librarySource(view) >= 0; }));
}

TEST_F(LibraryPaneTest, KeepOnInsertAlwaysKeepsAndNeverLeavesTheCardAlone)
{
    // The order matters: never runs first, while the library is still empty, so an empty folder
    // shows that nothing was kept. It also leaves m_keeps at 0 for the wait in the second round.
    for (const char* choice : {"never", "always"}) {
        // Written before makeView, so the new view finds the choice when it lists the card.
        setting(QStringLiteral("KeepOnInsert"), QString::fromLatin1(choice));
        // The count would still be 1 from the first round, and the wait below would end before the
        // second view had listed anything.
        m_fills = 0;
        CXRKFileSelView& view = makeView();
        ASSERT_TRUE(waitFor([&] { return m_fills == 1; }));
        if (std::strcmp(choice, "never") == 0) {
            EXPECT_FALSE(view.IsKeeping());
            EXPECT_FALSE(view.KeepNotice()->isVisible());
            EXPECT_TRUE(keptFiles().isEmpty());
        } else {
            ASSERT_TRUE(waitFor([&] { return m_keeps == 1; }));
            EXPECT_FALSE(view.KeepNotice()->isVisible());
            EXPECT_EQ(keptFiles().size(), 1);
        }
    }
}

TEST_F(LibraryPaneTest, TheKeepKeysKeepTheRecordingItsDriveAndTheLibraryListsWhatTheSearchFinds)
{
    setting(QStringLiteral("KeepOnInsert"), QStringLiteral("never"));
    CXRKFileSelView& view = makeView();
    ASSERT_TRUE(waitFor([&] { return m_fills == 1; }));
    // Two drives of two recordings make four; an emergency recording may come on top.
    ASSERT_GE(view.Scanner().GetCount(), 4);

    SXRKVideoExtItem* first = view.Scanner().GetVideo(0);
    ASSERT_TRUE(view.List()->SelectEntry(first));
    view.KeepRecordings(kKeepRecording);
    ASSERT_TRUE(waitFor([&] { return m_keeps == 1; }));
    // Compares the full name, so a neighbour kept by mistake or a wrong extension would show.
    EXPECT_EQ(keptFiles(), QStringList{first->szFileName.str() + u'.' + first->szDiskExt.str()});

    // The selection is still the first recording, which is already kept. Its drive is completed
    // around it.
    view.KeepRecordings(kKeepDrive);
    ASSERT_TRUE(waitFor([&] { return m_keeps == 2; }));
    // As many files as the drive has recordings: the one kept before is neither missing nor there
    // twice.
    EXPECT_EQ(keptFiles().size(), first->pSegment->vecVideo.size());

    SXRKVideoExtItem* last = view.Scanner().GetVideo(view.Scanner().GetCount() - 1);
    ASSERT_TRUE(view.List()->SelectEntry(last));
    view.KeepRecordings(kKeepDrive);
    ASSERT_TRUE(waitFor([&] { return m_keeps == 3; }));
    EXPECT_EQ(m_failed, 0);
    // Taken from the disk after the last keep; the library's list and the search are measured
    // against this number.
    const int kept = int(keptFiles().size());

    // The library as the source: everything kept, then one day of it.
    ASSERT_TRUE(waitFor([&] { return librarySource(view) >= 0; }));
    // Reset before the switch, so the fill waited for is the library's and not the card's.
    m_fills = 0;
    view.Selector()->setCurrentIndex(librarySource(view)); // as a click on it does
    emit view.Selector()->activated(librarySource(view));
    ASSERT_TRUE(waitFor([&] { return m_fills == 1; }));
    EXPECT_TRUE(view.SearchBar()->isVisible());
    EXPECT_EQ(view.Scanner().GetCount(), kept);
    for (int i = 0; i < view.Scanner().GetCount(); ++i)
        EXPECT_TRUE(view.Scanner().GetVideo(i)->VideoPath().startsWith(m_library));

    // The card starts at 23:50 on the 16th and its drives lie either side of midnight, so this one
    // day leaves out what was recorded on the 17th.
    view.SearchBar()->SetDays(QDate(2026, 12, 16), QDate(2026, 12, 16));
    view.SearchBar()->SearchButton()->click();
    ASSERT_TRUE(waitFor([&] { return m_fills == 2; }));
    // Some but not all: an empty result would pass the loop below without checking anything, and a
    // full one would mean the days were ignored.
    ASSERT_GT(view.Scanner().GetCount(), 0);
    EXPECT_LT(view.Scanner().GetCount(), kept);
    for (int i = 0; i < view.Scanner().GetCount(); ++i)
        EXPECT_TRUE(view.Scanner().GetVideo(i)->VideoPath().contains(QStringLiteral("/2026/2026-12-16/")));
    picture(view, "library-search.png");
    // Kept recordings are not kept again from the library.
    view.KeepRecordings(kKeepDrive);
    // Still the three keeps made from the card above.
    EXPECT_EQ(m_keeps, 3);

    // Back to the card: the bar goes.
    m_fills = 0;
    view.Selector()->setCurrentIndex(0);
    emit view.Selector()->activated(0);
    ASSERT_TRUE(waitFor([&] { return m_fills == 1; }));
    EXPECT_FALSE(view.SearchBar()->isVisible());
}

// The keep card with a knock in the first recording of its first drive.
class LibraryEventsPaneTest : public LibraryPaneTest {
protected:
    // In seconds from the recording's start; it has to stay below the 4 seconds that the
    // recordings are made with.
    static constexpr int kImpactSecond = 2;
    QString sourceCard() const override
    {
        // The same options as keepCard but a name of its own, so the two cards are kept apart.
        static const QString card = test::sharedDemoCardWithImpact(
            QStringLiteral("ui-library-impact-card-1"), kImpactSecond,
            {QStringLiteral("--drives"), QStringLiteral("2"), QStringLiteral("--videos-per-drive"), QStringLiteral("2"),
             QStringLiteral("--seconds"), QStringLiteral("4"), QStringLiteral("--size"), QStringLiteral("64x48"),
             QStringLiteral("--fps"), QStringLiteral("2"), QStringLiteral("--broken"), QStringLiteral("0"),
             QStringLiteral("--start"), QStringLiteral("2026-12-16T23:50:00")});
        return card;
    }
};

TEST_F(LibraryEventsPaneTest, ACardPutInOffersItsDrivesWithAnEventAndTheSearchFindsThemByKind)
{
    CXRKFileSelView& view = makeView();
    ASSERT_TRUE(waitFor([&] { return view.KeepNotice()->isVisible(); }));
    EXPECT_EQ(view.KeepNotice()->Text(), QStringLiteral("Not kept yet: 1 emergency recording, 1 drive with an event"));
    // The name and the drive's size are copied out now, because the scanner is filled with the
    // library's recordings further down.
    const SXRKVideoExtItem* knocked = view.Scanner().GetVideo(0);
    const QString knockedName = knocked->szFileName.str() + u'.' + knocked->szDiskExt.str();
    const std::size_t drive = knocked->pSegment->vecVideo.size();

    view.KeepNotice()->KeepButton()->click();
    ASSERT_TRUE(waitFor([&] { return m_keeps == 1; }));
    // With two recordings in the drive this makes three: both of them, the quiet one too, and the
    // emergency recording.
    EXPECT_EQ(m_kept, int(drive) + 1) << "the drive with the knock and the emergency recording";
    EXPECT_EQ(m_failed, 0);

    ASSERT_TRUE(waitFor([&] { return librarySource(view) >= 0; }));
    m_fills = 0;
    view.Selector()->setCurrentIndex(librarySource(view));
    emit view.Selector()->activated(librarySource(view));
    ASSERT_TRUE(waitFor([&] { return m_fills == 1; }));
    // Found by its object name; a renamed box gives null, which the next line catches before it is
    // used.
    auto* kind = view.SearchBar()->findChild<QComboBox*>(QStringLiteral("libraryEvent"));
    ASSERT_TRUE(kind);
    // findData gives -1 when the box has no such entry. The data is the kind's key, while the text
    // shown to the user is checked separately.
    const int impact = kind->findData(QStringLiteral("impact"));
    ASSERT_GE(impact, 0) << "the kinds the catalog holds are offered";
    EXPECT_EQ(kind->itemText(impact), QStringLiteral("Impact"));
    kind->setCurrentIndex(impact);
    // The button starts the search with the kind just chosen, which makes the second fill.
    view.SearchBar()->SearchButton()->click();
    ASSERT_TRUE(waitFor([&] { return m_fills == 2; }));
    // The knocked recording and the emergency one (the knock that made it).
    QStringList found;
    for (int i = 0; i < view.Scanner().GetCount(); ++i)
        found << QFileInfo(view.Scanner().GetVideo(i)->VideoPath()).fileName();
    found.sort();
    // The sort puts the knocked recording's name before the one beginning with EMA, which is why
    // the two places can be checked by index.
    ASSERT_EQ(found.size(), 2) << found.join(u' ').toStdString();
    EXPECT_EQ(found[0], knockedName);
    EXPECT_TRUE(found[1].startsWith(QStringLiteral("EMA")));
}

TEST_F(LibraryPaneTest, SearchesTheAreaTheMapShows)
{
    // Needed by keepBothDrivesAndListTheLibrary, which first waits for the keep on insertion.
    setting(QStringLiteral("KeepOnInsert"), QStringLiteral("always"));
    CXRKFileSelView& view = makeView();
    const int everything = keepBothDrivesAndListTheLibrary(view);
    ASSERT_EQ(m_fills, 1);

    // Around the first drive's first fix: the map asked, then its answer searched.
    const auto [lat, lon] = firstFix();
    view.SearchBar()->SetUsesMapArea(true);
    view.SearchBar()->SearchButton()->click();
    EXPECT_EQ(m_areaAsked, 1);
    EXPECT_EQ(m_fills, 1) << "no search before the map answers";
    // South, west, north, east. 0.00002 degrees of latitude is about 2.2 metres, so the box is
    // some 4.4 metres high and takes in a small piece of the drive.
    const SGeoBox area{lat - 0.00002, lon - 0.00002, lat + 0.00002, lon + 0.00002};
    // The test plays the map's part here and hands over the area that the click asked for.
    view.SearchInArea(&area);
    ASSERT_TRUE(waitFor([&] { return m_fills == 2; }));
    // What passed through the area, by the card's own account.
    QStringList inArea;
    // Works out the expected recordings from the manifest alone, without the catalog, so an error
    // in the search cannot hide in the expectation.
    for (const QJsonValue& r : manifestRecordings()) {
        for (const QJsonValue& f : r.toObject()[QStringLiteral("fixes")].toArray()) {
            const QJsonObject o = f.toObject();
            const double fLat = o[QStringLiteral("lat")].toDouble() / 1e6, fLon = o[QStringLiteral("lon")].toDouble() / 1e6;
            if (o[QStringLiteral("status")].toString() == u"A" && fLat >= area.south && fLat <= area.north && fLon >= area.west
                && fLon <= area.east) {
                inArea << QFileInfo(r.toObject()[QStringLiteral("path")].toString()).completeBaseName();
                // One fix inside is enough; without the break a recording with several would be
                // listed several times.
                break;
            }
        }
    }
    inArea.sort();
    ASSERT_FALSE(inArea.isEmpty());
    // Shows that the area really narrowed the result.
    EXPECT_LT(inArea.size(), everything);
    // Compared as joined text, so a failure prints both lists of names.
    EXPECT_EQ(listed(view).join(u' ').toStdString(), inArea.join(u' ').toStdString());
    // An answer nobody asked for changes nothing; a map without a page searches everywhere.
    view.SearchInArea(&area);
    // Asks the map again, and this time the answer is null. The wait is for fill 3, so the unasked
    // answer above must not have added one of its own.
    view.SearchBar()->SearchButton()->click();
    view.SearchInArea(nullptr);
    ASSERT_TRUE(waitFor([&] { return m_fills == 3; }));
    EXPECT_EQ(view.Scanner().GetCount(), everything);
}

TEST_F(LibraryPaneTest, ATypedAddressIsLookedUpAndSearchedAroundLikeItsPosition)
{
    // A proxy set up on the machine must not take the requests meant for the local server.
    HttpTestServer::bypassProxyForLoopback();
    HttpTestServer service;
    ASSERT_TRUE(service.isListening());
    setting(QStringLiteral("GeocoderHost"), service.baseUrl());
    setting(QStringLiteral("GeocoderKey"), QStringLiteral("key"));
    setting(QStringLiteral("KeepOnInsert"), QStringLiteral("always"));
    CXRKFileSelView& view = makeView();
    const int everything = keepBothDrivesAndListTheLibrary(view);
    const auto [lat, lon] = firstFix();
    // Seven decimals in plain notation keep the manifest's six and avoid an exponent in the typed
    // text.
    const QString latText = QString::number(lat, 'f', 7), lonText = QString::number(lon, 'f', 7);

    // The later searches pass the same second argument, so their results can be compared with this
    // one.
    view.SearchBar()->SetPlace(latText + QStringLiteral(", ") + lonText, 1);
    view.SearchBar()->SearchButton()->click();
    ASSERT_TRUE(waitFor([&] { return m_fills == 2; }));
    const QStringList byPosition = listed(view);
    ASSERT_FALSE(byPosition.isEmpty());
    // If the position matched the whole library, the comparison with the address further down
    // would prove nothing.
    ASSERT_LT(byPosition.size(), everything);
    EXPECT_TRUE(service.requests().isEmpty()) << "a position is not looked up";

    // The service answers with the very position searched above, so the address must list the same
    // recordings.
    service.setReply(HttpTestServer::response(
        200, "{\"status\":0,\"result\":{\"location\":{\"lng\":" + lonText.toLatin1() + ",\"lat\":" + latText.toLatin1() + "}}}"));
    const QString address = QStringLiteral(u"Marienplatz 1 & 2, 80331 München");
    view.SearchBar()->SetPlace(address, 1);
    view.SearchBar()->SearchButton()->click();
    // Read right after the click, before the event loop has run and the reply can replace the
    // text.
    EXPECT_EQ(m_status.toStdString(), QStringLiteral(u"Looking up “%1”…").arg(address).toStdString());
    ASSERT_TRUE(waitFor([&] { return m_fills == 3; }));
    EXPECT_EQ(listed(view), byPosition);
    ASSERT_EQ(service.requestLines().size(), 1);
    // The address must be percent-encoded as UTF-8: a bare & would end the parameter after
    // "Marienplatz 1", and ü becomes %C3%BC.
    EXPECT_TRUE(service.requestLines().at(0).startsWith("GET /geocoding/v3/?ak=key&address=Marienplatz%201%20%26%202%2C%2080331%20M%C3%BCnchen&"))
        << service.requestLines().at(0).toStdString();
    // Found once, the address is not asked for again.
    view.SearchBar()->SearchButton()->click();
    // The list is filled a fourth time although the server still has a single request on record.
    ASSERT_TRUE(waitFor([&] { return m_fills == 4; }));
    EXPECT_EQ(service.requestLines().size(), 1);

    // Not found, or no key: the status says so and the list stays.
    service.setReply(HttpTestServer::response(200, QStringLiteral(u"{\"status\":1,\"message\":\"无相关结果\"}").toUtf8()));
    // A new address, because one found before would be answered without asking the service.
    view.SearchBar()->SetPlace(QStringLiteral("Nowhere Lane"), 1);
    view.SearchBar()->SearchButton()->click();
    ASSERT_TRUE(waitFor([&] { return m_status.contains(QStringLiteral(u"无相关结果")); })) << m_status.toStdString();
    // The status repeats the typed address, the service's own message and its status number.
    EXPECT_EQ(m_status.toStdString(), "“Nowhere Lane” was not found: the geocoding service answered 无相关结果 (1)");
    // Changed while the view is open: the next look-up has to notice that the key is gone.
    setting(QStringLiteral("GeocoderKey"), QString());
    // Forgets the request for the address not found, so an empty record below speaks for the
    // search without a key alone.
    service.clearRecords();
    view.SearchBar()->SetPlace(QStringLiteral("Elsewhere Road"), 1);
    view.SearchBar()->SearchButton()->click();
    ASSERT_TRUE(waitFor([&] { return m_status.contains(QStringLiteral("geocoding key")); })) << m_status.toStdString();
    EXPECT_TRUE(service.requests().isEmpty());
    // Still the fill from the repeated address; neither failed look-up touched the list.
    EXPECT_EQ(m_fills, 4);
    EXPECT_EQ(listed(view), byPosition);
    EXPECT_TRUE(m_messages.isEmpty()) << "said in the status, not in a box";
}

} // namespace
} // namespace wendax
