#pragma once
// The playback panel's rules without the widget: play state, the three
// rates, mute and volume, the time texts, the once-a-second tick and the
// commands of the control bar. The widget drives it and draws what it says;
// the engine is reached through a small interface so the rules run without
// media in tests.

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace wendax {

class CPlaybackEngine;
struct SHubMessage;

// Program-wide: 1 after the panel asked the main frame for full screen.
extern int g_bFullScreen;

// What the controller needs of the engine.
class IPanelEngine {
public:
    virtual ~IPanelEngine() = default;
    virtual bool Exists() const = 0; // there is an engine at all
    virtual bool IsOpen() const = 0; // its graph is open
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual double Duration() = 0;
    virtual double Position() = 0;
    virtual void SetPosition(double seconds) = 0;
    // For input that goes on (a dragged slider, a held key): fast seeks now,
    // an exact one when it settles.
    virtual void ScrubTo(double seconds) { SetPosition(seconds); }
    // A seek or rate change has not landed yet.
    virtual bool IsSeeking() const { return false; }
    virtual void SetRate(double rate) = 0;
    virtual double GetRate() = 0;
    virtual void SetVolume(long hundredthsOfDecibel) = 0;
};

// The interface over the real engine (null: no engine).
class CVideoPanelEngine : public IPanelEngine {
public:
    explicit CVideoPanelEngine(CPlaybackEngine* video = nullptr) : m_video(video) {}
    void Reset(CPlaybackEngine* video) { m_video = video; }
    bool Exists() const override { return m_video != nullptr; }
    bool IsOpen() const override;
    void Play() override;
    void Pause() override;
    double Duration() override;
    double Position() override;
    void SetPosition(double seconds) override;
    void ScrubTo(double seconds) override;
    bool IsSeeking() const override;
    void SetRate(double rate) override;
    double GetRate() override;
    void SetVolume(long hundredthsOfDecibel) override;

private:
    CPlaybackEngine* m_video;
};

// What the controller does to the world around it.
struct SPanelHooks {
    std::function<std::int64_t(const SHubMessage& message)> send; // to the main frame
    std::function<void(bool run)> timer;                          // the once-a-second tick (timer 101)
    std::function<void(const QString& text)> messageBox;          // "Click on left play list."
};

class CMoviePanelController {
public:
    static constexpr int kFullVolume = 99;
    static constexpr long kSilence = -10000;
    // The rates the keys step through, slowest first; 1 is the normal rate.
    static constexpr double kRates[] = {0.5, 1.0, 2.0, 4.0};

    CMoviePanelController(IPanelEngine& engine, SPanelHooks hooks, int storedVolume);

    // Volume as stored (any value) to the slider scale: 100 or more gives 99.
    static int VolumeFromStore(int stored);
    // Slider scale to the engine's hundredths of a decibel.
    static long EngineVolume(int nVolume);
    // The rate as the panel shows it beside the time ("2×", "0.5×"); empty at
    // the normal rate.
    static QString RateText(double rate);
    // "%02d:%02d / %02d:%02d", or with hours when the duration is an hour or more.
    static QString TimeText(int p, int d);
    // The text right after an open: "00:00 / …" in the duration's format.
    static QString OpenedTimeText(int d);
    static int Seconds(double s); // truncated toward zero, 0 for what is not finite

    // After the engine opened a recording (the open sequence's success).
    void Opened();
    // Back to idle; the engine is closed by the caller. The time text stays
    // (an open of the next recording follows).
    void Reset();
    // Nothing is open any more: idle, and the time and rate of the recording
    // that was are gone too.
    void Close();

    // Waiting: a seek has not landed; the tick leaves the position alone.
    enum class TickResult { Moved, EndReached, Beyond, Waiting };
    TickResult Tick();

    // The control bar's commands, by the panel's control ids.
    void Play();              // IDC_PLAY
    void TogglePause();       // IDC_PAUSE
    void PrevFile();          // IDC_PREV_FILE
    void NextFile();          // IDC_NEXT_FILE
    void SpeedUp();           // IDC_SPEED_UP
    void SpeedDown();         // IDC_SPEED_DOWN
    // The rate keys while playing: one step along kRates slower or faster
    // (at either end nothing changes), and back to the normal rate.
    void StepRate(int direction);
    void NormalRate();
    void FullScreen();        // IDC_FULL_SCREEN
    void BackupFile();        // IDC_BACKUP_FILE
    void Sound();             // IDC_SOUND
    void LeaveFullScreen();   // Esc
    void VolumeReleased(int sliderPosition); // the volume slider let go
    // The rate nearest `rate` of the three (half, normal, double), while
    // playing, as SpeedUp and SpeedDown do.
    void ChooseRate(double rate);
    // A seek of the position slider, and of a snapshot: the slider and the
    // time text show the target at once; the other panes hear the second
    // when the seek lands.
    void SeekTo(double seconds, bool scrub = false);
    void SeekToSnapshot(double seconds);
    void PausePlayback();     // suspend, standby
    // A seek landed with the frame of `seconds` on screen: the slider and
    // the time text follow it, and the other panes hear its second (also
    // the last one), once for each seek.
    void SeekLanded(double seconds);
    // A pause took effect with the frame of `seconds` on screen: the slider
    // and the time text follow it; the other panes heard that second from
    // the last tick already.
    void PauseLanded(double seconds);
    // Volume steps from the keyboard and the wheel, as a slider move would do.
    void StepVolume(int delta);

    // The capture's play-state part: pauses as IDC_PAUSE when playing and tells
    // whether it did; Resume plays as the Play command does.
    bool PauseForCapture();
    void ResumeAfterCapture();

    // State the widget shows.
    int nVolume() const { return m_nVolume; }
    bool bMute() const { return m_bMute; }
    double dbRate() const { return m_dbRate; }
    int nPlayState() const { return m_nPlayState; }
    const QString& szTime() const { return m_szTime; }
    bool TransportEnabled() const { return m_transportEnabled; }
    int SeekPos() const { return m_seekPos; }
    int SeekMax() const { return m_seekMax; }
    int VolumeSliderPos() const { return m_bMute ? 0 : m_nVolume; }
    // 0 standard, 1 alternate (pause), 2 disabled look.
    int PlayButtonImage() const;
    // A recording is open and its whole second is before the duration's.
    bool ShortOfEnd() const;
    bool TimerRunning() const { return m_timer; }

private:
    void setTimer(bool run);
    std::int64_t send(int message, std::int64_t lParam);
    // UM_PLAY_POSITION with the second, the time text and the rate.
    void sendPosition(int second);
    void ApplyVolume();
    void applySound();
    void setRate(double rate);
    // Slider and time text at the frame of `seconds`; its whole second, or
    // nothing without an open recording.
    std::optional<int> showPosition(double seconds);

    IPanelEngine& m_engine;
    SPanelHooks m_hooks;
    int m_nVolume;
    bool m_bMute = false;
    double m_dbRate = 1.0;
    int m_nPlayState = 0;
    QString m_szTime;
    bool m_transportEnabled = false;
    int m_seekPos = 0;
    int m_seekMax = 0;
    bool m_timer = false;
};

} // namespace wendax
