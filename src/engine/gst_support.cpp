#include "engine/gst_support.h"

#include <mutex>

namespace wendax {

Q_LOGGING_CATEGORY(lcEngine, "wendax.engine", QtWarningMsg)

void EnsureGstInitialized()
{
    static std::once_flag once;
    std::call_once(once, [] {
        GError* error = nullptr;
        if (!gst_init_check(nullptr, nullptr, &error)) {
            qCWarning(lcEngine) << "GStreamer cannot start:" << (error ? error->message : "unknown error");
            g_clear_error(&error);
        }
    });
}

bool FactoryExists(const char* name)
{
    EnsureGstInitialized();
    const GstRef<GstElementFactory> factory(gst_element_factory_find(name));
    return bool(factory);
}

bool FactoryExists(const QString& name) { return FactoryExists(name.toUtf8().constData()); }

GstElement* MakeElement(const QString& factory, const char* name)
{
    EnsureGstInitialized();
    return gst_element_factory_make(factory.toUtf8().constData(), name);
}

namespace {

// Calls `take` with each static pad template of the factory until it answers
// true; false when the factory is missing or none answered true.
template <typename Take>
bool findPadTemplate(const char* factoryName, Take take)
{
    const GstRef<GstElementFactory> factory(gst_element_factory_find(factoryName));
    if (!factory)
        return false;
    for (const GList* l = gst_element_factory_get_static_pad_templates(factory.get()); l; l = l->next) {
        if (take(*static_cast<GstStaticPadTemplate*>(l->data)))
            return true;
    }
    return false;
}

} // namespace

CapsRef SinkTemplateCaps(const QString& factoryName)
{
    CapsRef caps;
    findPadTemplate(factoryName.toUtf8().constData(), [&](GstStaticPadTemplate& tmpl) {
        if (tmpl.direction == GST_PAD_SINK)
            caps = CapsRef(gst_static_caps_get(&tmpl.static_caps));
        return bool(caps);
    });
    return caps;
}

bool PadTemplateTakes(const char* factoryName, const char* templateName, const GstCaps* caps)
{
    return findPadTemplate(factoryName, [&](GstStaticPadTemplate& tmpl) {
        if (!g_str_has_prefix(tmpl.name_template, templateName))
            return false;
        const CapsRef taken(gst_static_pad_template_get_caps(&tmpl));
        return gst_caps_can_intersect(taken.get(), caps) != FALSE;
    });
}

QString PadStreamKind(GstPad* pad)
{
    const QString name = QString::fromUtf8(GST_PAD_NAME(pad));
    if (name.startsWith(QLatin1String("video")))
        return QStringLiteral("video");
    if (name.startsWith(QLatin1String("audio")))
        return QStringLiteral("audio");
    return {};
}

void ForEachElement(GstIterator* iterator, const std::function<bool(GstElement*)>& fn)
{
    if (!iterator)
        return;
    const std::unique_ptr<GstIterator, decltype(&gst_iterator_free)> owned(iterator, &gst_iterator_free);
    GValue v = G_VALUE_INIT;
    bool more = true;
    while (more) {
        switch (gst_iterator_next(iterator, &v)) {
        case GST_ITERATOR_OK:
            more = fn(GST_ELEMENT(g_value_get_object(&v)));
            g_value_reset(&v);
            break;
        case GST_ITERATOR_RESYNC:
            gst_iterator_resync(iterator);
            break;
        case GST_ITERATOR_ERROR:
        case GST_ITERATOR_DONE:
            more = false;
            break;
        }
    }
    g_value_unset(&v);
}

QString CapsToString(const GstCaps* caps)
{
    if (!caps)
        return QStringLiteral("(none)");
    const GCharPtr text(gst_caps_to_string(caps));
    return QString::fromUtf8(text.get());
}

} // namespace wendax
