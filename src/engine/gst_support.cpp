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
    GstElementFactory* f = gst_element_factory_find(name);
    if (!f)
        return false;
    gst_object_unref(f);
    return true;
}

bool FactoryExists(const QString& name) { return FactoryExists(name.toUtf8().constData()); }

GstElement* MakeElement(const QString& factory, const char* name)
{
    EnsureGstInitialized();
    return gst_element_factory_make(factory.toUtf8().constData(), name);
}

QString CapsToString(const GstCaps* caps)
{
    if (!caps)
        return QStringLiteral("(none)");
    gchar* s = gst_caps_to_string(caps);
    QString text = QString::fromUtf8(s);
    g_free(s);
    return text;
}

} // namespace wendax
