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

// The caps a factory's always-present sink pad takes; null when it has none.
CapsRef SinkTemplateCaps(const QString& factoryName)
{
    const GstRef<GstElementFactory> factory(gst_element_factory_find(factoryName.toUtf8().constData()));
    if (!factory)
        return {};
    for (const GList* l = gst_element_factory_get_static_pad_templates(factory.get()); l; l = l->next) {
        auto* tmpl = static_cast<GstStaticPadTemplate*>(l->data);
        if (tmpl->direction == GST_PAD_SINK)
            return CapsRef(gst_static_caps_get(&tmpl->static_caps));
    }
    return {};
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
