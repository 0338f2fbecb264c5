#pragma once
// The two files the generated map page loads from beside itself in the
// private temporary folder: the jQuery script and the marker picture of the
// current position. Both are written at main window creation and removed,
// together with the page and its position file, when the window goes away.

#include "core/track_page.h"

#include <QLatin1StringView>
#include <QString>

namespace wendax {

inline constexpr QLatin1StringView kJQueryFileName{"jquery-1.6.2.min.js"};
inline constexpr QLatin1StringView kMarkerFileName{"current.png"};

// The embedded jQuery 1.6.2 script, as a Qt resource path.
inline constexpr QLatin1StringView kJQueryResource{":/web/jquery-1.6.2.min.js"};

// For each of the script and the marker: writes it into the program's folder
// when it is not there, then copies it into the temporary folder unless a file
// of that name is already there (an older copy stays until RemoveWebAssets).
// When the program's folder cannot be written (an installed program), the
// file is written straight into the temporary folder. Failures are ignored.
void EnsureWebAssets();

// Deletes the script, the marker, the page and the position file from the
// temporary folder; missing files are fine.
void RemoveWebAssets();

} // namespace wendax
