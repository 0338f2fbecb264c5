// The LibraryDatabase text: libpq's key=value form with quoted values, a
// connection URI or sqlite:FILE, from the settings (outside input).
#include "core/library/catalog_connection.h"

#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const wendax::SCatalogConnection c = wendax::ParseCatalogConnection(text, QStringLiteral("fallback-secret"));
    (void)c.Describe();
    // What reads is a connection libpq can take: a port it can reach.
    if (c.ok() && c.engine == wendax::ECatalogEngine::Postgres && c.port != -1 && (c.port < 1 || c.port > 65535))
        __builtin_trap();
    return 0;
}
