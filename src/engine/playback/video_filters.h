#pragma once
// The named elements of a hand-built pipeline and the pins the connection
// logic sees on them. A pin carries the media type that would flow through it:
// for the file source and the splitter's streams that is what the probe found
// in the file, for an input pin what the element accepts. Connecting two pins
// checks the two types against each other and links the pads directly; the
// pipeline never puts a converter between two named elements.

#include "engine/gst_support.h"
#include "engine/playback/media_probe.h"
#include "engine/playback/output_bins.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace wendax {

class CDecoderWatch;

// The decoder settings that decide which streams the decoders take.
struct SDecoderSettings {
    bool h264 = true; // H.264 video
    bool mp4v = true; // MPEG-4 Visual video
    bool aac = true;  // AAC sound
    bool ac3 = true;  // AC-3 sound
};

enum class EDecoderSetting { None, H264, Mp4v, Aac, Ac3 };

// One stream type a decoder element handles: the caps it takes and the
// element chain (parser, decoder) that turns them into raw frames.
struct SDecoderBranch {
    QString caps;
    QStringList factories;
    EDecoderSetting setting = EDecoderSetting::None;
};

// The element factories behind each named element. The defaults are the
// installed GStreamer elements; a factory that does not exist makes the
// named element impossible to create, as a missing filter module does.
struct SEngineElements {
    QString fileSource;
    QString primarySplitter;
    QStringList fallbackSplitters; // picked by the file's content
    std::vector<SDecoderBranch> videoDecoder;
    std::vector<SDecoderBranch> audioDecoder;
    std::vector<SDecoderBranch> fallbackAudioDecoder;

    static SEngineElements Defaults();
};

struct SPinInfo {
    QString name;
    bool output = false;
    CapsRef caps;
};

class CFilter {
public:
    explicit CFilter(ElementRef element) : m_element(std::move(element)) {}
    virtual ~CFilter();
    CFilter(const CFilter&) = delete;
    CFilter& operator=(const CFilter&) = delete;

    GstElement* element() const { return m_element.get(); }
    const QString& graphName() const { return m_graphName; }
    bool inGraph() const { return m_bin != nullptr; }

    // Puts the element into the pipeline under `name` (the element's own name).
    virtual bool AddTo(GstBin* pipeline, const QString& name);
    void RemoveFromGraph();

    // Pins in enumeration order.
    virtual std::vector<SPinInfo> Pins() const = 0;

    bool inputConnected() const { return m_inputConnected; }
    bool outputConnected(const QString& pin) const;

    // Connection of an output pin of this filter to the input of `to`;
    // the caller has checked the media types.
    HRESULT ConnectTo(const SPinInfo& out, CFilter& to);

protected:
    // Readies the input for `caps` and returns the pad to link to.
    virtual GstPad* PrepareInput(GstCaps* caps) = 0;
    // Links the output pin to a sink pad now or when the pad appears.
    virtual HRESULT LinkOutput(const SPinInfo& out, GstPad* sinkPad) = 0;

    ElementRef m_element;
    GstBin* m_bin = nullptr; // the pipeline while in it (borrowed)
    QString m_graphName;
    bool m_inputConnected = false;
    QStringList m_connectedOutputs;
};

class CSourceFilter : public CFilter {
public:
    static std::unique_ptr<CSourceFilter> Create(const SEngineElements& elements);
    // Gives the file to the source; a probe with `demuxers` tells the output's
    // media type.
    void Load(const QString& path, const QStringList& demuxers, GstClockTime timeout);
    const SMediaInfo& media() const { return m_media; }

    std::vector<SPinInfo> Pins() const override;

protected:
    using CFilter::CFilter;
    GstPad* PrepareInput(GstCaps*) override { return nullptr; }
    HRESULT LinkOutput(const SPinInfo& out, GstPad* sinkPad) override;

private:
    SMediaInfo m_media;
};

// A demuxer: one input, and once the input is connected one output pin per
// stream kind the file holds ("Video", "Audio"). The demuxer makes its pads
// while prerolling; a connected pin is linked when its pad appears.
class CSplitterFilter : public CFilter {
public:
    // The primary splitter: one factory.
    static std::unique_ptr<CSplitterFilter> Create(const QString& factory);
    // The fallback splitter: the demuxer is chosen among `factories` by the
    // file's content when it enters the pipeline.
    static std::unique_ptr<CSplitterFilter> CreateByContent(const QStringList& factories);
    ~CSplitterFilter() override;

    void SetMedia(const SMediaInfo* media) { m_media = media; }
    bool AddTo(GstBin* pipeline, const QString& name) override;
    std::vector<SPinInfo> Pins() const override;

protected:
    CSplitterFilter() : CFilter(ElementRef()) {}
    GstPad* PrepareInput(GstCaps* caps) override;
    HRESULT LinkOutput(const SPinInfo& out, GstPad* sinkPad) override;

private:
    void Attach(GstElement* element);
    static void OnPadAdded(GstElement* element, GstPad* pad, gpointer self);

    struct SPending {
        QString kind; // "video" or "audio"
        PadRef sink;
        bool linked = false;
    };
    QStringList m_factories;
    const SMediaInfo* m_media = nullptr;
    gulong m_padAddedHandler = 0;
    std::mutex m_pendingMutex;
    std::vector<SPending> m_pending;
};

// A decoder: a bin whose input takes the stream types of its enabled
// branches and whose output gives raw frames of one kind.
class CDecoderFilter : public CFilter {
public:
    // Null when not one branch can be made (every factory of a branch must exist).
    static std::unique_ptr<CDecoderFilter> Create(const std::vector<SDecoderBranch>& branches,
                                                  const SDecoderSettings& settings, bool video);
    std::vector<SPinInfo> Pins() const override;
    // The watch on a video decoder's pictures (null for other decoders, or
    // before the input is connected).
    const std::shared_ptr<CDecoderWatch>& Watch() const { return m_watch; }

protected:
    CDecoderFilter(ElementRef bin, bool video) : CFilter(std::move(bin)), m_video(video) {}
    GstPad* PrepareInput(GstCaps* caps) override;
    HRESULT LinkOutput(const SPinInfo& out, GstPad* sinkPad) override;

private:
    struct SBranch {
        CapsRef caps;
        QStringList factories;
    };
    std::vector<SBranch> m_branches; // enabled and available
    bool m_video;
    GstPad* m_sinkGhost = nullptr; // owned by the bin
    GstPad* m_srcGhost = nullptr;
    std::shared_ptr<CDecoderWatch> m_watch;
};

// A renderer: a bin with one input of raw frames; it has no output pins.
class CRendererFilter : public CFilter {
public:
    // A bin with a "sink" ghost pad.
    CRendererFilter(ElementRef bin, bool video) : CFilter(std::move(bin)), m_video(video) {}
    std::vector<SPinInfo> Pins() const override;

protected:
    GstPad* PrepareInput(GstCaps* caps) override;
    HRESULT LinkOutput(const SPinInfo&, GstPad*) override { return kE_FAIL; }

private:
    bool m_video;
};

} // namespace wendax
