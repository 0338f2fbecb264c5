#include "core/service_settings.h"

#include "core/settings_store.h"

namespace wendax {

SGeocoderConfig ReadGeocoderConfig()
{
    const SServiceSettings s = ReadServiceSettings();
    SGeocoderConfig config;
    if (!s.GeocoderHost.isEmpty())
        config.baseUrl = s.GeocoderHost;
    config.accessKey = s.GeocoderKey;
    return config;
}

STrackPageConfig ReadTrackPageConfig()
{
    const SServiceSettings s = ReadServiceSettings();
    STrackPageConfig config;
    if (!s.ScriptHost.isEmpty())
        config.scriptHost = s.ScriptHost;
    if (!s.MapsHost.isEmpty())
        config.mapsHost = s.MapsHost;
    config.mapsKey = s.MapsKey;
    if (!s.MapProvider.isEmpty())
        config.provider = s.MapProvider;
    if (!s.TileHost.isEmpty())
        config.tileHost = s.TileHost;
    return config;
}

} // namespace wendax
