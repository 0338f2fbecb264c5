// What the engine takes off its pipelines' buses: a message holds its
// source, so one kept by mistake keeps the whole pipeline alive after Close.
#include "engine/playback/video_variants.h"
#include "engine/engine_media.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace wendax;
using wendax::test::EngineMedia;
using wendax::test::waitFor;

namespace {

const QRect kRect(0, 0, 320, 240);
constexpr WId kWindow = 0x5a17;

GstMessage* endOfStream(GstElement* pipeline) { return gst_message_new_eos(GST_OBJECT(pipeline)); }

GstMessage* decodeError(GstElement* pipeline)
{
    const ErrorPtr error(g_error_new_literal(GST_STREAM_ERROR, GST_STREAM_ERROR_DECODE, "the picture data is damaged"));
    return gst_message_new_error(GST_OBJECT(pipeline), error.get(), "from the test");
}

} // namespace

// The end of the stream and errors are taken off the bus by its sync
// handler (cVideo::OnBusSync); the engine reads them and lets them go.
TEST(EngineBusMessages, ThePipelineGoesAtCloseAfterItsEndOrAnError)
{
    for (const auto& [kind, make] : {std::pair{"end of stream", &endOfStream}, std::pair{"error", &decodeError}}) {
        SCOPED_TRACE(kind);
        cVideo9 v;
        ASSERT_TRUE(v.OpenManual(EngineMedia().h264AacMov, kWindow, kRect));
        GWeakRef pipeline;
        g_weak_ref_init(&pipeline, v.Pipeline());
        gst_element_post_message(v.Pipeline(), make(v.Pipeline()));
        v.DrainBus();
        EXPECT_TRUE(v.IsAtEnd() || v.HasFailed()) << "the engine read the message";
        v.Close();
        const ElementRef left(static_cast<GstElement*>(g_weak_ref_get(&pipeline)));
        EXPECT_FALSE(left) << "the pipeline is gone";
        g_weak_ref_clear(&pipeline);
    }
}

// A channel's bus is read by nobody: its sync handler drops every message.
// Run under the leak checker, this shows a message it keeps.
TEST(EngineBusMessages, AChannelPlaysBesideTheMainFileAndGoesWithIt)
{
    cVideo9 v;
    v.SetChannelPaths({EngineMedia().h264AacMp4});
    ASSERT_TRUE(v.OpenManual(EngineMedia().h264AacMov, kWindow, kRect));
    ASSERT_TRUE(waitFor([&] { return v.ChannelFrame(0, nullptr, nullptr); }));
    ASSERT_EQ(v.Play(), kS_OK);
    v.SetPosition(3.9);
    ASSERT_TRUE(waitFor([&] {
        v.DrainBus();
        return v.IsAtEnd();
    }));
    v.Close();
    EXPECT_FALSE(v.ChannelFrame(0, nullptr, nullptr));
}
