#include "ui/panes/movie_panel_controller.h"

#include "ui/frame/hub_messages.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

using namespace wendax;

namespace {

// An engine that only remembers what it was told.
struct FakeEngine : IPanelEngine {
    bool exists = true;
    bool open = true;
    double duration = 65.0;
    double position = 0.0;
    double rate = 1.0;
    long volume = 12345;
    int plays = 0, pauses = 0, rateCalls = 0;

    bool Exists() const override { return exists; }
    bool IsOpen() const override { return exists && open; }
    void Play() override { ++plays; }
    void Pause() override { ++pauses; }
    double Duration() override { return duration; }
    double Position() override { return position; }
    void SetPosition(double s) override { position = s; }
    void SetRate(double r) override
    {
        ++rateCalls;
        rate = r;
    }
    double GetRate() override { return rate; }
    void SetVolume(long v) override { volume = v; }
};

struct ControllerTest : ::testing::Test {
    FakeEngine engine;
    std::vector<std::pair<int, std::int64_t>> sent;
    std::vector<std::optional<SPlayStatus>> told; // what each message of `sent` said of the panel
    std::vector<QString> boxes;
    bool timer = false;
    std::unique_ptr<CMoviePanelController> ctl;

    void make(int storedVolume = 99)
    {
        SPanelHooks hooks;
        hooks.send = [this](const SHubMessage& m) {
            sent.emplace_back(m.nMessage, m.lParam);
            told.push_back(m.pStatus ? std::optional(*m.pStatus) : std::nullopt);
            return std::int64_t(0);
        };
        hooks.timer = [this](bool run) { timer = run; };
        hooks.messageBox = [this](const QString& t) { boxes.push_back(t); };
        ctl = std::make_unique<CMoviePanelController>(engine, std::move(hooks), storedVolume);
    }
    void SetUp() override
    {
        g_bFullScreen = 0;
        make();
    }
    int count(int message) const
    {
        int n = 0;
        for (const auto& m : sent)
            n += m.first == message;
        return n;
    }
};

} // namespace

TEST(PanelTimeText, BothFormats)
{
    EXPECT_EQ(CMoviePanelController::TimeText(3, 65), QStringLiteral("00:03 / 01:05"));
    EXPECT_EQ(CMoviePanelController::TimeText(3725, 4000), QStringLiteral("01:02:05 / 01:06:40"));
    EXPECT_EQ(CMoviePanelController::TimeText(0, 3599), QStringLiteral("00:00 / 59:59"));
    EXPECT_EQ(CMoviePanelController::OpenedTimeText(65), QStringLiteral("00:00 / 01:05"));
    EXPECT_EQ(CMoviePanelController::OpenedTimeText(4000), QStringLiteral("00:00:00 / 01:06:40"));
}

TEST(PanelVolume, SliderScaleToEngine)
{
    struct {
        int slider;
        long engine;
    } cases[] = {{99, 0}, {100, 0}, {50, -2474}, {1, -4949}, {0, -10000}, {-3, -10000}};
    for (const auto& c : cases)
        EXPECT_EQ(CMoviePanelController::EngineVolume(c.slider), c.engine) << c.slider;
    EXPECT_EQ(CMoviePanelController::VolumeFromStore(150), 99);
    EXPECT_EQ(CMoviePanelController::VolumeFromStore(100), 99);
    EXPECT_EQ(CMoviePanelController::VolumeFromStore(0), 0);
}

TEST_F(ControllerTest, OpenedPlaysAtRateOneWithTheStoredVolume)
{
    make(150);
    engine.rate = 0.5;
    ctl->Opened();
    EXPECT_EQ(ctl->nPlayState(), 1);
    EXPECT_EQ(ctl->dbRate(), 1.0);
    EXPECT_EQ(engine.volume, 0) << "a stored 150 plays at full volume (99)";
    EXPECT_TRUE(timer);
    EXPECT_EQ(ctl->szTime(), QStringLiteral("00:00 / 01:05"));
    EXPECT_EQ(ctl->SeekMax(), 65);
    EXPECT_EQ(ctl->PlayButtonImage(), 1);
}

