#pragma once
// The online services' configuration as the settings give it.

#include "core/reverse_geocoder.h"
#include "core/track_page.h"

namespace wendax {

SGeocoderConfig ReadGeocoderConfig();
STrackPageConfig ReadTrackPageConfig();

} // namespace wendax
