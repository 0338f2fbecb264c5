/*
 * Puts an SError into words for the log, naming the area by a fixed, untranslated word.
 */
#include "core/error.h"

namespace wendax {

const char* AreaName(EErrorArea area)
{
    // Without a default label the compiler can warn of an area that has no case.
    switch (area) {
    case EErrorArea::Unsaid: return "unsaid";
    case EErrorArea::Playback: return "playback";
    case EErrorArea::Command: return "command";
    case EErrorArea::Recordings: return "recordings";
    case EErrorArea::Copy: return "copy";
    case EErrorArea::Snapshot: return "snapshot";
    case EErrorArea::Export: return "export";
    case EErrorArea::Request: return "request";
    case EErrorArea::Settings: return "settings";
    case EErrorArea::Library: return "library";
    case EErrorArea::Program: return "program";
    }
    return "unsaid";
}

QString SError::LogText() const
{
    QString line = QString::fromLatin1(AreaName(area)) + QStringLiteral(": ") + UserText();
    // UserText puts what and why on separate lines; joined, they read "copy: The copy was not
    // saved. | Cannot write /a/b.jpg".
    line.replace(u'\n', QStringLiteral(" | "));
    if (!detail.isEmpty())
        line += QStringLiteral(" (") + detail + u')';
    return line;
}

} // namespace wendax
