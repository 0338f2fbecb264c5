// The manual pipeline: plugin files of the codec folder, the named elements,
// their direct connections, and the registration of the finished pipeline.
#include "engine/playback/video_engine.h"

#include "core/files/file_name.h"
#include "engine/playback/decoder_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace wendax {

bool cVideo::HasLoadedModules() const
{
    return hFfdshowModule.loaded() || hLavModule.loaded() || hSplitterModule.loaded();
}

// Takes only the plugin files lying directly in the folder, so loading codec does not pick up
// those in codec/LAV. A module that reports itself loaded is left alone.
void cVideo::LoadModule(const QString& relativeFolder, FilterModule& module)
{
    if (module.loaded() || m_helperFolder.isEmpty())
        return;
    const QDir dir(QDir(m_helperFolder).filePath(relativeFolder));
    const QStringList files =
        dir.entryList({QStringLiteral("*.so"), QStringLiteral("*.dll"), QStringLiteral("*.dylib")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        GError* rawError = nullptr;
        GstPlugin* plugin = gst_plugin_load_file(EncodeFileName(dir.filePath(file)).constData(), &rawError);
        const ErrorPtr error(rawError);
        if (plugin)
            module.plugins.emplace_back(plugin);
        else
            qCDebug(lcEngine) << "plugin" << file << "not loaded:" << (error ? error->message : "");
    }
}

// Picks one output pin of from and the first input pin of to, then lets ConnectDirect judge the
// pair. An exact name wins over one that differs in case: with pins video and Video in that order,
// asking for Video takes the second. An empty name takes the first output.
HRESULT cVideo::ConnectFilters(CFilter* from, CFilter* to, const QString& pinName)
{
    if (!from || !to)
        return kE_POINTER;
    // The pointers out and in refer into these local lists, so the lists must stay unchanged until
    // ConnectDirect returns.
    const std::vector<SPinInfo> outs = from->Pins();
    const SPinInfo* out = nullptr;
    if (!pinName.isEmpty())
        for (const SPinInfo& p : outs)
            if (p.name == pinName) {
                out = &p;
                break;
            }
    if (!out)
        for (const SPinInfo& p : outs)
            if (p.output && (pinName.isEmpty() || p.name.compare(pinName, Qt::CaseInsensitive) == 0)) {
                out = &p;
                break;
            }
    if (!out)
        return kE_FAIL;
    const std::vector<SPinInfo> ins = to->Pins();
    const SPinInfo* in = nullptr;
    for (const SPinInfo& p : ins)
        if (!p.output) {
            in = &p;
            break;
        }
    if (!in)
        return kE_FAIL;
    return ConnectDirect(*from, *out, *to, *in);
}

// Checks direction, graph membership, free pins and overlapping caps in that order, so the code
// returned tells the first rule broken; ConnectTo runs only when all of them hold.
HRESULT cVideo::ConnectDirect(CFilter& from, const SPinInfo& out, CFilter& to, const SPinInfo& in)
{
    if (!out.output || in.output)
        return kE_FAIL;
    if (!from.inGraph() || !to.inGraph())
        return kVFW_E_NOT_IN_GRAPH;
    if (from.outputConnected(out.name) || to.inputConnected())
        return kVFW_E_ALREADY_CONNECTED;
    if (!out.caps || !in.caps || !gst_caps_can_intersect(out.caps.get(), in.caps.get()))
        return kVFW_E_NO_ACCEPTABLE_TYPES;
    const HRESULT r = from.ConnectTo(out, to);
    qCDebug(lcEngine) << from.graphName() << out.name << "->" << to.graphName() << Qt::hex << r;
    return r;
}

// Links the picture first and then the sound; once the picture is complete, no sound failure
// returns early.
HRESULT cVideo::BuildGraph(const QString& path)
{
    HRESULT r = kE_FAIL;
    if (!pGraph || m_automatic)
        return r;
    GstBin* graph = GST_BIN(pGraph.get());
    pSource = CSourceFilter::Create(m_elements);
    if (!pSource)
        return kREGDB_E_CLASSNOTREG;

    // Loading a plugin registers its elements with GStreamer, so this comes before the decoders
    // and splitters are created by element name.
    LoadModule(QStringLiteral("codec/LAV"), hLavModule);
    LoadModule(QStringLiteral("codec"), hFfdshowModule);
    LoadModule(QStringLiteral("codec/MatroskaSplitter"), hSplitterModule);

    m_decoderSettings = m_decoderOverride ? *m_decoderOverride : ReadDecoderSettings();
    pVideoDecoder = CDecoderFilter::Create(m_elements.videoDecoder, m_decoderSettings, true);
    if (!pVideoDecoder) {
        r = kREGDB_E_CLASSNOTREG;
        ShowMessage(QCoreApplication::translate("cVideo", "ffdshow video error<%1>!!").arg(unsigned(r), 0, 16));
        return r;
    }
    // Destroys the decoder of an earlier build before the new one is made; the assignment alone
    // would keep both alive for a moment.
    pAudioDecoder.reset();
    pAudioDecoder = CDecoderFilter::Create(m_elements.audioDecoder, m_decoderSettings, false);
    if (!pAudioDecoder) {
        ShowMessage(QCoreApplication::translate("cVideo", "ffdshow audio error!!"));
        return kREGDB_E_CLASSNOTREG;
    }
    pLavSplitter = CSplitterFilter::Create(m_elements.primarySplitter);
    if (!pLavSplitter) {
        ShowMessage(QCoreApplication::translate("cVideo", "LAV splitter error!!"));
        return kREGDB_E_CLASSNOTREG;
    }
    pHaaliSplitter = CSplitterFilter::CreateByContent(m_elements.fallbackSplitters);
    if (!pHaaliSplitter)
        return kREGDB_E_CLASSNOTREG;

    pSource->Load(path, QStringList{m_elements.primarySplitter} + m_elements.fallbackSplitters,
                  openWait(10 * GST_SECOND));
    pLavSplitter->SetMedia(&pSource->media());
    pHaaliSplitter->SetMedia(&pSource->media());
    pSplitter = pLavSplitter.get();

    // ConnectDirect refuses a filter that is outside the graph, so these are added before the
    // first link.
    pSource->AddTo(graph, QStringLiteral("FileSource"));
    pSplitter->AddTo(graph, QStringLiteral("LAV Splitter"));
    pVideoDecoder->AddTo(graph, QStringLiteral("ffdshow V"));
    pAudioDecoder->AddTo(graph, QStringLiteral("ffdshow A"));

    r = ConnectFilters(pSource.get(), pSplitter);
    if (Failed(r)) {
        // The first splitter leaves the graph but stays owned by pLavSplitter; pSplitter only
        // points at the one in use.
        pSplitter->RemoveFromGraph();
        pHaaliSplitter->AddTo(graph, QStringLiteral("Haali Media Splitter"));
        pSplitter = pHaaliSplitter.get();
        r = ConnectFilters(pSource.get(), pSplitter);
    }

    // Here r carries the result of the previous link and chooses the next one: a connected
    // splitter feeds the decoder from its Video pin, otherwise the source is tried directly. The
    // renderer step works the same way, and its result alone decides whether the build goes on.
    if (Succeeded(r))
        r = ConnectFilters(pSplitter, pVideoDecoder.get(), QStringLiteral("Video"));
    else
        r = ConnectFilters(pSource.get(), pVideoDecoder.get(), QStringLiteral("Video"));
    if (Succeeded(r))
        r = ConnectFilters(pVideoDecoder.get(), pVideoRenderer.get());
    else
        r = ConnectFilters(pSource.get(), pVideoRenderer.get());
    if (Failed(r)) {
        ShowMessage(QCoreApplication::translate("cVideo", "Coudn't load any ffdshow!!"));
        return r;
    }

    r = ConnectFilters(pSplitter, pAudioDecoder.get(), QStringLiteral("Audio"));
    if (Succeeded(r)) {
        ConnectFilters(pAudioDecoder.get(), pAudioRenderer.get());
    } else {
        // Every stream type is allowed here: the second decoder has no settings.
        std::unique_ptr<CDecoderFilter> dtv =
            CDecoderFilter::Create(m_elements.fallbackAudioDecoder, SDecoderSettings{}, false);
        if (!dtv) {
            ShowMessage(QCoreApplication::translate("cVideo", "Microsoft DTVDVD Audio error!!"));
            r = kREGDB_E_CLASSNOTREG;
        } else {
            // Moved only after creation succeeded, so a missing fallback leaves the first decoder
            // in pAudioDecoder.
            pAudioDecoder = std::move(dtv);
            pAudioDecoder->AddTo(graph, QStringLiteral("Microsoft DTVDVD Audio"));
            r = ConnectFilters(pSplitter, pAudioDecoder.get(), QStringLiteral("Audio"));
            if (Succeeded(r))
                r = ConnectFilters(pAudioDecoder.get(), pAudioRenderer.get());
        }
        // Also reached when no fallback decoder could be made: the splitter's sound is then
        // offered to the renderer undecoded.
        if (Failed(r))
            r = ConnectFilters(pSplitter, pAudioRenderer.get(), QStringLiteral("Audio"));
        if (Failed(r))
            r = kS_FALSE;
    }

    // There is room for one number, and 0 means none. The old entry goes first because the new
    // number overwrites the only handle to it: with 3 stored, entry 3 is erased before the new
    // graph is numbered.
    if (dwRotRegister != 0)
        RemoveGraphFromRot(dwRotRegister);
    r = AddGraphToRot(pGraph.get(), &dwRotRegister);
    if (Failed(r))
        dwRotRegister = 0;
    return r;
}

} // namespace wendax
