// The running player and the outside world: a second start hands its folder
// or recording to the running window, which survives it idle, playing and
// scanning, and says in its status bar what it cannot open; a terminating
// signal ends the player cleanly even with a modal dialog open; a start after
// a crash says that it switched the decoding. All on the real player under
// Xvfb, driven through the X server and read from its trace.

#include "e2e/journey_fixture.h"

#include <sys/stat.h>

namespace wendax {
namespace {

class InstanceJourney : public test::JourneyFixture {
protected:
    // A second start with `path`: it hands over and ends with 0, no window of its own.
    void handOver(const QString& path)
    {
        auto second = startPlayer({path});
        ASSERT_TRUE(second->waitForFinished(30000)) << path.left(200).toStdString();
        EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().toStdString();
    }

    // The log position after the list of `folder`'s scan, from `from` on.
    qsizetype waitForListOf(const QString& folder, qsizetype from)
    {
        const auto m = waitForLog(QStringLiteral("recordings list: \\d+ videos in \\d+ drives from ")
                                      + QRegularExpression::escape(folder) + u'\n',
                                  120000, from);
        EXPECT_TRUE(m.hasMatch()) << "not listed: " << folder.toStdString() << "\n" << readLog().mid(from).toStdString();
        return m.hasMatch() ? m.capturedEnd() : from;
    }

    // The log position after `text`, from `from` on.
    qsizetype waitForText(const QString& text, qsizetype from, int timeoutMs = 60000)
    {
        const auto m = waitForLog(QRegularExpression::escape(text), timeoutMs, from);
        EXPECT_TRUE(m.hasMatch()) << "missing: " << text.left(300).toStdString() << "\n"
                                  << readLog().mid(from).right(4000).toStdString();
        return m.hasMatch() ? m.capturedEnd() : from;
    }

    // Waits until a recording plays: two position ticks after `from`.
    qsizetype waitForPlaying(qsizetype from)
    {
        const auto first = waitForLog(QStringLiteral("message 2032 lParam=\\d+"), 60000, from);
        EXPECT_TRUE(first.hasMatch()) << readLog().mid(from).toStdString();
        const auto second = waitForLog(QStringLiteral("message 2032 lParam=\\d+"), 60000, first.capturedEnd());
        EXPECT_TRUE(second.hasMatch()) << readLog().mid(from).toStdString();
        return second.hasMatch() ? second.capturedEnd() : from;
    }

    QString copyOfCard(const QString& name)
    {
        const QString folder = m_root.filePath(name);
        const test::ProcessResult copied = test::runProcess(QStringLiteral("cp"), {QStringLiteral("-a"), s_master->path(), folder});
        EXPECT_EQ(copied.exitCode, 0) << copied.err.toStdString();
        return folder;
    }

