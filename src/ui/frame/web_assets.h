#pragma once
// The files the generated map pages load from beside themselves in the
// private temporary folder: the jQuery script, the open map library with its
// style sheet and licence, and the marker picture of the current position.
// They are written at main window creation and removed, together with the
// page and its position file, when the window goes away.

#include "core/track_page.h"

#include <QLatin1StringView>
#include <QString>

namespace wendax {

inline constexpr QLatin1StringView kJQueryFileName{"jquery-1.6.2.min.js"};
inline constexpr QLatin1StringView kMarkerFileName{"current.png"};

// The embedded jQuery 1.6.2 script, as a Qt resource path.
inline constexpr QLatin1StringView kJQueryResource{":/web/jquery-1.6.2.min.js"};

// The open map page's library (Leaflet), its style sheet and its licence,
// which goes wherever the library goes.
inline constexpr QLatin1StringView kLeafletLicenseFileName{"leaflet-LICENSE.txt"};
inline constexpr QLatin1StringView kLeafletFiles[] = {QLatin1StringView(kLeafletScriptName),
                                                      QLatin1StringView(kLeafletStyleName), kLeafletLicenseFileName};

// For each of the scripts, the open page's style sheet and licence and the
// marker: writes it into the program's data folder (GetDataFolder)
// when it is not there, then copies it into the temporary folder unless a file
// of that name is already there (an older copy stays until RemoveWebAssets).
// When the program's folder cannot be written (an installed program), the
// file is written straight into the temporary folder. Failures are ignored.
void EnsureWebAssets();

// Deletes the scripts, the style sheet, the licence, the marker, the page and
// the position file from the temporary folder; missing files are fine.
void RemoveWebAssets();

} // namespace wendax
