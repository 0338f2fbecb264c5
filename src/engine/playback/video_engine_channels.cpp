// The other cameras of a recording beside the main picture: each plays in a
// pipeline of its own that follows the main one's clock, is sought with it
// and hands its frames to the panel.
#include "engine/playback/video_engine.h"

#include "engine/playback/channel_player.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace wendax {

void cVideo::OpenChannels()
{
    std::function<void()> callback;
    {
        std::lock_guard lock(m_channelMutex);
        callback = m_channelFrameCallback;
    }
    // The list is filled locally so that the lock is not held while files open; readers on other
    // threads see the complete list or none of it.
    std::vector<std::shared_ptr<CChannelPlayer>> channels;
    for (const QString& path : m_channelPaths) {
        auto channel = std::make_shared<CChannelPlayer>(path);
        channel->SetFrameCallback(callback);
        // A failed open leaves a null in its place, which keeps indexes in line with
        // m_channelPaths: if the second of three fails, index 2 is still the third.
        channels.push_back(channel->Open(m_openDeadline) ? std::move(channel) : nullptr);
    }
    if (std::any_of(channels.begin(), channels.end(), [](const auto& c) { return c != nullptr; }))
        KeepVideoSinkOnClock();
    std::lock_guard lock(m_channelMutex);
    m_channels = std::move(channels);
}

void cVideo::CloseChannels()
{
    // Swapping the list out first makes ChannelFrame answer false from then on, and no reader
    // waits on the lock while the players close.
    std::vector<std::shared_ptr<CChannelPlayer>> channels;
    {
        std::lock_guard lock(m_channelMutex);
        channels.swap(m_channels);
    }
    for (const auto& channel : channels)
        if (channel)
            channel->Close();
}

bool cVideo::ChannelFrame(int index, QImage* image, double* seconds) const
{
    std::shared_ptr<CChannelPlayer> channel;
    {
        std::lock_guard lock(m_channelMutex);
        if (index < 0 || std::size_t(index) >= m_channels.size())
            return false;
        // The copied pointer keeps the player alive should CloseChannels empty the list before the
        // frame is read.
        channel = m_channels[std::size_t(index)];
    }
    return channel && channel->FrameOnScreen(image, seconds);
}

void cVideo::SetChannelFrameCallback(std::function<void()> callback)
{
    std::lock_guard lock(m_channelMutex);
    m_channelFrameCallback = callback;
    for (const auto& channel : m_channels)
        if (channel)
            channel->SetFrameCallback(callback);
}

void cVideo::SeekChannels(double seconds, bool resume, ESeekMode mode)
{
    // Read without the lock, as only the driving thread replaces the list.
    for (const auto& channel : m_channels)
        if (channel)
            channel->Seek(seconds, m_rate, mode);
    // The main pipeline starts first because the channels take over its clock and base time.
    if (resume) {
        gst_element_set_state(pGraph.get(), GST_STATE_PLAYING);
        FollowChannels();
    }
}

} // namespace wendax