TEST_F(ControllerTest, StoredVolumeZeroStartsSilent)
{
    make(0);
    ctl->Opened();
    EXPECT_EQ(engine.volume, -10000);
}

TEST_F(ControllerTest, TickBeforeTheEndSendsThePosition)
{
    ctl->Opened();
    engine.position = 3.9;
    EXPECT_EQ(ctl->Tick(), CMoviePanelController::TickResult::Moved);
    EXPECT_EQ(ctl->szTime(), QStringLiteral("00:03 / 01:05"));
    EXPECT_EQ(ctl->SeekPos(), 3);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], std::make_pair(int(UM_PLAY_POSITION), std::int64_t(3)));
}

TEST_F(ControllerTest, TickAtTheEndAsksForTheNextFileOnce)
{
    ctl->Opened();
    engine.duration = 65.7;
    engine.position = 65.2; // the same whole second as the duration
    EXPECT_EQ(ctl->Tick(), CMoviePanelController::TickResult::EndReached);
    EXPECT_FALSE(timer);
    EXPECT_EQ(count(UM_SELECT_RELATIVE), 1);
    EXPECT_EQ(sent.back().second, 1);
    // No next file followed: still "playing"; Play plays it again from the start.
    EXPECT_EQ(ctl->nPlayState(), 1);
    EXPECT_EQ(ctl->PlayButtonImage(), 1);
    const int plays = engine.plays;
    ctl->Play();
    EXPECT_EQ(engine.position, 0.0);
    EXPECT_EQ(engine.plays, plays + 1);
    EXPECT_EQ(engine.pauses, 0);
    EXPECT_EQ(ctl->nPlayState(), 1);
    EXPECT_TRUE(timer);
    EXPECT_EQ(ctl->szTime(), QStringLiteral("00:00 / 01:05"));
}

TEST_F(ControllerTest, TickBeyondTheEndKeepsTheTimer)
{
    ctl->Opened();
    engine.position = 70;
    EXPECT_EQ(ctl->Tick(), CMoviePanelController::TickResult::Beyond);
    EXPECT_TRUE(timer);
    EXPECT_TRUE(sent.empty());
}

TEST_F(ControllerTest, SpeedRules)
{
    ctl->Opened();
    const int base = engine.rateCalls;
    ctl->SpeedUp();
    ctl->SpeedUp();
    EXPECT_EQ(engine.rateCalls, base + 1) << "SpeedUp twice sets the rate once";
    EXPECT_EQ(ctl->dbRate(), 2.0);
    ctl->SpeedDown();
    EXPECT_EQ(ctl->dbRate(), 0.5) << "SpeedDown after SpeedUp goes straight to 0.5";
    ctl->Play(); // pause
    ctl->SpeedUp();
    EXPECT_EQ(ctl->dbRate(), 0.5) << "SpeedUp while paused does nothing";
    ctl->Play(); // play again: back to 1.0
    EXPECT_EQ(ctl->dbRate(), 1.0);
    EXPECT_EQ(count(UM_RESELECT_OPENED), 1);
}

// A rate asked from outside (the desktop's player controls) is the nearest
// of the ladder, and only while playing, as the rate keys.
TEST_F(ControllerTest, ChosenRateIsTheNearestOfTheLadder)
{
    ctl->Opened();
    const struct {
        double asked, rate;
    } cases[] = {{0.1, 0.5}, {0.74, 0.5}, {0.75, 1.0}, {1.49, 1.0}, {1.5, 2.0}, {3.0, 4.0}, {8.0, 4.0}, {1.0, 1.0}};
    for (const auto& c : cases) {
        ctl->ChooseRate(c.asked);
        EXPECT_EQ(ctl->dbRate(), c.rate) << c.asked;
    }
    const int calls = engine.rateCalls;
    ctl->ChooseRate(1.2);
    EXPECT_EQ(engine.rateCalls, calls) << "the rate it has already";
    ctl->Play(); // pause
    ctl->ChooseRate(2.0);
    EXPECT_EQ(ctl->dbRate(), 1.0) << "paused: nothing";
}

