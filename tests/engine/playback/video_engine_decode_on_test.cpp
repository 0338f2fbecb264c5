// Exact seeks forward from a still picture that decode on from it: the frame
// they land on, when they do it instead of a seek, and the sound beside it.
#include "engine/engine_media.h"
#include "engine/playback/video_variants.h"
#include "test_support.h"

#include <QTemporaryDir>

#include <gst/base/gstbasesink.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

using namespace wendax;
using wendax::test::CountedFrame;
using wendax::test::kCountedFps;
using wendax::test::waitFor;

namespace {

const QRect kRect(0, 0, 320, 240);
constexpr WId kWindow = 0x5a17;

// The sinks of an open engine, and the flushes that reach its picture's.
struct SSinks {
    ElementRef video;
    ElementRef audio;
    std::atomic<int> flushes{0};
};

void findSinks(cVideo& v, SSinks& sinks)
{
    ForEachElement(gst_bin_iterate_recurse(GST_BIN(v.Pipeline())), [&](GstElement* e) {
        // The sound goes to a fake sink here (no sound device).
        GstElementFactory* factory = gst_element_get_factory(e);
        const bool sound = factory && g_str_equal(GST_OBJECT_NAME(factory), "fakesink");
        if (GST_IS_BASE_SINK(e))
            (sound ? sinks.audio : sinks.video) = ElementRef(GST_ELEMENT(gst_object_ref(e)));
        return true;
    });
    ASSERT_TRUE(sinks.video && sinks.audio);
    const PadRef pad(gst_element_get_static_pad(sinks.video.get(), "sink"));
    gst_pad_add_probe(
        pad.get(), GST_PAD_PROBE_TYPE_EVENT_FLUSH,
        [](GstPad*, GstPadProbeInfo* info, gpointer data) {
            if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_FLUSH_STOP)
                ++static_cast<SSinks*>(data)->flushes;
            return GST_PAD_PROBE_OK;
        },
        &sinks, nullptr);
}

int shownFrame(cVideo& v)
{
    QImage picture;
    return v.FrameOnScreen(&picture, nullptr) ? CountedFrame(picture) : -2;
}

double sinkSeconds(GstElement* sink)
{
    gint64 at = -1;
    return gst_element_query_position(sink, GST_FORMAT_TIME, &at) ? double(at) / GST_SECOND : -1;
}

} // namespace

// A counted recording (a key frame at each whole second, sound beside it)
// open and paused, with its sinks, through the renderer that hands frames to
// the program or (true) the one that draws into a window.
class EngineDecodeOn : public ::testing::TestWithParam<bool> {
protected:
    void open(const QStringList& args = {})
    {
        if (GetParam() && qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "the overlay renderer needs an X display (run under xvfb-run)";
        const QString file = m_tmp.filePath(QStringLiteral("counted.mp4"));
        wendax::test::MakeCountedVideo(file, args);
        if (GetParam())
            v = std::make_unique<cVideo7>();
        else
            v = std::make_unique<cVideo9>();
        v->SetSoundDevice(false);
        // Window 0: the overlay sink opens a window of its own.
        ASSERT_TRUE(wendax::test::OpenOverlay([&] { return v->OpenManual(file, GetParam() ? 0 : kWindow, kRect); }));
        findSinks(*v, sinks);
    }

    QTemporaryDir m_tmp;
    SSinks sinks; // outlives the pipeline its probe sits in
    std::unique_ptr<cVideo> v;
};

INSTANTIATE_TEST_SUITE_P(Renderers, EngineDecodeOn, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "overlay" : "frames"; });

TEST_P(EngineDecodeOn, ForwardExactSeeksWithinAKeyFrameIntervalLandOnTheFrameWithoutASeek)
{
    ASSERT_NO_FATAL_FAILURE(open());
    if (IsSkipped())
        return;

    struct SMove {
        double from, to;
        bool decodesOn;
    };
    const SMove moves[] = {
        {3.1, 3.14, true},  // the next frame
        {3.1, 3.3, true},
        {3.1, 3.99, true},  // the last frame before the key frame
        {3.5, 4.2, false},  // across the key frame at 4 s
        {3.5, 3.2, false},  // backward
        {9.2, 9.97, true},  // the last frame
        {9.2, 10.0, false}, // the end itself
    };
    for (const SMove& m : moves) {
        SCOPED_TRACE(testing::Message() << m.from << " -> " << m.to);
        v->SetPosition(m.from);
        ASSERT_EQ(shownFrame(*v), int(std::floor(m.from * kCountedFps + 1e-6)));
        sinks.flushes = 0;
        v->SetPosition(m.to);
        const int expected = m.to >= 10.0 ? 10 * kCountedFps - 1 : int(std::floor(m.to * kCountedFps + 1e-6));
        EXPECT_EQ(shownFrame(*v), expected);
        EXPECT_EQ(sinks.flushes == 0, m.decodesOn) << sinks.flushes << " flushes";
    }

    // Paused after playing, the sound steps with the picture and both play
    // on together from there.
    v->SetPosition(6.1);
    ASSERT_EQ(v->Play(), kS_OK);
    ASSERT_TRUE(waitFor([&] { return sinkSeconds(sinks.video.get()) > 6.3; }));
    v->Pause();
    const int paused = shownFrame(*v);
    sinks.flushes = 0;
    v->SetPosition(6.9);
    EXPECT_EQ(shownFrame(*v), int(std::floor(6.9 * kCountedFps)));
    EXPECT_EQ(sinks.flushes, 0) << "from frame " << paused;
    EXPECT_NEAR(sinkSeconds(sinks.audio.get()), 6.9, 0.05);
    ASSERT_EQ(v->Play(), kS_OK);
    ASSERT_TRUE(waitFor([&] { return sinkSeconds(sinks.video.get()) > 7.4; }));
    EXPECT_NEAR(sinkSeconds(sinks.audio.get()), sinkSeconds(sinks.video.get()), 0.06);
}

TEST_P(EngineDecodeOn, ASoundThatEndedBeforeThePictureStaysAtItsEnd)
{
    ASSERT_NO_FATAL_FAILURE(open({QStringLiteral("-af"), QStringLiteral("atrim=end=2")}));
    if (IsSkipped())
        return;
    v->SetPosition(3.1);
    sinks.flushes = 0;
    v->SetPosition(3.5);
    EXPECT_EQ(shownFrame(*v), int(std::floor(3.5 * kCountedFps)));
    EXPECT_EQ(sinks.flushes, 0);
}
