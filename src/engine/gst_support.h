#pragma once
// Small GStreamer helpers shared by the engine: reference-owning pointers,
// one-time initialisation and the result codes the engine reports.

#include <QLoggingCategory>
#include <QString>

#include <gst/gst.h>
#include <gst/video/video-overlay-composition.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace wendax {

Q_DECLARE_LOGGING_CATEGORY(lcEngine)

// Result codes of the engine's operations, in the platform's numbering:
// negative means failure, 0 and 1 mean success (1 = success with a remark).
using HRESULT = std::int32_t;
inline constexpr HRESULT kS_OK = 0;
inline constexpr HRESULT kS_FALSE = 1;
inline constexpr HRESULT kE_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT kE_POINTER = static_cast<HRESULT>(0x80004003u);
// A filter whose element factory is not available anywhere.
inline constexpr HRESULT kREGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
// ConnectDirect: the two pins have no media type in common.
inline constexpr HRESULT kVFW_E_NO_ACCEPTABLE_TYPES = static_cast<HRESULT>(0x80040207u);
// ConnectDirect: one of the pins is already connected.
inline constexpr HRESULT kVFW_E_ALREADY_CONNECTED = static_cast<HRESULT>(0x80040204u);
// ConnectDirect: a filter is not in the pipeline.
inline constexpr HRESULT kVFW_E_NOT_IN_GRAPH = static_cast<HRESULT>(0x8004025Fu);

inline bool Succeeded(HRESULT r) { return r >= 0; }
inline bool Failed(HRESULT r) { return r < 0; }

// Initialises GStreamer once per process (later calls do nothing).
void EnsureGstInitialized();

// Owns one reference to a GstObject (elements, pads, buses, ...).
template <typename T>
class GstRef {
public:
    GstRef() = default;
    // Takes over a reference the caller owns; sinks a floating one.
    explicit GstRef(T* p) : m_p(p)
    {
        if (m_p && g_object_is_floating(m_p))
            gst_object_ref_sink(m_p);
    }
    GstRef(const GstRef& o) : m_p(o.m_p)
    {
        if (m_p)
            gst_object_ref(m_p);
    }
    GstRef(GstRef&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    GstRef& operator=(GstRef o) noexcept
    {
        std::swap(m_p, o.m_p);
        return *this;
    }
    ~GstRef() { reset(); }

    void reset()
    {
        if (T* p = std::exchange(m_p, nullptr))
            gst_object_unref(p);
    }
    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T* m_p = nullptr;
};

using ElementRef = GstRef<GstElement>;
using PadRef = GstRef<GstPad>;

// Owns one reference to a GstCaps.
class CapsRef {
public:
    CapsRef() = default;
    explicit CapsRef(GstCaps* c) : m_c(c) {}
    CapsRef(const CapsRef& o) : m_c(o.m_c ? gst_caps_ref(o.m_c) : nullptr) {}
    CapsRef(CapsRef&& o) noexcept : m_c(std::exchange(o.m_c, nullptr)) {}
    CapsRef& operator=(CapsRef o) noexcept
    {
        std::swap(m_c, o.m_c);
        return *this;
    }
    ~CapsRef()
    {
        if (m_c)
            gst_caps_unref(m_c);
    }
    GstCaps* get() const { return m_c; }
    explicit operator bool() const { return m_c != nullptr; }

private:
    GstCaps* m_c = nullptr;
};

// Owners of the mini objects and plain allocations GStreamer hands out.
struct GstMessageUnref {
    void operator()(GstMessage* m) const { gst_message_unref(m); }
};
struct GstSampleUnref {
    void operator()(GstSample* s) const { gst_sample_unref(s); }
};
struct GstBufferUnref {
    void operator()(GstBuffer* b) const { gst_buffer_unref(b); }
};
struct GstEventUnref {
    void operator()(GstEvent* e) const { gst_event_unref(e); }
};
struct GstTagListUnref {
    void operator()(GstTagList* t) const { gst_tag_list_unref(t); }
};
struct GstDateTimeUnref {
    void operator()(GstDateTime* d) const { gst_date_time_unref(d); }
};
struct GstOverlayCompositionUnref {
    void operator()(GstVideoOverlayComposition* c) const { gst_video_overlay_composition_unref(c); }
};
struct GstOverlayRectangleUnref {
    void operator()(GstVideoOverlayRectangle* r) const { gst_video_overlay_rectangle_unref(r); }
};
struct GErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
struct GDateFree {
    void operator()(GDate* d) const { g_date_free(d); }
};
struct GFree {
    void operator()(void* p) const { g_free(p); }
};
using MessagePtr = std::unique_ptr<GstMessage, GstMessageUnref>;
using SamplePtr = std::unique_ptr<GstSample, GstSampleUnref>;
using BufferPtr = std::unique_ptr<GstBuffer, GstBufferUnref>;
using EventPtr = std::unique_ptr<GstEvent, GstEventUnref>;
using TagListPtr = std::unique_ptr<GstTagList, GstTagListUnref>;
using DateTimePtr = std::unique_ptr<GstDateTime, GstDateTimeUnref>;
using OverlayCompositionPtr = std::unique_ptr<GstVideoOverlayComposition, GstOverlayCompositionUnref>;
using OverlayRectanglePtr = std::unique_ptr<GstVideoOverlayRectangle, GstOverlayRectangleUnref>;
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;
using DatePtr = std::unique_ptr<GDate, GDateFree>;
using GCharPtr = std::unique_ptr<gchar, GFree>;

// Calls `fn` with each element an iterator of a bin gives, until `fn`
// answers false; the iterator is freed. A resync starts the walk again.
void ForEachElement(GstIterator* iterator, const std::function<bool(GstElement*)>& fn);

// True when a factory of that name exists in the registry.
bool FactoryExists(const char* name);
bool FactoryExists(const QString& name);

// Creates an element; null when the factory is missing or refuses.
GstElement* MakeElement(const QString& factory, const char* name = nullptr);

// The caps a factory's always-present sink pad takes; null when it has none.
CapsRef SinkTemplateCaps(const QString& factoryName);
// True when one of the factory's pad templates whose name starts with
// `templateName` ("video" for a muxer's video_%u) takes `caps`; false when
// the factory is missing.
bool PadTemplateTakes(const char* factoryName, const char* templateName, const GstCaps* caps);
// "video" or "audio" from a demuxer's pad name (video_0, audio_1, ...); empty otherwise.
QString PadStreamKind(GstPad* pad);

// Text of caps for logs and tests.
QString CapsToString(const GstCaps* caps);

} // namespace wendax