TEST_F(ControllerTest, RateKeysStepAlongTheLadderWhilePlaying)
{
    ctl->Opened();
    // From 1x: each step, and what the rate is after it.
    const struct {
        int step; // +1 faster, -1 slower, 0 normal
        double rate;
    } steps[] = {{+1, 2.0}, {+1, 4.0}, {+1, 4.0}, {0, 1.0}, {-1, 0.5}, {-1, 0.5}, {+1, 1.0}};
    for (const auto& s : steps) {
        if (s.step == 0)
            ctl->NormalRate();
        else
            ctl->StepRate(s.step);
        EXPECT_EQ(ctl->dbRate(), s.rate) << "after step " << s.step;
        EXPECT_EQ(engine.rate, s.rate);
    }
    ctl->StepRate(+1);
    ctl->Play(); // pause
    ctl->StepRate(+1);
    ctl->NormalRate();
    EXPECT_EQ(ctl->dbRate(), 2.0) << "paused, the keys leave the rate";
    // Closed: no rate of the recording that was, and the idle time text.
    ctl->Close();
    EXPECT_EQ(ctl->dbRate(), 1.0);
    EXPECT_EQ(ctl->szTime(), QStringLiteral("00:00 / 00:00"));
}

TEST(ControllerRules, RateTextBesideTheTime)
{
    EXPECT_EQ(CMoviePanelController::RateText(1.0), QString());
    EXPECT_EQ(CMoviePanelController::RateText(2.0), QStringLiteral("2\u00d7"));
    EXPECT_EQ(CMoviePanelController::RateText(0.5), QStringLiteral("0.5\u00d7"));
    EXPECT_EQ(CMoviePanelController::RateText(0.0), QString());
}

TEST_F(ControllerTest, MuteThenVolumeSliderSwitchesSoundBackOn)
{
    ctl->Opened();
    ctl->Sound();
    EXPECT_TRUE(ctl->bMute());
    EXPECT_EQ(engine.volume, -10000);
    EXPECT_EQ(ctl->VolumeSliderPos(), 0);
    ctl->VolumeReleased(50);
    EXPECT_FALSE(ctl->bMute());
    EXPECT_EQ(engine.volume, -2474);
    EXPECT_EQ(ctl->VolumeSliderPos(), 50);
}

TEST_F(ControllerTest, WithoutARecording)
{
    engine.open = false;
    ctl->Play();
    ctl->NextFile();
    ctl->PrevFile();
    EXPECT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0], QStringLiteral("Click on left play list."));
    EXPECT_EQ(ctl->PlayButtonImage(), 2);
    EXPECT_TRUE(sent.empty());

    // Full Screen without a recording sends 2026 with 0.
    ctl->FullScreen();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], std::make_pair(int(UM_FULL_SCREEN), std::int64_t(0)));
    EXPECT_EQ(g_bFullScreen, 0);
    ctl->BackupFile();
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(ControllerTest, EscThenFullScreenEntersAgain)
{
    ctl->Opened();
    ctl->FullScreen();
    EXPECT_EQ(g_bFullScreen, 1);
    ctl->LeaveFullScreen();
    EXPECT_EQ(g_bFullScreen, 0);
    ctl->FullScreen();
    EXPECT_EQ(g_bFullScreen, 1);
    const std::vector<std::int64_t> expected{1, 0, 1};
    std::vector<std::int64_t> got;
    for (const auto& m : sent)
        if (m.first == UM_FULL_SCREEN)
            got.push_back(m.second);
    EXPECT_EQ(got, expected);
}

