#include "engine/playback/decoder_settings.h"

#include "core/settings_sandbox.h"
#include "engine/gst_support.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <map>

using namespace wendax;

namespace {

using Values = std::map<QString, int>;

const Values kVideoDefaults{{QStringLiteral("isWhitelist"), 0}, {QStringLiteral("h264"), 1},
                            {QStringLiteral("mp4v"), 1},        {QStringLiteral("trayIcon"), 0},
                            {QStringLiteral("trayIconType"), 0}};
const Values kAudioDefaults{{QStringLiteral("isWhitelist"), 0}, {QStringLiteral("aac"), 1},
                            {QStringLiteral("ac3"), 1},         {QStringLiteral("trayIcon"), 0},
                            {QStringLiteral("trayIconType"), 0}};

class DecoderSettingsTest : public test::SettingsTest {
protected:
    QString storeFile(RegHive hive, bool audio) const
    {
        return m_root.filePath(QStringLiteral("%1/GNU/%2.conf")
                                   .arg(hive == RegHive::LocalMachine ? QStringLiteral("machine") : QStringLiteral("user"),
                                        audio ? QStringLiteral("ffdshow_audio") : QStringLiteral("ffdshow")));
    }
    // Everything stored in one key, read straight from its file.
    Values stored(RegHive hive, bool audio) const
    {
        Values values;
        QSettings store(storeFile(hive, audio), QSettings::IniFormat);
        for (const QString& name : store.allKeys())
            values[name] = store.value(name).toInt();
        return values;
    }
    void store(RegHive hive, bool audio, const Values& values)
    {
        QSettings file(storeFile(hive, audio), QSettings::IniFormat);
        for (const auto& [name, value] : values)
            file.setValue(name, value);
    }
};

TEST_F(DecoderSettingsTest, AddMissingModeCreatesNoKeyAndForceModeCreatesBothWithAllValues)
{
    UpdateDecoderSettings();
    for (const RegHive hive : {RegHive::LocalMachine, RegHive::CurrentUser})
        for (const bool audio : {false, true})
            EXPECT_FALSE(QFileInfo::exists(storeFile(hive, audio)));

    RegisterDecoders(m_root.filePath(QStringLiteral("no-program-here")));
    for (const RegHive hive : {RegHive::LocalMachine, RegHive::CurrentUser}) {
        EXPECT_EQ(stored(hive, false), kVideoDefaults);
        EXPECT_EQ(stored(hive, true), kAudioDefaults);
    }
}

TEST_F(DecoderSettingsTest, AddMissingKeepsTheUsersValuesExceptTheAudioWhitelist)
{
    struct Case {
        EDecoderSettingsMode mode;
        Values videoAfter;
        Values audioAfter;
    };
    const Values userVideo{{QStringLiteral("h264"), 0}, {QStringLiteral("trayIcon"), 1}};
    const Values userAudio{{QStringLiteral("isWhitelist"), 1}, {QStringLiteral("ac3"), 0}};
    const Case cases[] = {
        {EDecoderSettingsMode::AddMissing,
         {{QStringLiteral("isWhitelist"), 0}, {QStringLiteral("h264"), 0}, {QStringLiteral("mp4v"), 1},
          {QStringLiteral("trayIcon"), 1}, {QStringLiteral("trayIconType"), 0}},
         {{QStringLiteral("isWhitelist"), 0}, {QStringLiteral("aac"), 1}, {QStringLiteral("ac3"), 0},
          {QStringLiteral("trayIcon"), 0}, {QStringLiteral("trayIconType"), 0}}},
        {EDecoderSettingsMode::Force, kVideoDefaults, kAudioDefaults},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        QFile::remove(storeFile(RegHive::CurrentUser, false));
        QFile::remove(storeFile(RegHive::CurrentUser, true));
        store(RegHive::CurrentUser, false, userVideo);
        store(RegHive::CurrentUser, true, userAudio);
        ApplyDecoderSettings(RegHive::CurrentUser, c.mode);
        EXPECT_EQ(stored(RegHive::CurrentUser, false), c.videoAfter);
        EXPECT_EQ(stored(RegHive::CurrentUser, true), c.audioAfter);
        EXPECT_FALSE(QFileInfo::exists(storeFile(RegHive::LocalMachine, false))) << "one scope only";
    }
}

TEST_F(DecoderSettingsTest, ScopeThatCannotBeWrittenIsSkipped)
{
    makeMachineWideUnwritable();
    RegisterDecoders(QString());
    EXPECT_EQ(stored(RegHive::CurrentUser, false), kVideoDefaults);
    EXPECT_EQ(stored(RegHive::CurrentUser, true), kAudioDefaults);
}

TEST_F(DecoderSettingsTest, ReadDecoderSettingsPrefersTheUsersValues)
{
    EXPECT_TRUE(ReadDecoderSettings().h264) << "on by default";
    store(RegHive::LocalMachine, false, {{QStringLiteral("h264"), 0}, {QStringLiteral("mp4v"), 0}});
    store(RegHive::CurrentUser, false, {{QStringLiteral("mp4v"), 1}});
    store(RegHive::CurrentUser, true, {{QStringLiteral("ac3"), 0}});
    const SDecoderSettings s = ReadDecoderSettings();
    EXPECT_FALSE(s.h264);
    EXPECT_TRUE(s.mp4v);
    EXPECT_TRUE(s.aac);
    EXPECT_FALSE(s.ac3);
}

// A real plugin file in the codec folder (a copy of an installed one under a
// name of its own) becomes known to the registry, once.
TEST_F(DecoderSettingsTest, RegisterDecodersAddsTheCodecFolderToTheRegistry)
{
    EnsureGstInitialized();
    GstPlugin* installed = gst_registry_find_plugin(gst_registry_get(), "cutter");
    if (!installed)
        GTEST_SKIP() << "the cutter plugin (gstreamer1.0-plugins-good) is not installed";
    const QString source = QString::fromUtf8(gst_plugin_get_filename(installed));
    gst_object_unref(installed);

    QTemporaryDir program;
    ASSERT_TRUE(QDir(program.path()).mkpath(QStringLiteral("codec/LAV")));
    const QString copy = program.filePath(QStringLiteral("codec/LAV/libwendaxtestsplitter.so"));
    ASSERT_TRUE(QFile::copy(source, copy));

    EXPECT_TRUE(RegisterDecoders(program.path()));
    GstPlugin* registered = gst_registry_lookup(gst_registry_get(), QFile::encodeName(copy).constData());
    ASSERT_NE(registered, nullptr);
    EXPECT_EQ(QFileInfo(QString::fromUtf8(gst_plugin_get_filename(registered))).canonicalFilePath(),
              QFileInfo(copy).canonicalFilePath());
    gst_object_unref(registered);
    EXPECT_FALSE(RegisterDecoders(program.path())) << "an unchanged folder changes nothing";

    EXPECT_FALSE(RegisterDecoders(m_root.filePath(QStringLiteral("nowhere"))));
}

} // namespace
