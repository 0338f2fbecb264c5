#include "core/settings_store.h"

#include "core/settings_sandbox.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QVariantMap>
#include <array>

using namespace wendax;

namespace {

SWindowLayout layoutOf(std::array<qint32, 8> v)
{
    SWindowLayout layout;
    layout.x = v[0];
    layout.y = v[1];
    layout.cx = v[2];
    layout.cy = v[3];
    layout.row1_cx = v[4];
    layout.row1_cy = v[5];
    layout.row2_cx = v[6];
    layout.row2_cy = v[7];
    return layout;
}

std::array<qint32, 8> storedEight(const SWindowLayout& l)
{
    return {l.x, l.y, l.cx, l.cy, l.row1_cx, l.row1_cy, l.row2_cx, l.row2_cy};
}

const SWindowLayout kGoodLayout = layoutOf({10, 20, 800, 600, 300, 250, 500, 350});

class SettingsStoreTest : public test::SettingsTest {
protected:
    // Store files are read and seeded directly, so the tests see exactly what
    // a later run of the program would find.
    static void seed(const QString& file, const QVariantMap& values)
    {
        QSettings store(file, QSettings::IniFormat);
        for (auto it = values.begin(); it != values.end(); ++it)
            store.setValue(it.key(), it.value());
    }
    static QVariant stored(const QString& file, const QString& name)
    {
        return QSettings(file, QSettings::IniFormat).value(name);
    }

