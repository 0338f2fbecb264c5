#include "ui/frame/hub_messages.h"

#include <mutex>

namespace wendax {

Q_LOGGING_CATEGORY(lcFrame, "wendax.ui.frame", QtWarningMsg)
Q_LOGGING_CATEGORY(lcApp, "wendax.ui.app", QtWarningMsg)
Q_LOGGING_CATEGORY(lcHub, "wendax.ui.hub", QtWarningMsg)

namespace {
// The address worker posts from its own thread while the window may be going
// away; the lock keeps the hub alive for the length of one post.
std::mutex g_hubMutex;
IMessageHub* g_hub = nullptr;
} // namespace

void SetMainWindowHub(IMessageHub* hub)
{
    const std::lock_guard lock(g_hubMutex);
    g_hub = hub;
}

IMessageHub* GetMainWindowHub()
{
    const std::lock_guard lock(g_hubMutex);
    return g_hub;
}

std::int64_t SendToMainFrame(const SHubMessage& message)
{
    IMessageHub* hub = GetMainWindowHub();
    return hub ? hub->HandleHubMessage(message) : 0;
}

bool PostToMainFrame(const SHubMessage& message)
{
    const std::lock_guard lock(g_hubMutex);
    if (!g_hub)
        return false;
    g_hub->QueueHubMessage(message);
    return true;
}

void ReleaseCatalogBeforeScan()
{
    SendToMainFrame(UM_STOP_PLAYBACK);
    SendToMainFrame(SHubMessage{UM_OPEN_RECORDING, 0, nullptr, nullptr, nullptr});
}

} // namespace wendax
