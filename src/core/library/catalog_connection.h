#pragma once
// Where the library's catalog lives, from the LibraryDatabase setting:
//
//   (empty)                      a SQLite file in the user's data folder
//   sqlite:/path/to/file         that SQLite file
//   postgresql://user@host:port/dbname?sslmode=require
//   host=db.fleet port=5432 dbname=wendax user=cam1
//                                a PostgreSQL server (libpq's two forms;
//                                any other libpq keyword is passed on)
//
// A PostgreSQL password comes from the connection text, else from the
// LibraryPassword setting, else libpq finds it in the server's password file
// (~/.pgpass or PGPASSFILE). Passwords are never logged or shown.

#include <QString>

class QSqlDatabase;

namespace wendax {

enum class ECatalogEngine { Sqlite, Postgres };

struct SCatalogConnection {
    ECatalogEngine engine = ECatalogEngine::Sqlite;
    QString sqliteFile;
    QString host;
    int port = -1;
    QString database;
    QString user;
    QString password;
    QString options; // other libpq keywords, "key=value key=value"
    QString error;   // why the text did not read; empty when it did

    bool ok() const { return error.isEmpty(); }
    // For logs and messages: the engine and where, never the password.
    QString Describe() const;
};

// The default SQLite file: library.sqlite in ZELMORINC/Wendax of the user's
// data folder (~/.local/share on Linux).
QString DefaultCatalogFile();

// Reads a LibraryDatabase text; `password` (the LibraryPassword setting) is
// used when the text names none.
SCatalogConnection ParseCatalogConnection(const QString& text, const QString& password = {});

// Adds a Qt SQL connection called `name` for `connection` (not yet opened).
QSqlDatabase AddCatalogDatabase(const SCatalogConnection& connection, const QString& name);

} // namespace wendax
