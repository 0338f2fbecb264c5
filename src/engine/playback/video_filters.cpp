/*
 * Wraps GStreamer elements as graph nodes with named pins, so that a pipeline can be wired by hand
 * from a file source through a splitter and decoders to renderers. AddTo puts a node's element
 * into the pipeline; ConnectTo then asks the receiving node for a sink pad (PrepareInput) and lets
 * the sending node link to it (LinkOutput). Splitters and decoders report output pins only once
 * their input is connected, so a graph is wired from the source onwards. Source and decoder link
 * at once, while a splitter queues the sink pad until OnPadAdded sees a matching stream.
 */
#include "engine/playback/video_filters.h"

#include "core/files/file_name.h"
#include "engine/playback/seek_skipping.h"

#include <QFile>
#include <QThread>
#include <QUrl>

#include <QDeadlineTimer>

#include <algorithm>
#include <chrono>

namespace wendax {

namespace {

CapsRef capsFromString(const QString& text) { return CapsRef(gst_caps_from_string(text.toUtf8().constData())); }

// A branch tagged None has no switch, so with the default lists turning H.264 off still leaves
// H.265 and JPEG decodable.
bool settingAllows(EDecoderSetting s, const SDecoderSettings& settings)
{
    switch (s) {
    case EDecoderSetting::None:
        return true;
    case EDecoderSetting::H264:
        return settings.h264;
    case EDecoderSetting::Mp4v:
        return settings.mp4v;
    case EDecoderSetting::Aac:
        return settings.aac;
    case EDecoderSetting::Ac3:
        return settings.ac3;
    }
    return false;
}

bool allFactoriesExist(const QStringList& factories)
{
    // Without this test an empty list would pass the loop below and count as a working chain.
    if (factories.isEmpty())
        return false;
    for (const QString& f : factories)
        if (!FactoryExists(f))
            return false;
    return true;
}

} // namespace

SEngineElements SEngineElements::Defaults()
{
    SEngineElements e;
    e.fileSource = QStringLiteral("filesrc");
    e.primarySplitter = QStringLiteral("qtdemux");
    e.fallbackSplitters = {QStringLiteral("tsdemux"), QStringLiteral("avidemux"), QStringLiteral("matroskademux")};
    // The order matters where types overlap: PrepareInput builds the first branch whose caps
    // intersect the stream's.
    e.videoDecoder = {
        {QStringLiteral("video/x-h264"), {QStringLiteral("h264parse"), QStringLiteral("avdec_h264")}, EDecoderSetting::H264},
        // What most 4K cameras write; no decoder setting names it.
        {QStringLiteral("video/x-h265"), {QStringLiteral("h265parse"), QStringLiteral("avdec_h265")}, EDecoderSetting::None},
        {QStringLiteral("video/mpeg, mpegversion=(int)4, systemstream=(boolean)false"),
         {QStringLiteral("mpeg4videoparse"), QStringLiteral("avdec_mpeg4")},
         EDecoderSetting::Mp4v},
        {QStringLiteral("image/jpeg"), {QStringLiteral("jpegdec")}, EDecoderSetting::None},
    };
    e.audioDecoder = {
        {QStringLiteral("audio/mpeg, mpegversion=(int){2,4}"), {QStringLiteral("aacparse"), QStringLiteral("avdec_aac")},
         EDecoderSetting::Aac},
        {QStringLiteral("audio/x-ac3"), {QStringLiteral("ac3parse"), QStringLiteral("avdec_ac3")}, EDecoderSetting::Ac3},
    };
    // AAC carries None here, so this list still takes AAC when the aac setting has removed it from
    // audioDecoder. The braces in the caps text form a list, so MPEG version 2 and 4 both match.
    e.fallbackAudioDecoder = {
        {QStringLiteral("audio/mpeg, mpegversion=(int){2,4}"), {QStringLiteral("aacparse"), QStringLiteral("avdec_aac")},
         EDecoderSetting::None},
        {QStringLiteral("audio/mpeg, mpegversion=(int)1"),
         {QStringLiteral("mpegaudioparse"), QStringLiteral("mpg123audiodec")},
         EDecoderSetting::None},
    };
    return e;
}

// ---- CFilter ----

CFilter::~CFilter() { RemoveFromGraph(); }

bool CFilter::AddTo(GstBin* pipeline, const QString& name)
{
    // Refuses a node that is already in a pipeline; it has to leave through RemoveFromGraph first.
    if (!m_element || !pipeline || m_bin)
        return false;
    // The name has to be set before the element gets a parent, as GStreamer refuses to rename an
    // object that has one. The bin in turn refuses an element whose name is already taken in it.
    gst_object_set_name(GST_OBJECT(m_element.get()), name.toUtf8().constData());
    if (!gst_bin_add(pipeline, m_element.get()))
        return false;
    m_bin = pipeline;
    m_graphName = name;
    return true;
}

void CFilter::RemoveFromGraph()
{
    if (!m_bin || !m_element)
        return;
    // The element is stopped while still in the bin: afterwards the pipeline's state changes no
    // longer reach it, and GStreamer wants an element in NULL before its last reference goes.
    // m_bin is only borrowed, so the pipeline must still be alive here.
    gst_element_set_state(m_element.get(), GST_STATE_NULL);
    gst_bin_remove(m_bin, m_element.get());
    // Makes a second call do nothing, which the splitter relies on: its own destructor and the
    // base destructor both call this.
    m_bin = nullptr;
}

bool CFilter::outputConnected(const QString& pin) const { return m_connectedOutputs.contains(pin); }

HRESULT CFilter::ConnectTo(const SPinInfo& out, CFilter& to)
{
    // The receiver goes first because a decoder has to build its element chain for these caps
    // before it has a usable pad. Null means it refused, for instance because its input is already
    // taken.
    GstPad* sink = to.PrepareInput(out.caps.get());
    if (!sink)
        return kVFW_E_NO_ACCEPTABLE_TYPES;
    // Success from a splitter means only that the link is queued; the pads join later, in
    // OnPadAdded.
    const HRESULT r = LinkOutput(out, sink);
    if (Succeeded(r)) {
        m_connectedOutputs.append(out.name);
        // From here on the Pins of a splitter or decoder include its outputs, which lets the next
        // connection be made.
        to.m_inputConnected = true;
    }
    return r;
}

// ---- CSourceFilter ----

std::unique_ptr<CSourceFilter> CSourceFilter::Create(const SEngineElements& elements)
{
    ElementRef e(MakeElement(elements.fileSource));
    if (!e)
        return nullptr;
    return std::unique_ptr<CSourceFilter>(new CSourceFilter(std::move(e)));
}

void CSourceFilter::Load(const QString& path, const QStringList& demuxers, GstClockTime timeout)
{
    // filesrc accepts a new location only in the NULL or READY state, so this belongs before the
    // pipeline starts. The encoded name is a temporary, but the property keeps its own copy.
    g_object_set(m_element.get(), "location", EncodeFileName(path).constData(), nullptr);
    m_media = ProbeMedia(path, demuxers, timeout);
}

std::vector<SPinInfo> CSourceFilter::Pins() const
{
    // Empty caps intersect with nothing, so a file whose container the probe did not find matches
    // no input.
    return {SPinInfo{QStringLiteral("Output"), true, m_media.container ? m_media.container : CapsRef(gst_caps_new_empty())}};
}

HRESULT CSourceFilter::LinkOutput(const SPinInfo&, GstPad* sinkPad)
{
    PadRef src(gst_element_get_static_pad(m_element.get(), "src"));
    if (!src)
        return kE_FAIL;
    // Pads link only when their elements share a parent, so both nodes must have been added to the
    // same pipeline first.
    return GST_PAD_LINK_SUCCESSFUL(gst_pad_link(src.get(), sinkPad)) ? kS_OK : kVFW_E_NO_ACCEPTABLE_TYPES;
}

// ---- CSplitterFilter ----

std::unique_ptr<CSplitterFilter> CSplitterFilter::Create(const QString& factory)
{
    GstElement* e = MakeElement(factory);
    if (!e)
        return nullptr;
    // The constructor is protected, which rules out std::make_unique.
    std::unique_ptr<CSplitterFilter> f(new CSplitterFilter());
    f->m_factories = {factory};
    f->Attach(e);
    return f;
}

// Keeps only the names of the installed demuxers, in the given order, and makes no element yet.
// SetMedia has to come before AddTo, which makes the choice from the probed container.
std::unique_ptr<CSplitterFilter> CSplitterFilter::CreateByContent(const QStringList& factories)
{
    QStringList present;
    for (const QString& name : factories)
        if (FactoryExists(name))
            present.append(name);
    if (present.isEmpty())
        return nullptr;
    std::unique_ptr<CSplitterFilter> f(new CSplitterFilter());
    f->m_factories = present;
    return f;
}

CSplitterFilter::~CSplitterFilter()
{
    // Stopping the element first ends the streaming that could call OnPadAdded. This cannot wait
    // for the base destructor, since the mutex and the pending list are gone by then. The handler
    // is disconnected as well, because another holder of a reference may keep the element alive.
    RemoveFromGraph();
    if (m_element && m_padAddedHandler)
        g_signal_handler_disconnect(m_element.get(), m_padAddedHandler);
}

void CSplitterFilter::Attach(GstElement* element)
{
    m_element = ElementRef(element);
    // The handler gets a bare `this`, so the destructor must disconnect it.
    m_padAddedHandler = g_signal_connect(element, "pad-added", G_CALLBACK(&CSplitterFilter::OnPadAdded), this);
}

bool CSplitterFilter::AddTo(GstBin* pipeline, const QString& name)
{
    if (!m_element) {
        // Choose the demuxer whose input takes what the file holds; without
        // a match the first one stands and the connection will refuse it.
        QString chosen = m_factories.value(0);
        if (m_media && m_media->container) {
            for (const QString& f : m_factories) {
                CapsRef t = SinkTemplateCaps(f);
                // The first match in list order wins. With the default list and a video/x-matroska
                // container, tsdemux and avidemux do not intersect, so matroskademux is taken.
                if (t && gst_caps_can_intersect(t.get(), m_media->container.get())) {
                    chosen = f;
                    break;
                }
            }
        }
        GstElement* e = MakeElement(chosen);
        if (!e)
            return false;
        Attach(e);
    }
    return CFilter::AddTo(pipeline, name);
}

std::vector<SPinInfo> CSplitterFilter::Pins() const
{
    std::vector<SPinInfo> pins;
    CapsRef input;
    if (m_element) {
        PadRef sink(gst_element_get_static_pad(m_element.get(), "sink"));
        if (sink)
            input = CapsRef(gst_pad_query_caps(sink.get(), nullptr));
    }
    // While no demuxer has been chosen, the input pin offers the union of what all the candidates
    // take.
    if (!input) {
        input = CapsRef(gst_caps_new_empty());
        for (const QString& f : m_factories) {
            CapsRef t = SinkTemplateCaps(f);
            // gst_caps_merge consumes both arguments, so each gets an extra reference and the two
            // smart pointers stay valid.
            if (t)
                input = CapsRef(gst_caps_merge(gst_caps_ref(input.get()), gst_caps_ref(t.get())));
        }
    }
    pins.push_back(SPinInfo{QStringLiteral("Input"), false, input});
    if (m_inputConnected && m_media) {
        if (m_media->video)
            pins.push_back(SPinInfo{QStringLiteral("Video"), true, m_media->video});
        if (m_media->audio)
            pins.push_back(SPinInfo{QStringLiteral("Audio"), true, m_media->audio});
    }
    return pins;
}

GstPad* CSplitterFilter::PrepareInput(GstCaps*)
{
    if (!m_element)
        return nullptr;
    const PadRef pad(gst_element_get_static_pad(m_element.get(), "sink"));
    return pad.get(); // the element keeps its own reference
}

HRESULT CSplitterFilter::LinkOutput(const SPinInfo& out, GstPad* sinkPad)
{
    // Turns the pin name "Video" into "video", the form that OnPadAdded compares with the pad's
    // kind.
    const QString kind = out.name.toLower();
    std::lock_guard lock(m_pendingMutex);
    // The entry holds its own reference to the sink pad until the link is made. Entries are looked
    // at only when a pad appears, so connections must be made before the pipeline prerolls.
    m_pending.push_back(SPending{kind, PadRef(GST_PAD(gst_object_ref(sinkPad))), false});
    return kS_OK;
}

void CSplitterFilter::OnPadAdded(GstElement*, GstPad* pad, gpointer self)
{
    auto* f = static_cast<CSplitterFilter*>(self);
    const QString kind = PadStreamKind(pad);
    // The signal comes from a streaming thread, while LinkOutput runs on the thread that builds
    // the graph; the mutex guards the list between them.
    std::lock_guard lock(f->m_pendingMutex);
    for (SPending& p : f->m_pending) {
        // Each queued pin takes one pad. With one "audio" entry and two sound tracks, the first
        // track links and the second finds nothing waiting and stays unlinked.
        if (p.linked || p.kind != kind)
            continue;
        const GstPadLinkReturn r = gst_pad_link(pad, p.sink.get());
        qCDebug(lcEngine) << f->graphName() << GST_PAD_NAME(pad) << "link" << int(r);
        // A failed link leaves the entry open, so a later pad of the same kind can still take it.
        p.linked = GST_PAD_LINK_SUCCESSFUL(r);
        return;
    }
}

// ---- CDecoderFilter ----

std::unique_ptr<CDecoderFilter> CDecoderFilter::Create(const std::vector<SDecoderBranch>& branches,
                                                       const SDecoderSettings& settings, bool video)
{
    std::vector<SBranch> usable;
    bool anyAvailable = false;
    for (const SDecoderBranch& b : branches) {
        if (!allFactoriesExist(b.factories))
            continue;
        anyAvailable = true;
        if (settingAllows(b.setting, settings))
            usable.push_back(SBranch{capsFromString(b.caps), b.factories});
    }
    // Null means that no branch could be made at all. When branches exist but the settings turn
    // them all off, a decoder is still returned; its empty input caps then refuse every stream.
    if (!anyAvailable)
        return nullptr;
    std::unique_ptr<CDecoderFilter> f(new CDecoderFilter(ElementRef(gst_bin_new(nullptr)), video));
    f->m_branches = std::move(usable);
    // The bin gets its outer pads now, without targets, because the chain behind them depends on
    // the stream and is built in PrepareInput.
    f->m_sinkGhost = gst_ghost_pad_new_no_target("sink", GST_PAD_SINK);
    f->m_srcGhost = gst_ghost_pad_new_no_target("src", GST_PAD_SRC);
    gst_element_add_pad(f->element(), f->m_sinkGhost);
    gst_element_add_pad(f->element(), f->m_srcGhost);
    return f;
}

std::vector<SPinInfo> CDecoderFilter::Pins() const
{
    CapsRef accepted(gst_caps_new_empty());
    for (const SBranch& b : m_branches)
        accepted = CapsRef(gst_caps_merge(gst_caps_ref(accepted.get()), gst_caps_ref(b.caps.get())));
    std::vector<SPinInfo> pins{SPinInfo{QStringLiteral("In"), false, accepted}};
    if (m_inputConnected)
        pins.push_back(SPinInfo{QStringLiteral("Out"), true,
                                CapsRef(gst_caps_new_empty_simple(m_video ? "video/x-raw" : "audio/x-raw"))});
    return pins;
}

GstPad* CDecoderFilter::PrepareInput(GstCaps* caps)
{
    // One chain per bin: a second connection would build another beside the first.
    if (m_inputConnected || !caps)
        return nullptr;
    for (const SBranch& b : m_branches) {
        if (!gst_caps_can_intersect(b.caps.get(), caps))
            continue;
        std::vector<GstElement*> chain;
        // The decoder runs in a thread of its own (see the sound output).
        QStringList factories = b.factories;
        // For H.264 the chain becomes queue, h264parse, avdec_h264, so front() is the queue and
        // back() the decoder.
        factories.prepend(QStringLiteral("queue"));
        for (const QString& name : factories) {
            GstElement* e = MakeElement(name);
            if (!e) {
                // Takes the half-built chain out again, so the bin is as empty as before the call.
                for (GstElement* made : chain)
                    gst_bin_remove(GST_BIN(m_element.get()), made);
                return nullptr;
            }
            gst_bin_add(GST_BIN(m_element.get()), e);
            // Elements link only inside a common parent, hence after the gst_bin_add above.
            if (!chain.empty())
                gst_element_link(chain.back(), e);
            chain.push_back(e);
        }
        // Exact seeks in the codecs cameras write: the decoder skips the
        // pictures nothing needs on the way to the target.
        const GstStructure* kind = gst_caps_get_structure(caps, 0);
        if (gst_structure_has_name(kind, "video/x-h264"))
            m_watch = SkipUnneededPicturesBefore(chain.front(), chain.back(), ECodec::H264);
        else if (gst_structure_has_name(kind, "video/x-h265")) {
            m_watch = SkipUnneededPicturesBefore(chain.front(), chain.back(), ECodec::Hevc);
            // One frame thread more than cores: the HEVC decoder's threads
            // wait on each other's rows, and an exact seek in 4K lands about
            // 5% sooner (H.264 gains nothing from it).
            if (g_object_class_find_property(G_OBJECT_GET_CLASS(chain.back()), "max-threads"))
                g_object_set(chain.back(), "max-threads", QThread::idealThreadCount() + 1, nullptr);
        }
        PadRef first(gst_element_get_static_pad(chain.front(), "sink"));
        PadRef last(gst_element_get_static_pad(chain.back(), "src"));
        // Points the outer pads at the two ends of the finished chain: data enters at the queue
        // and leaves from the decoder.
        gst_ghost_pad_set_target(GST_GHOST_PAD(m_sinkGhost), first.get());
        gst_ghost_pad_set_target(GST_GHOST_PAD(m_srcGhost), last.get());
        return m_sinkGhost;
    }
    return nullptr;
}

HRESULT CDecoderFilter::LinkOutput(const SPinInfo&, GstPad* sinkPad)
{
    // The ghost pad is linked rather than the decoder's own pad, which sits inside the bin and has
    // a different parent from the next element.
    return GST_PAD_LINK_SUCCESSFUL(gst_pad_link(m_srcGhost, sinkPad)) ? kS_OK : kVFW_E_NO_ACCEPTABLE_TYPES;
}

// ---- CRendererFilter ----

std::vector<SPinInfo> CRendererFilter::Pins() const
{
    return {SPinInfo{QStringLiteral("Input"), false,
                     CapsRef(gst_caps_new_empty_simple(m_video ? "video/x-raw" : "audio/x-raw"))}};
}

GstPad* CRendererFilter::PrepareInput(GstCaps*)
{
    // A renderer takes one stream; a second connection is refused here, before any pad is touched.
    if (m_inputConnected)
        return nullptr;
    const PadRef pad(gst_element_get_static_pad(m_element.get(), "sink"));
    return pad.get(); // the element keeps its own reference
}

} // namespace wendax