    // A run of the program as far as the render settings go: start-up, and
    // optionally the normal shutdown.
    static SRenderSettings start()
    {
        SRenderSettings settings;
        LoadRenderSettings(settings);
        return settings;
    }
    static void exitNormally(SRenderSettings& settings)
    {
        settings.RenderOK = true;
        SaveRenderSettings(settings);
    }
};

TEST_F(SettingsStoreTest, FirstStartStoresRenderOKFalseUntilNormalExit)
{
    SRenderSettings settings = start();
    EXPECT_FALSE(settings.AutoRender);
    EXPECT_FALSE(settings.RenderOK);
    EXPECT_EQ(settings.SnapShotPath, QStringLiteral("Images/"));
    EXPECT_EQ(stored(userFile(), QStringLiteral("AutoRender")).toInt(), 0);
    EXPECT_EQ(stored(userFile(), QStringLiteral("RenderOK")).toString(), QStringLiteral("0"));
    EXPECT_EQ(stored(userFile(), QStringLiteral("SnapShotPath")).toString(), QStringLiteral("Images/"));

    exitNormally(settings);
    EXPECT_EQ(stored(userFile(), QStringLiteral("RenderOK")).toInt(), 1);
    EXPECT_FALSE(start().AutoRender) << "a clean end keeps the choice";
}

TEST_F(SettingsStoreTest, UncleanEndInvertsAutoRenderAndSavesItAtOnce)
{
    start(); // ends without its shutdown
    SRenderSettings second = start();
    EXPECT_TRUE(second.AutoRender);
    EXPECT_EQ(stored(userFile(), QStringLiteral("AutoRender")).toInt(), 1);

    SRenderSettings third = start(); // the second run also died
    EXPECT_FALSE(third.AutoRender);
    exitNormally(third);
    EXPECT_FALSE(start().AutoRender);
}

TEST_F(SettingsStoreTest, RenderSettingsOfTheUserWinOverMachineWideOnes)
{
    seed(machineFile(), {{QStringLiteral("AutoRender"), 1}, {QStringLiteral("RenderOK"), 1},
                         {QStringLiteral("SnapShotPath"), QStringLiteral("/srv/shots")}});
    seed(userFile(), {{QStringLiteral("SnapShotPath"), QStringLiteral("Mine/")}});
    SRenderSettings settings = start();
    EXPECT_TRUE(settings.AutoRender) << "only the machine-wide value exists";
    EXPECT_EQ(settings.SnapShotPath, QStringLiteral("Mine/"));

    // Both scopes are written, the user's first.
    EXPECT_EQ(stored(machineFile(), QStringLiteral("SnapShotPath")).toString(), QStringLiteral("Mine/"));
    EXPECT_EQ(stored(machineFile(), QStringLiteral("RenderOK")).toInt(), 0);
}

TEST_F(SettingsStoreTest, NumbersReadAsFlagsAndUnreadableOnesAreSkipped)
{
    seed(machineFile(), {{QStringLiteral("AutoRender"), 1}});
    seed(userFile(), {{QStringLiteral("AutoRender"), QStringLiteral("yes")}, {QStringLiteral("RenderOK"), 5}});
    EXPECT_TRUE(start().AutoRender) << "the user's text is no number; the machine-wide 1 stands";

    seed(userFile(), {{QStringLiteral("AutoRender"), 7}, {QStringLiteral("RenderOK"), 1}});
    EXPECT_TRUE(start().AutoRender);
    EXPECT_EQ(stored(userFile(), QStringLiteral("AutoRender")).toInt(), 1) << "stored back as 0 or 1";
}

TEST_F(SettingsStoreTest, SnapshotFolderReadsBackOnlyUpTo129Characters)
{
    for (const qsizetype length : {129, 130, 200}) {
        SCOPED_TRACE(length);
        SRenderSettings settings = start();
        settings.SnapShotPath = QString(length, u'd');
        exitNormally(settings);
        EXPECT_EQ(stored(userFile(), QStringLiteral("SnapShotPath")).toString().size(), length) << "saved";
        EXPECT_EQ(start().SnapShotPath, length <= kMaxSnapShotPathLength ? QString(length, u'd') : QStringLiteral("Images/"));
    }
    // Too long counts as missing, so a machine-wide value shows through.
    seed(machineFile(), {{QStringLiteral("SnapShotPath"), QStringLiteral("/srv/shots")}});
    seed(userFile(), {{QStringLiteral("SnapShotPath"), QString(130, u'd')}});
    EXPECT_EQ(ReadSnapShotPath(), QStringLiteral("/srv/shots"));
    EXPECT_EQ(start().SnapShotPath, QStringLiteral("/srv/shots"));
}

TEST_F(SettingsStoreTest, ReadSnapShotPathWritesNothing)
{
    EXPECT_EQ(ReadSnapShotPath(), QStringLiteral("Images/"));
    EXPECT_FALSE(QFileInfo::exists(userFile()));
    EXPECT_FALSE(QFileInfo::exists(machineFile()));
    seed(userFile(), {{QStringLiteral("SnapShotPath"), QStringLiteral("Snap")}});
    EXPECT_EQ(ReadSnapShotPath(), QStringLiteral("Snap"));
    EXPECT_FALSE(stored(userFile(), QStringLiteral("RenderOK")).isValid());
}

TEST_F(SettingsStoreTest, UnwritableMachineWideScopeLeavesThePerUserSettingsWorking)
{
    makeMachineWideUnwritable();
    SRenderSettings settings = start();
    exitNormally(settings);
    SaveWindowLayout(kGoodLayout, false, false);
    EXPECT_EQ(stored(userFile(), QStringLiteral("RenderOK")).toInt(), 1);
    EXPECT_EQ(LoadWindowLayout({1920, 1017, 23}).cx, 800);
}

TEST_F(SettingsStoreTest, WindowLayoutFallsBackToScreenDefaultsUnlessAllKeyValuesAreUsable)
{
    const SScreenMetrics screen{1365, 700, 21}; // H = 721
    const SWindowLayout defaults = layoutOf({682, 360, 1365, 721, 455, 360, 910, 526});
    struct Case {
        const char* what;
        QVariantMap changes;
        bool usesDefaults;
    };
    const Case cases[] = {
        {"all usable", {}, false},
        {"x at the left edge", {{QStringLiteral("x"), 0}}, true},
        {"x off screen", {{QStringLiteral("x"), -8}}, true},
        {"y at the top", {{QStringLiteral("y"), 0}}, true},
        {"no file list width", {{QStringLiteral("row1_cx"), 0}}, true},
        {"no panel height", {{QStringLiteral("row2_cy"), 0}}, true},
        {"zero sizes elsewhere stand", {{QStringLiteral("cx"), 0}, {QStringLiteral("row2_cx"), 0}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaveWindowLayout(kGoodLayout, false, false);
        seed(userFile(), c.changes);
        SWindowLayout expected = c.usesDefaults ? defaults : kGoodLayout;
        if (!c.usesDefaults) {
            expected.cx = c.changes.value(QStringLiteral("cx"), expected.cx).toInt();
            expected.row2_cx = c.changes.value(QStringLiteral("row2_cx"), expected.row2_cx).toInt();
        }
        const SWindowLayout layout = LoadWindowLayout(screen);
        EXPECT_EQ(storedEight(layout), storedEight(expected));
        EXPECT_EQ(layout.savedRow1Cx, expected.row1_cx);
        EXPECT_EQ(layout.savedRow2Cy, expected.row2_cy);
        EXPECT_FALSE(layout.bFullScreen);
    }
}

TEST_F(SettingsStoreTest, WindowLayoutCombinesScopesAndIsNotSavedAfterResetOrWhenMinimised)
{
    seed(machineFile(), {{QStringLiteral("x"), 5}, {QStringLiteral("y"), 6}, {QStringLiteral("row1_cx"), 7},
                         {QStringLiteral("row2_cy"), 8}});
    seed(userFile(), {{QStringLiteral("x"), 50}});
    const SWindowLayout combined = LoadWindowLayout({1920, 1017, 23});
    EXPECT_EQ(combined.x, 50);
    EXPECT_EQ(combined.y, 6);
    EXPECT_EQ(combined.row2_cy, 8);

    SWindowLayout changed = combined;
    changed.x = 99;
    SaveWindowLayout(changed, true, false);
    SaveWindowLayout(changed, false, true);
    EXPECT_EQ(LoadWindowLayout({1920, 1017, 23}).x, 50);
    SaveWindowLayout(changed, false, false);
    EXPECT_EQ(LoadWindowLayout({1920, 1017, 23}).x, 99);
    EXPECT_EQ(stored(machineFile(), QStringLiteral("x")).toInt(), 99);
}

TEST_F(SettingsStoreTest, WhereTheUserLeftOffReadsBackAndNothingStoredIsNothingToResume)
{
    start();
    EXPECT_TRUE(ReadResumePoint().recording.isEmpty());
    WriteResumePoint({QStringLiteral("/media/card/REC/a.MOV"), 61500, 2});
    SResumePoint point = ReadResumePoint();
    EXPECT_EQ(point.recording, QStringLiteral("/media/card/REC/a.MOV"));
    EXPECT_EQ(point.positionMs, 61500);
    EXPECT_EQ(point.channelLayout, 2);
    // A position that reads as negative starts at the beginning.
    seed(userFile(), {{QStringLiteral("LastPosition"), -5}});
    EXPECT_EQ(ReadResumePoint().positionMs, 0);
}

TEST_F(SettingsStoreTest, ResetDeletesEverythingButRenderOKInBothScopes)
{
    SRenderSettings settings = start();
    settings.AutoRender = true;
    settings.SnapShotPath = QStringLiteral("/srv/shots");
    exitNormally(settings);
    SaveWindowLayout(kGoodLayout, false, false);
    ASSERT_TRUE(WriteSourcePaths(QStringLiteral("/media/card/REC"), QStringLiteral("/home/u/Videos")));
    WriteResumePoint({QStringLiteral("/media/card/REC/a.MOV"), 61500, 1});
    seed(machineFile(), {{QStringLiteral("CycleMode"), 0}, {QStringLiteral("volume"), 40}});
    seed(userFile(), {{QStringLiteral("CycleMode"), 0}, {QStringLiteral("volume"), 40}});

    ResetSettings(settings);
    EXPECT_TRUE(settings.bSettingsReset);
    EXPECT_FALSE(settings.AutoRender);
    EXPECT_EQ(settings.SnapShotPath, QStringLiteral("Images/"));
    for (const QString& file : {machineFile(), userFile()}) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_EQ(QSettings(file, QSettings::IniFormat).allKeys(), QStringList{QStringLiteral("RenderOK")});
    }

    // The shutdown after the reset leaves no layout behind.
    exitNormally(settings);
    SaveWindowLayout(kGoodLayout, settings.bSettingsReset, false);
    EXPECT_FALSE(stored(userFile(), QStringLiteral("x")).isValid());
    EXPECT_EQ(LoadWindowLayout({1365, 700, 21}).cx, 1365);
}

TEST_F(SettingsStoreTest, VolumePrefersTheMachineWideValue)
{
    EXPECT_EQ(ReadVolume(), kDefaultVolume);
    seed(userFile(), {{QStringLiteral("volume"), 70}});
    EXPECT_EQ(ReadVolume(), 70);
    seed(machineFile(), {{QStringLiteral("volume"), 40}});
    seed(userFile(), {{QStringLiteral("volume"), 90}}); // newer, and yet
    EXPECT_EQ(ReadVolume(), 40);

    WriteVolume(55);
    EXPECT_EQ(stored(userFile(), QStringLiteral("volume")).toInt(), 55);
    EXPECT_EQ(stored(machineFile(), QStringLiteral("volume")).toInt(), 55);
    makeMachineWideUnwritable();
    WriteVolume(20);
    EXPECT_EQ(ReadVolume(), 20);
}

TEST_F(SettingsStoreTest, CycleModeDefaultsToOneAndTheUserWins)
{
    EXPECT_EQ(ReadCycleMode(), 1);
    seed(machineFile(), {{QStringLiteral("CycleMode"), 0}});
    EXPECT_EQ(ReadCycleMode(), 0);
    seed(userFile(), {{QStringLiteral("CycleMode"), 1}});
    EXPECT_EQ(ReadCycleMode(), 1);

    WriteCycleMode(0);
    EXPECT_EQ(stored(userFile(), QStringLiteral("CycleMode")).toInt(), 0);
    EXPECT_EQ(stored(machineFile(), QStringLiteral("CycleMode")).toInt(), 0);
}

TEST_F(SettingsStoreTest, WritesThatOnlyOpenKeysSkipAMissingMachineWideKey)
{
    seed(userFile(), {{QStringLiteral("RenderOK"), 0}});
    WriteCycleMode(0);
    WriteVolume(10);
    EXPECT_FALSE(QFileInfo::exists(machineFile()));
    EXPECT_EQ(ReadVolume(), 10);
}

TEST_F(SettingsStoreTest, SourcePathsLiveInThePerUserKeyOnly)
{
    SSourcePaths first = ReadSourcePaths();
    EXPECT_FALSE(first.DefaultPath);
    EXPECT_FALSE(first.BackupPath);
    EXPECT_TRUE(QFileInfo::exists(userFile())) << "a missing key is created on reading";

    seed(machineFile(), {{QStringLiteral("DefaultPath"), QStringLiteral("/srv/rec")}});
    EXPECT_FALSE(ReadSourcePaths().DefaultPath);

    const QString folder = QStringLiteral("/home/u/Fahrten, 2024/\u4e2d");
    ASSERT_TRUE(WriteSourcePaths(folder, QString(kMaxSourcePathLength + 1, u'b')));
    const SSourcePaths read = ReadSourcePaths();
    EXPECT_EQ(read.DefaultPath, folder);
    EXPECT_FALSE(read.BackupPath) << "512 characters do not fit";

    ASSERT_TRUE(WriteSourcePaths(folder, QString(kMaxSourcePathLength, u'b')));
    EXPECT_EQ(ReadSourcePaths().BackupPath, QString(kMaxSourcePathLength, u'b'));
}

TEST_F(SettingsStoreTest, WriteSourcePathsFailsWithoutAPerUserKey)
{
    EXPECT_FALSE(WriteSourcePaths(QStringLiteral("/a"), QStringLiteral("/b")));
    EXPECT_FALSE(QFileInfo::exists(userFile()));
}

TEST(UpdateFrequencyTest, ReadsTheLeadingNumberInSixteenBits)
{
    struct Case {
        const char* ini;
        quint16 expected;
    };
    const Case cases[] = {
        {"[Setting]\nUpdateFrequency=500\n", 500},
        {"[setting]\nupdatefrequency=250\n", 250},
        {"[Setting]\nUpdateFrequency=1500ms\n", 1500},
        {"[Setting]\nUpdateFrequency=2,3\n", 2},
        {"[Setting]\nUpdateFrequency=70000\n", 4464},
        {"[Setting]\nUpdateFrequency=-1\n", 65535},
        {"[Setting]\nUpdateFrequency=fast\n", 0},
        {"[Setting]\nUpdateFrequency=\n", 1000},
        {"[Setting]\nOther=5\n", 1000},
        {"[Other]\nUpdateFrequency=5\n", 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        QTemporaryDir folder;
        test::writeFile(folder.path(), QStringLiteral("zelmor.ini"), c.ini);
        EXPECT_EQ(ReadUpdateFrequency(folder.path()), c.expected);
    }
    QTemporaryDir empty;
    EXPECT_EQ(ReadUpdateFrequency(empty.path()), kDefaultUpdateFrequency);
    EXPECT_TRUE(QDir(empty.path()).isEmpty()) << "the file is never written";
}

} // namespace

TEST_F(SettingsStoreTest, EventSettingsRoundTripAndOutOfRangeValuesKeepTheirDefaults)
{
    EXPECT_EQ(ReadEventSettings(), SEventSettings{});
    SEventSettings chosen;
    chosen.thresholds = {0.42, 0.55, 2.25, 90, 110, kAllEventKinds & ~EventKindBit(EEventKind::Stop)};
    chosen.EventLead = 15;
    chosen.EventTail = 5;
    ASSERT_TRUE(WriteEventSettings(chosen));
    EXPECT_EQ(stored(userFile(), QStringLiteral("BrakeThreshold")).toInt(), 420) << "thousandths of g";
    EXPECT_EQ(ReadEventSettings(), chosen);

    // Values that make no sense leave the defaults.
    QFile::remove(machineFile());
    seed(userFile(), {{QStringLiteral("BrakeThreshold"), 0}, {QStringLiteral("StopSeconds"), -5},
                      {QStringLiteral("EventKinds"), 4096}, {QStringLiteral("SpeedLimit"), QStringLiteral("fast")}});
    const SEventSettings read = ReadEventSettings();
    EXPECT_EQ(read.thresholds.brakeG, SEventThresholds{}.brakeG);
    EXPECT_EQ(read.thresholds.stopSeconds, 60);
    EXPECT_EQ(read.thresholds.kinds, kAllEventKinds);
    EXPECT_EQ(read.thresholds.speedLimitKmh, 0);
    EXPECT_EQ(read.thresholds.turnG, 0.55) << "the rest still reads";

    SRenderSettings settings;
    ASSERT_TRUE(ResetSettings(settings));
    EXPECT_EQ(ReadEventSettings(), SEventSettings{});
}
