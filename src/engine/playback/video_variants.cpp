/*
 * Shows the engine's video in one of two ways and chooses between them. cVideo7 hands the native
 * window to an X overlay sink, which draws by itself; cVideo9 receives frames from an appsink on
 * GStreamer's streaming threads and keeps them in m_shown, from which painting and frame queries
 * read. Each supplies its sink through CreateVideoSink and holds a plain pointer to it that Close
 * clears, so calls between Close and the next open find no sink. CreateVideoEngine picks the
 * variant, and OverlaySinkUsable tells whether an overlay sink can open at all.
 */
#include "engine/playback/video_variants.h"

#include "engine/capture/frame_image.h"

#include <QPainter>

#include <gst/app/gstappsink.h>
#include <gst/video/videooverlay.h>

#include <mutex>

namespace wendax {

namespace {

// Native size from the caps that reached a video sink.
bool sinkVideoSize(GstElement* sink, int& width, int& height)
{
    if (!sink)
        return false;
    PadRef pad(gst_element_get_static_pad(sink, "sink"));
    if (!pad)
        return false;
    // A pad has no current caps until a format has been negotiated, so the size is unknown before
    // the first frame is on its way.
    const CapsRef caps(gst_pad_get_current_caps(pad.get()));
    if (!caps)
        return false;
    const GstStructure* s = gst_caps_get_structure(caps.get(), 0);
    int w = 0, h = 0;
    const bool ok = gst_structure_get_int(s, "width", &w) && gst_structure_get_int(s, "height", &h);
    // The outputs are written only when both numbers were read; on failure the caller's values
    // stay as they were.
    if (ok) {
        width = w;
        height = h;
    }
    return ok;
}

// True when a sink element of the factory can open here (its READY state works).
bool sinkOpens(const char* factory)
{
    const ElementRef sink(gst_element_factory_make(factory, nullptr));
    if (!sink)
        return false;
    // Overlay sinks connect to the display on the way to READY, so this step finds out whether
    // there is one to draw on.
    const bool ok = gst_element_set_state(sink.get(), GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
    // Needed after a failure too, as an element must be back in NULL before it is released.
    gst_element_set_state(sink.get(), GST_STATE_NULL);
    return ok;
}

} // namespace

bool cVideoVariant::OpenManual(const QString& path, WId window, const QRect& videoRect)
{
    return OpenVariant(true, path, window, videoRect, m_manualRendererName);
}

bool cVideoVariant::OpenAuto(const QString& path, WId window, const QRect& videoRect)
{
    return OpenVariant(false, path, window, videoRect, QStringLiteral("Video"));
}

// ---- cVideo7 ----

cVideo7::~cVideo7()
{
    if (dwRotRegister != 0) {
        RemoveGraphFromRot(dwRotRegister);
        dwRotRegister = 0;
    }
    // Runs here because the sink reference and its mutex no longer exist once the base destructor
    // starts. The qualified name spells out that no override of a derived class is called.
    cVideo7::Close();
}

void cVideo7::Close()
{
    cVideo::Close();
    pWindowless = nullptr;
    std::lock_guard lock(m_sinkMutex);
    // Only this object's reference goes. A ShownFrame call that has already copied it keeps the
    // sink alive until it returns.
    m_sink.reset();
}

// The overlay sink that can open the display. A sink that worked is kept for
// the process; a failure is tried again at the next open, as a busy X server
// may refuse a connection for a moment.
static const char* overlaySinkFactory()
{
    static std::mutex mutex;
    static const char* chosen = nullptr;
    // Held while probing, so callers arriving together wait for one result. The returned pointer
    // refers to a string literal and stays valid after the unlock.
    const std::lock_guard lock(mutex);
    if (!chosen) {
        for (const char* factory : {"xvimagesink", "ximagesink"})
            if (sinkOpens(factory)) {
                chosen = factory;
                break;
            }
    }
    return chosen;
}

ElementRef cVideo7::CreateVideoSink()
{
    // Cleared first, so that a failure below does not leave the pointer on an earlier sink.
    pWindowless = nullptr;
    const char* factory = overlaySinkFactory();
    ElementRef sink(factory ? gst_element_factory_make(factory, nullptr) : nullptr);
    if (!sink) {
        qCWarning(lcEngine) << "no overlay video sink can open a display here";
        return {};
    }
    // The handle has to be set before the sink starts to show frames, otherwise it opens a window
    // of its own.
    if (hNotifyWnd)
        gst_video_overlay_set_window_handle(GST_VIDEO_OVERLAY(sink.get()), guintptr(hNotifyWnd));
    pWindowless = sink.get();
    std::lock_guard lock(m_sinkMutex);
    m_sink = sink;
    return sink;
}

bool cVideo7::ShownFrame(QImage* image, double* streamSeconds) const
{
    ElementRef sink;
    {
        // The lock covers only the copy of the reference; the slower image conversion below does
        // not hold up Close.
        std::lock_guard lock(m_sinkMutex);
        sink = m_sink;
    }
    if (!sink)
        return false;
    GstSample* last = nullptr;
    // The property hands over a new reference, which SamplePtr releases. It is null until the sink
    // has had a frame.
    g_object_get(sink.get(), "last-sample", &last, nullptr);
    const SamplePtr sample(last);
    if (!sample)
        return false;
    const std::optional<double> at = SampleStreamSeconds(sample.get());
    // Time and picture are both settled before either output is written, so a false result leaves
    // the caller's variables untouched. Callers that want only the time pass a null image and skip
    // the conversion.
    const QImage frame = image && at ? ImageFromSample(sample.get()) : QImage();
    if (!at || (image && frame.isNull()))
        return false;
    if (image)
        *image = std::move(frame);
    if (streamSeconds)
        *streamSeconds = *at;
    return true;
}

void cVideo7::SetVideoRect(const QRect& rect)
{
    if (!pWindowless)
        return;
    // Only the size of `rect` counts; the picture starts at the window's own corner. The expose
    // call redraws at once, which matters while paused, when no new frame would bring the change.
    gst_video_overlay_set_render_rectangle(GST_VIDEO_OVERLAY(pWindowless), 0, 0, rect.width(), rect.height());
    gst_video_overlay_expose(GST_VIDEO_OVERLAY(pWindowless));
}

void cVideo7::GetVideoSize(int& width, int& height) { sinkVideoSize(pWindowless, width, height); }

void cVideo7::Repaint(QPainter*)
{
    if (pWindowless && hNotifyWnd)
        gst_video_overlay_expose(GST_VIDEO_OVERLAY(pWindowless));
}

// ---- cVideo9 ----

cVideo9::~cVideo9() { cVideo9::Close(); }

void cVideo9::Close()
{
    cVideo::Close();
    pWindowless = nullptr;
    // Cleared last, so that a frame arriving while the base closes is dropped as well.
    m_shown.Clear();
}

ElementRef cVideo9::CreateVideoSink()
{
    ElementRef sink(gst_element_factory_make("appsink", nullptr));
    if (!sink)
        return {};
    const CapsRef caps(gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", nullptr));
    // With one buffer and drop on, a new frame replaces an unread one, and the streaming thread
    // never waits for a reader. The last sample is not kept in the sink because m_shown holds the
    // frame.
    g_object_set(sink.get(), "caps", caps.get(), "sync", TRUE, "max-buffers", 1u, "drop", TRUE, "enable-last-sample", FALSE,
                 nullptr);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_preroll = [](GstAppSink* s, gpointer self) { return OnNewPreroll(GST_ELEMENT(s), self); };
    callbacks.new_sample = [](GstAppSink* s, gpointer self) { return OnNewSample(GST_ELEMENT(s), self); };
    // The sink gets a bare `this`, so it must not deliver frames after this object is gone; the
    // destructor closes first.
    gst_app_sink_set_callbacks(GST_APP_SINK(sink.get()), &callbacks, this, nullptr);
    pWindowless = sink.get();
    return sink;
}

// The overlay sinks do this by default; the appsink renders every frame.
void cVideo9::KeepVideoSinkOnClock()
{
    // Has an effect only after CreateVideoSink. A frame more than 20 ms late is dropped, and qos
    // reports lateness upstream so that a decoder can skip work.
    if (pWindowless)
        g_object_set(pWindowless, "max-lateness", gint64(20 * GST_MSECOND), "qos", TRUE, nullptr);
}

GstFlowReturn cVideo9::OnNewPreroll(GstElement* sink, gpointer self)
{
    // While paused, as after a seek, the frame arrives as a preroll and not as a sample; without
    // this callback the picture would stay old until playback resumes.
    static_cast<cVideo9*>(self)->m_shown.Take(SamplePtr(gst_app_sink_pull_preroll(GST_APP_SINK(sink))));
    return GST_FLOW_OK;
}

GstFlowReturn cVideo9::OnNewSample(GstElement* sink, gpointer self)
{
    // A null sample means the sink has stopped or reached the end, and the EOS answer ends the
    // flow.
    SamplePtr sample(gst_app_sink_pull_sample(GST_APP_SINK(sink)));
    if (!sample)
        return GST_FLOW_EOS;
    static_cast<cVideo9*>(self)->m_shown.Take(std::move(sample));
    return GST_FLOW_OK;
}

QImage cVideo9::CurrentFrame() const { return m_shown.Image(); }

bool cVideo9::ShownFrame(QImage* image, double* streamSeconds) const { return m_shown.Get(image, streamSeconds); }

void cVideo9::SetRepaintCallback(std::function<void()> callback) { m_shown.SetCallback(std::move(callback)); }

void cVideo9::SetVideoRect(const QRect& rect)
{
    std::lock_guard lock(m_rectMutex);
    // The position is dropped: a rectangle of 640x360 at (50, 20) is stored as 640x360 at (0, 0),
    // in the painter's own coordinates.
    m_videoRect = QRect(0, 0, rect.width(), rect.height());
}

void cVideo9::GetVideoSize(int& width, int& height)
{
    // Without negotiated caps the kept frame gives the size; without either, width and height keep
    // the caller's values.
    if (!sinkVideoSize(pWindowless, width, height)) {
        const QImage frame = CurrentFrame();
        if (!frame.isNull()) {
            width = frame.width();
            height = frame.height();
        }
    }
}

void cVideo9::Repaint(QPainter* painter)
{
    if (!painter)
        return;
    const QImage frame = m_shown.Image();
    QRect area;
    {
        // The rectangle is copied so that no lock is held while painting.
        std::lock_guard lock(m_rectMutex);
        area = m_videoRect;
    }
    if (frame.isNull() || area.isEmpty())
        return;
    // Only the fitted picture is drawn. The strips beside it are left as they are, so their black
    // has to come from whoever owns the painter.
    painter->drawImage(FittedRect(frame.size(), area), frame);
}

// ---- choice ----

bool ChooseVideo9(int browserMajorVersion, int systemMajorVersion, bool overlayUsable)
{
    // With a usable overlay, browser 120 and system 6 give cVideo9, while browser 120 and system 5
    // give cVideo7.
    return !overlayUsable || (browserMajorVersion >= 9 && systemMajorVersion >= 6);
}

std::unique_ptr<cVideo> CreateVideoEngine(int browserMajorVersion, int systemMajorVersion, bool overlayUsable)
{
    if (ChooseVideo9(browserMajorVersion, systemMajorVersion, overlayUsable))
        return std::make_unique<cVideo9>();
    return std::make_unique<cVideo7>();
}

bool OverlaySinkUsable(bool onX11)
{
    if (!onX11)
        return false;
    // Probing creates elements, which needs GStreamer initialised, and this may be asked before
    // any engine exists.
    EnsureGstInitialized();
    return overlaySinkFactory() != nullptr;
}

QRect FittedRect(QSize picture, const QRect& area)
{
    if (picture.isEmpty() || area.isEmpty())
        return area;
    const QSize fitted = picture.scaled(area.size(), Qt::KeepAspectRatio);
    // A 1920x1080 picture in an 800x600 area at (0, 0) scales to 800x450 and lands at (0, 75),
    // with 75 rows free above and below. The halves are whole numbers, so an odd pixel goes to the
    // right or the bottom.
    return QRect(area.x() + (area.width() - fitted.width()) / 2, area.y() + (area.height() - fitted.height()) / 2,
                 fitted.width(), fitted.height());
}

} // namespace wendax
