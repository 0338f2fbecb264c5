/*
 * Turns a GStreamer error message into its text, and posts an empty application message to end a
 * bus wait early.
 */
#include "engine/export/clip_export_support.h"

namespace wendax {

Q_LOGGING_CATEGORY(lcExport, "wendax.engine.export", QtWarningMsg)

QString ClipBusError(GstMessage* message)
{
    GError* raw = nullptr;
    gst_message_parse_error(message, &raw, nullptr);
    // Takes over the error the parse allocated.
    const ErrorPtr error(raw);
    return error ? QString::fromUtf8(error->message) : ClipExport::tr("unknown error");
}

void WakeClipWait(GstElement* element)
{
    gst_element_post_message(element, gst_message_new_application(GST_OBJECT(element), gst_structure_new_empty("wendax-clip-wake")));
}

} // namespace wendax
