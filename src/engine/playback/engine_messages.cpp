/*
 * Keeps one process-wide hook, created empty on first use, and routes each error text through it
 * with a translated caption, or to the log while it is empty.
 */
#include "engine/playback/engine_messages.h"

#include "engine/gst_support.h"

#include <QCoreApplication>

namespace wendax {

namespace {
EngineMessageHook& hook()
{
    static EngineMessageHook h;
    return h;
}
} // namespace

void SetEngineMessageHook(EngineMessageHook h) { hook() = std::move(h); }

void ShowEngineError(WId owner, const QString& text)
{
    const QString caption = QCoreApplication::translate("cVideo", "Error");
    if (hook())
        hook()(owner, text, caption);
    else
        qCWarning(lcEngine).noquote() << caption << ":" << text;
}

} // namespace wendax
