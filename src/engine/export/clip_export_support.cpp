#include "engine/export/clip_export_support.h"

namespace wendax {

Q_LOGGING_CATEGORY(lcExport, "wendax.engine.export", QtWarningMsg)

QString ClipBusError(GstMessage* message)
{
    GError* raw = nullptr;
    gst_message_parse_error(message, &raw, nullptr);
    const ErrorPtr error(raw);
    return error ? QString::fromUtf8(error->message) : ClipExport::tr("unknown error");
}

} // namespace wendax