    static QString firstRecordingIn(const QString& folder)
    {
        const QStringList videos = QDir(folder).entryList({QStringLiteral("*.MOV")}, QDir::Files, QDir::Name);
        return videos.isEmpty() ? QString() : QDir(folder).filePath(videos.first());
    }
};

TEST_F(InstanceJourney, ASecondStartHandsItsFolderOrRecordingToTheRunningWindowIdleAndPlaying)
{
    const QString other = copyOfCard(QStringLiteral("other"));
    const QString recording = firstRecordingIn(m_card + QStringLiteral("/REC"));
    const QString otherRecording = firstRecordingIn(other + QStringLiteral("/REC"));
    ASSERT_FALSE(recording.isEmpty());
    ASSERT_FALSE(otherRecording.isEmpty());
    startOnCard();
    qsizetype at = waitForListOf(m_card, 0);

    // Idle: another folder is scanned and listed.
    handOver(other);
    at = waitForListOf(other, at);
    // A recording: its folder is listed and the recording plays.
    handOver(recording);
    at = waitForText(QStringLiteral("playing ") + recording, at);
    at = waitForPlaying(at);
    // Playing: another folder, then another recording.
    handOver(other);
    at = waitForListOf(other, at);
    handOver(otherRecording);
    at = waitForText(QStringLiteral("playing ") + otherRecording, at);
    at = waitForPlaying(at);
    // The same folder again: the window comes forward and plays on, no new scan.
    const qsizetype before = at;
    handOver(other + QStringLiteral("/REC"));
    at = waitForText(QStringLiteral("restored and activated"), at);
    at = waitForPlaying(at);
    EXPECT_FALSE(readLog().mid(before, at - before).contains(QStringLiteral("recordings list:")));
    EXPECT_EQ(m_player->state(), QProcess::Running);
    EXPECT_EQ(closeNormally(*m_player), 0);
}

TEST_F(InstanceJourney, WhatTheRunningWindowCannotOpenIsSaidInItsStatusBar)
{
    const QString fifo = m_root.filePath(QStringLiteral("pipe.MOV"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString missing = m_card + QStringLiteral("/REC/gone.MOV");
    const QString tooLong = m_root.filePath(QString(10000, u'x'));
    startOnCard();
    qsizetype at = waitForListOf(m_card, 0);

    const struct {
        QString path;
        QString says;
    } cases[] = {
        {missing, QStringLiteral("status notice: Cannot open %1: it does not exist").arg(missing)},
        // Never opened for reading: that would wait for a writer, and the
        // window with it.
        {fifo, QStringLiteral("status notice: Cannot open %1: it is neither a folder nor a recording").arg(fifo)},
        {tooLong, QStringLiteral("status notice: Cannot open %1").arg(tooLong.left(120) + QChar(0x2026) + tooLong.right(120))},
    };
    for (const auto& c : cases) {
        handOver(c.path);
        at = waitForText(c.says, at);
        EXPECT_EQ(m_player->state(), QProcess::Running) << c.path.left(200).toStdString();
    }
    // The first start says it too, before any list.
    EXPECT_EQ(closeNormally(*m_player), 0);
    m_log.clear();
    m_player = startPlayer({missing});
    ASSERT_TRUE(waitForWindow(*m_player));
    waitForText(QStringLiteral("status notice: Cannot open %1: it does not exist").arg(missing), 0);
    EXPECT_EQ(closeNormally(*m_player), 0);
}

TEST_F(InstanceJourney, AHandOverDuringAScanIsOpenedAfterIt)
{
    const QString first = copyOfCard(QStringLiteral("first"));
    const QString second = copyOfCard(QStringLiteral("second"));
    startOnCard();
    qsizetype at = waitForListOf(m_card, 0);
    // The first hand-over starts a scan; the second comes while it runs
    // (or, on a fast machine, just after it).
    handOver(first);
    handOver(second);
    at = waitForListOf(second, at);
    EXPECT_EQ(m_player->state(), QProcess::Running);
    EXPECT_EQ(closeNormally(*m_player), 0);
}

// SIGTERM (the session ending) with a modal dialog open: the dialog is
// cancelled, the player ends with 0 and its settings and layout are saved.
TEST_F(InstanceJourney, ATerminatingSignalWithADialogOpenEndsThePlayerCleanly)
{
    const struct {
        const char* dialog;
        QStringList keys; // after the settings dialog, into it
    } cases[] = {
        {"settings", {}},
        {"the question to restore the defaults", {QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("space")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialog);
        QFile::remove(m_root.filePath(QStringLiteral("config/ZELMORINC/Wendax.conf")));
        m_log.clear();
        startOnCard();
        waitForListOf(m_card, 0);
        QString dialog = keyOpeningWindow(QStringLiteral("ctrl+comma"));
        ASSERT_FALSE(dialog.isEmpty()) << "no settings dialog";
        for (qsizetype i = 0; i < c.keys.size(); ++i) {
            if (i + 1 < c.keys.size())
                key(c.keys[i], true);
            else
                dialog = keyOpeningWindow(c.keys[i], true);
        }
        ASSERT_FALSE(dialog.isEmpty()) << "no question";
        m_player->terminate();
        ASSERT_TRUE(m_player->waitForFinished(30000));
        EXPECT_EQ(m_player->exitStatus(), QProcess::NormalExit) << readLog().right(3000).toStdString();
        EXPECT_EQ(m_player->exitCode(), 0) << readLog().right(3000).toStdString();
        const QSettings s = settings();
        EXPECT_EQ(s.value(QStringLiteral("RenderOK")).toInt(), 1);
        EXPECT_GT(s.value(QStringLiteral("row1_cx")).toInt(), 0);
        EXPECT_EQ(s.value(QStringLiteral("DefaultPath")).toString(), m_card);
    }

    // The save dialog, over a playing recording.
    m_log.clear();
    startOnCard();
    const qsizetype listed = waitForListOf(m_card, 0);
    handOver(firstRecordingIn(m_card + QStringLiteral("/REC")));
    waitForPlaying(listed);
    ASSERT_FALSE(keyOpeningWindow(QStringLiteral("ctrl+s")).isEmpty()) << "no save dialog";
    m_player->terminate();
    ASSERT_TRUE(m_player->waitForFinished(30000));
    EXPECT_EQ(m_player->exitStatus(), QProcess::NormalExit) << readLog().right(3000).toStdString();
    EXPECT_EQ(m_player->exitCode(), 0);
    EXPECT_EQ(settings().value(QStringLiteral("RenderOK")).toInt(), 1);
}

// The decoding switch after a crash is said, in the user's words.
TEST_F(InstanceJourney, AStartAfterACrashSaysThatDecodingWasSwitched)
{
    startOnCard();
    m_player->kill();
    m_player->waitForFinished(10000);
    m_log.clear();
    startOnCard();
    waitForText(QStringLiteral("status notice: The last run ended abruptly: video decoding was switched to Automatic"), 0);
    EXPECT_EQ(closeNormally(*m_player), 0);
    m_log.clear();
    startOnCard();
    waitForListOf(m_card, 0);
    EXPECT_FALSE(readLog().contains(QStringLiteral("status notice:")));
    EXPECT_EQ(closeNormally(*m_player), 0);
}

} // namespace
} // namespace wendax
