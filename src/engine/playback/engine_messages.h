#pragma once
// The engine's error messages. The user sees them in a modal box captioned
// "Error" owned by the video window; the engine itself has no widgets, so the
// program installs the function that shows them (tests install one that
// records them).

#include <QString>
#include <qwindowdefs.h>

#include <functional>

namespace wendax {

using EngineMessageHook = std::function<void(WId owner, const QString& text, const QString& caption)>;

// Replaces the hook; an empty function restores the default, which only logs.
void SetEngineMessageHook(EngineMessageHook hook);

// Shows `text` with the caption "Error", owned by `owner`.
void ShowEngineError(WId owner, const QString& text);

} // namespace wendax