TEST_F(ControllerTest, SeekShowsTheTargetAndSendsTheSecondItLandsOn)
{
    ctl->Opened();
    engine.duration = 4000;
    sent.clear();
    ctl->SeekTo(3725.8);
    EXPECT_EQ(engine.position, 3725.8);
    EXPECT_EQ(ctl->szTime(), QStringLiteral("01:02:05 / 01:06:40"));
    EXPECT_EQ(count(UM_PLAY_POSITION), 0) << "the other panes wait for the frame";
    // The frame the seek landed on decides what everyone hears.
    ctl->SeekLanded(3724.96);
    EXPECT_EQ(sent.back(), std::make_pair(int(UM_PLAY_POSITION), std::int64_t(3724)));
    EXPECT_EQ(ctl->SeekPos(), 3724);
    EXPECT_EQ(ctl->szTime(), QStringLiteral("01:02:04 / 01:06:40"));

    // The last second is a position like any other; a pause moves the
    // slider and the text to its frame and tells nobody.
    sent.clear();
    ctl->SeekTo(4000);
    ctl->SeekLanded(4000);
    EXPECT_EQ(sent, (std::vector<std::pair<int, std::int64_t>>{{int(UM_PLAY_POSITION), 4000}}));
    ctl->PauseLanded(3999.5);
    EXPECT_EQ(ctl->SeekPos(), 3999);
    EXPECT_EQ(ctl->szTime(), QStringLiteral("01:06:39 / 01:06:40"));
    EXPECT_EQ(sent.size(), 1u);

    ctl->SeekToSnapshot(61.5);
    EXPECT_EQ(ctl->nPlayState(), 0);
    EXPECT_FALSE(timer);
    EXPECT_EQ(ctl->SeekPos(), 61);
}

// The status bar shows what the panel shows: each position carries the
// panel's time text and rate of that moment, and no other message does.
TEST_F(ControllerTest, EachPositionTellsTheTimeTextAndTheRate)
{
    ctl->Opened();
    ctl->SpeedUp();
    engine.position = 3.9;
    ctl->Tick();
    ctl->SeekTo(61.2);
    ctl->SeekLanded(61.2);
    ctl->SpeedDown();
    engine.position = 62.5;
    ctl->Tick();
    ctl->NextFile();
    ASSERT_EQ(sent.size(), told.size());
    std::vector<std::pair<QString, float>> positions;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(told[i].has_value(), sent[i].first == UM_PLAY_POSITION) << "message " << sent[i].first;
        if (told[i])
            positions.emplace_back(told[i]->timeText, told[i]->rate);
    }
    EXPECT_EQ(positions, (std::vector<std::pair<QString, float>>{
                             {QStringLiteral("00:03 / 01:05"), 2.0f},
                             {QStringLiteral("01:01 / 01:05"), 2.0f},
                             {QStringLiteral("01:02 / 01:05"), 0.5f},
                         }));
    EXPECT_EQ(count(UM_SELECT_RELATIVE), 1);
}

TEST_F(ControllerTest, ResetGoesIdle)
{
    ctl->Opened();
    ctl->Reset();
    EXPECT_EQ(ctl->nPlayState(), 0);
    EXPECT_FALSE(timer);
    EXPECT_EQ(ctl->SeekMax(), 0);
    EXPECT_EQ(ctl->PlayButtonImage(), 2);
    EXPECT_EQ(ctl->szTime(), QStringLiteral("00:00 / 01:05")) << "the text stays as it was";
}

TEST_F(ControllerTest, TickWithoutEngineAsksForTheNextFile)
{
    engine.exists = false;
    EXPECT_EQ(ctl->Tick(), CMoviePanelController::TickResult::EndReached);
    EXPECT_EQ(ctl->szTime(), QStringLiteral("00:00 / 00:00"));
}

