// What the playback panel relies on in the engine: the decoder keys read at
// each manual build, the end of a recording reached to the second, failures
// the panel can see.
#include "core/reg_key.h"
#include "core/settings_sandbox.h"
#include "engine/playback/decoder_settings.h"
#include "engine/playback/open_protocol.h"
#include "engine/playback/video_variants.h"
#include "engine_media.h"
#include "waiting.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace wendax;
using wendax::test::EngineMedia;

namespace {

// Every manual build reads the decoder keys: no engine test may see the
// keys of this machine or its user. Tests with their own sandbox replace it.
class PrivateSettings : public ::testing::Environment {
public:
    void SetUp() override
    {
        for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
            QSettings::setPath(format, QSettings::SystemScope, m_dir.filePath(QStringLiteral("machine")));
            QSettings::setPath(format, QSettings::UserScope, m_dir.filePath(QStringLiteral("user")));
        }
    }

private:
    QTemporaryDir m_dir;
};
[[maybe_unused]] ::testing::Environment* const g_privateSettings =
    ::testing::AddGlobalTestEnvironment(new PrivateSettings);

const QRect kRect(0, 0, 320, 240);

class EngineSeams : public test::SettingsTest {
protected:
    // The errors `video` tells its user of land in `messages`.
    void listen(cVideo& video)
    {
        video.SetMessageSink([this](const SError& error) { messages.push_back(error.UserText()); });
    }
    std::vector<QString> messages;
};

} // namespace

TEST_F(EngineSeams, UsersDecoderSettingCountsAtTheNextManualBuildAndRegistrationLiftsIt)
{
    {
        CERegKey key;
        ASSERT_EQ(key.Create(RegHive::CurrentUser, kDecoderVideoKey), ERROR_SUCCESS);
        ASSERT_EQ(key.SetDWORDValue(0, u"h264"), ERROR_SUCCESS);
    }
    cVideo9 v;
    listen(v);
    int registrations = 0;
    std::vector<EOpenMethod> attempts;
    // Manual first (AutoRender off): the first manual attempt sees h264=0 and
    // fails; the registration between the attempts writes every value again,
    // and the second manual attempt sees it.
    const bool ok = OpenRecordingWithRetries(
        v, false, EngineMedia().h264AacMov, 0, kRect,
        [&registrations] {
            ++registrations;
            RegisterDecoders(QString());
        },
        [&attempts](EOpenMethod m) { attempts.push_back(m); });
    ASSERT_TRUE(ok);
    EXPECT_EQ(attempts, (std::vector<EOpenMethod>{EOpenMethod::Manual, EOpenMethod::Manual}));
    EXPECT_EQ(registrations, 1);
    EXPECT_TRUE(v.DecoderSettingsUsed().h264);
    EXPECT_TRUE(v.IsOpen());
    EXPECT_FALSE(v.IsAutomatic());
    EXPECT_EQ(messages, std::vector<QString>{QStringLiteral("Coudn't load any ffdshow!!")});
}

TEST_F(EngineSeams, PositionAtTheEndEqualsTheDurationToTheSecond)
{
    cVideo9 v;
    v.SetSoundDevice(false);
    ASSERT_TRUE(v.OpenManual(EngineMedia().h264AacMov, 0, kRect));
    double d = 0;
    v.GetDuration(d);
    ASSERT_GT(d, 3.0);
    v.SetPosition(d - 0.6);
    ASSERT_EQ(v.Play(), kS_OK);
    double p = 0;
    ASSERT_TRUE(wendax::test::waitFor([&] {
        v.GetPosition(p); // reads the bus as the panel's tick does
        return v.IsAtEnd();
    })) << "stopped at " << p;
    v.GetPosition(p);
    EXPECT_EQ(std::trunc(p), std::trunc(d));
    EXPECT_EQ(p, d);
    // A seek leaves the end again.
    v.SetPosition(1.0);
    EXPECT_FALSE(v.IsAtEnd());
    v.GetPosition(p);
    EXPECT_NEAR(p, 1.0, 0.1);
}

TEST_F(EngineSeams, BaseClassGivesTheFramesAndTellsWhoDrawsIntoTheWindow)
{
    std::unique_ptr<cVideo> nine = std::make_unique<cVideo9>();
    std::unique_ptr<cVideo> seven = std::make_unique<cVideo7>();
    EXPECT_FALSE(nine->DrawsIntoWindow());
    EXPECT_TRUE(seven->DrawsIntoWindow());
    std::atomic<int> frames{0};
    nine->SetRepaintCallback([&frames] { ++frames; });
    ASSERT_TRUE(nine->OpenManual(EngineMedia().h264AacMov, 0, kRect));
    EXPECT_FALSE(nine->CurrentFrame().isNull()) << "the preroll frame";
    EXPECT_GT(frames.load(), 0);
    EXPECT_TRUE(seven->CurrentFrame().isNull());
}

TEST_F(EngineSeams, DamagedRecordingFailsAllFourAttemptsWithinTheOpenBudget)
{
    // The first half of a recording: the container's index is missing.
    QTemporaryDir dir;
    QFile in(EngineMedia().h264AacMov);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    const QString damaged = dir.filePath(QStringLiteral("damaged.mov"));
    QFile out(damaged);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes.left(bytes.size() / 2));
    out.close();

    cVideo9 v;
    ASSERT_TRUE(v.OpenManual(EngineMedia().h264AacMov, 0, kRect)); // the sound device probe is behind us
    v.Close();
    for (const bool autoRender : {false, true}) {
        int attempts = 0;
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(OpenRecordingWithRetries(v, autoRender, damaged, 0, kRect, {},
                                              [&attempts](EOpenMethod) { ++attempts; }));
        EXPECT_EQ(attempts, 4);
        EXPECT_FALSE(v.IsOpen());
        // Each attempt sees the failure instead of waiting out the 6 s budget
        // (without the budget, four attempts could wait over a minute).
        EXPECT_LT(clock.elapsed(), 5000) << "automatic first: " << autoRender;
    }
    // The bound is lifted afterwards: a good recording still opens.
    EXPECT_TRUE(OpenRecordingWithRetries(v, true, EngineMedia().h264AacMov, 0, kRect, {}));
}
