#pragma once
// The two engine variants and the program-wide engine pointer.
//
// cVideo9 hands every frame to the panel as a QImage (appsink); the panel
// paints it with QPainter in its paint handler by calling Repaint. It needs
// no window-system support and works offscreen.
// cVideo7 lets an overlay sink (xvimagesink, else ximagesink) draw straight
// into the native window the panel supplies; it needs an X display.

#include "engine/capture/frame_image.h"
#include "engine/playback/video_engine.h"

#include <QImage>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace wendax {

// What both variants open alike: the renderer goes in under its own name in
// the manual build and under "Video" through playbin.
class cVideoVariant : public cVideo {
public:
    bool OpenManual(const QString& path, WId window, const QRect& videoRect) override;
    bool OpenAuto(const QString& path, WId window, const QRect& videoRect) override;

protected:
    explicit cVideoVariant(QString manualRendererName) : m_manualRendererName(std::move(manualRendererName)) {}

private:
    QString m_manualRendererName;
};

class cVideo7 : public cVideoVariant {
public:
    cVideo7() : cVideoVariant(QStringLiteral("Video Mixing Renderer")) {}
    ~cVideo7() override;

    void Close() override;
    void SetVideoRect(const QRect& rect) override;
    void GetVideoSize(int& width, int& height) override;
    // Redraws the last frame into the window (the painter is not used).
    void Repaint(QPainter* painter) override;
    bool DrawsIntoWindow() const override { return true; }

protected:
    ElementRef CreateVideoSink() override;
    // The sink's last frame: the one it shows.
    bool ShownFrame(QImage* image, double* streamSeconds) const override;

private:
    GstElement* pWindowless = nullptr; // the overlay sink, owned by the renderer bin
    // The same sink for readers on other threads, released by Close.
    mutable std::mutex m_sinkMutex;
    ElementRef m_sink;
};

class cVideo9 : public cVideoVariant {
public:
    cVideo9() : cVideoVariant(QStringLiteral("Video")) {}
    ~cVideo9() override;

    void Close() override;
    void SetVideoRect(const QRect& rect) override;
    void GetVideoSize(int& width, int& height) override;
    // Paints the frame on screen into the video rectangle with its own
    // shape kept (black bars where the shapes differ).
    void Repaint(QPainter* painter) override;

    QImage CurrentFrame() const override;
    void SetRepaintCallback(std::function<void()> callback) override;

protected:
    ElementRef CreateVideoSink() override;
    bool ShownFrame(QImage* image, double* streamSeconds) const override;
    void KeepVideoSinkOnClock() override;

private:
    static GstFlowReturn OnNewSample(GstElement* sink, gpointer self);
    static GstFlowReturn OnNewPreroll(GstElement* sink, gpointer self);

    GstElement* pWindowless = nullptr; // the appsink, owned by the renderer bin
    mutable std::mutex m_rectMutex;
    QRect m_videoRect;
    CShownFrame m_shown;
};

// The variant choice: cVideo9 when the embedded browser's major version is
// 9 or more and the system's major version 6 or more, else cVideo7. The
// system's version is the kernel's (GetWindowsMajorVersion), the browser's
// the embedded web engine's Chromium major version. cVideo7 draws through the
// X window system: where it cannot (`overlayUsable` false: another display
// server, or no overlay sink opens) cVideo9 is chosen whatever the versions.
bool ChooseVideo9(int browserMajorVersion, int systemMajorVersion, bool overlayUsable = true);
std::unique_ptr<cVideo> CreateVideoEngine(int browserMajorVersion, int systemMajorVersion, bool overlayUsable = true);

// Where a picture of size `picture` goes in `area`: as large as fits with its
// shape kept, centred (the rest of the area stays black).
QRect FittedRect(QSize picture, const QRect& area);

// True when an overlay sink opens the display the program is on; the
// caller says whether that display is X11 (Qt's "xcb" platform).
bool OverlaySinkUsable(bool onX11);

} // namespace wendax
