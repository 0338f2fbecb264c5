#pragma once
// The two engine variants and the program-wide engine pointer.
//
// cVideo9 hands every frame to the panel as a QImage (appsink); the panel
// paints it with QPainter in its paint handler by calling Repaint. It needs
// no window-system support and works offscreen.
// cVideo7 lets an overlay sink (xvimagesink, else ximagesink) draw straight
// into the native window the panel supplies; it needs an X display.

#include "engine/video_engine.h"

#include <QImage>

#include <functional>
#include <memory>
#include <mutex>

namespace wendax {

class cVideo7 : public cVideo {
public:
    cVideo7() = default;
    ~cVideo7() override;

    bool OpenManual(const QString& path, WId window, const QRect& videoRect) override;
    bool OpenAuto(const QString& path, WId window, const QRect& videoRect) override;
    void Close() override;
    void SetVideoRect(const QRect& rect) override;
    void GetVideoSize(int& width, int& height) override;
    bool GrabFrame(const QString& bmpPath) override;
    // Redraws the last frame into the window (the painter is not used).
    void Repaint(QPainter* painter) override;
    void SetAudioFocus() override;
    bool DrawsIntoWindow() const override { return true; }

protected:
    GstElement* CreateVideoSink() override;

private:
    GstElement* pWindowless = nullptr; // the overlay sink, owned by the renderer bin
};

class cVideo9 : public cVideo {
public:
    cVideo9() = default;
    ~cVideo9() override;

    bool OpenManual(const QString& path, WId window, const QRect& videoRect) override;
    bool OpenAuto(const QString& path, WId window, const QRect& videoRect) override;
    void Close() override;
    void SetVideoRect(const QRect& rect) override;
    void GetVideoSize(int& width, int& height) override;
    bool GrabFrame(const QString& bmpPath) override;
    // Paints the frame on screen at the top-left corner, scaled to the video rectangle.
    void Repaint(QPainter* painter) override;

    QImage CurrentFrame() const override;
    void SetRepaintCallback(std::function<void()> callback) override;

protected:
    GstElement* CreateVideoSink() override;

private:
    static GstFlowReturn OnNewSample(GstElement* sink, gpointer self);
    static GstFlowReturn OnNewPreroll(GstElement* sink, gpointer self);
    void TakeSample(GstSample* sample);

    GstElement* pWindowless = nullptr; // the appsink, owned by the renderer bin
    QRect m_videoRect;
    mutable std::mutex m_frameMutex;
    QImage m_frame;
    std::function<void()> m_repaint;
};

// The engine of the playback panel; null before the panel exists and after it is gone.
extern cVideo* g_pVideo;

// The variant choice: cVideo9 when the embedded browser's major version is
// 9 or more and the system's major version 6 or more, else cVideo7. The
// system's version is the kernel's (GetWindowsMajorVersion), the browser's
// the embedded web engine's Chromium major version.
bool ChooseVideo9(int browserMajorVersion, int systemMajorVersion);
std::unique_ptr<cVideo> CreateVideoEngine(int browserMajorVersion, int systemMajorVersion);

} // namespace wendax
