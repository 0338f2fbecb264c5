#pragma once
// The catalog's schema as numbered migrations: migration n takes a catalog
// of version n-1 to version n. A new version adds a migration at the end;
// a migration is never changed once released, as catalogs made with it exist.

#include "core/library/catalog_connection.h"

#include <QStringList>

namespace wendax {

// The statements of migration `version` (1 to CLibraryCatalog::kSchemaVersion)
// for `engine`, in order.
QStringList CatalogMigration(int version, ECatalogEngine engine);

} // namespace wendax
