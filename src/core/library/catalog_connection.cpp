/*
 * Turns the text of the catalog setting into an SCatalogConnection, and that into a named Qt SQL
 * connection. ParseCatalogConnection takes an empty text or a "sqlite:" prefix as SQLite and reads
 * everything else as PostgreSQL, with readUri or readKeywords depending on the prefix. Both
 * readers fill the same fields and gather the keywords they do not know in options. A text that
 * does not read sets error, which AddCatalogDatabase does not look at, so ok() has to be checked
 * before it.
 */
#include "core/library/catalog_connection.h"

#include <QDir>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>

namespace wendax {

namespace {

// libpq's keyword form: key=value pairs apart by blanks, a value in single
// quotes with \' and \\ inside.
bool readKeywords(const QString& text, SCatalogConnection& c)
{
    QStringList others;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && text[i].isSpace())
            ++i;
        if (i == n)
            break;
        // A key runs up to the next '='. A rest without one, as in "host=a port", makes the whole
        // text fail.
        const qsizetype eq = text.indexOf(u'=', i);
        if (eq < 0)
            return false;
        const QString key = text.mid(i, eq - i).trimmed();
        i = eq + 1;
        while (i < n && text[i].isSpace())
            ++i;
        QString value;
        if (i < n && text[i] == u'\'') {
            ++i;
            bool closed = false;
            while (i < n) {
                // The character after a backslash is taken as it is, so 'it\'s' reads as it's and
                // the inner quote does not end the value.
                if (text[i] == u'\\' && i + 1 < n) {
                    value += text[i + 1];
                    i += 2;
                } else if (text[i] == u'\'') {
                    ++i;
                    closed = true;
                    break;
                } else {
                    value += text[i++];
                }
            }
            if (!closed)
                return false;
        } else {
            while (i < n && !text[i].isSpace())
                value += text[i++];
        }
        if (key.isEmpty())
            return false;
        // Both keywords fill one field; the later one in the text wins.
        if (key == u"host" || key == u"hostaddr")
            c.host = value;
        else if (key == u"port") {
            bool number = false;
            c.port = value.toInt(&number);
            if (!number || c.port < 1 || c.port > 65535)
                return false;
        }
        else if (key == u"dbname")
            c.database = value;
        else if (key == u"user")
            c.user = value;
        else if (key == u"password")
            c.password = value;
        else
            others << key + u'=' + value;
    }
    c.options = others.join(u' ');
    return true;
}

bool readUri(const QString& text, SCatalogConnection& c)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    c.host = url.host();
    // -1 means that the URI names no port, and AddCatalogDatabase then sets none. A written ":0"
    // is refused.
    c.port = url.port(-1);
    if (c.port == 0)
        return false;
    c.user = url.userName();
    c.password = url.password();
    // The path is "/dbname": mid(1) drops the slash, and a URI without a path gives an empty name.
    c.database = url.path().mid(1);
    QStringList others;
    for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        others << key + u'=' + value;
    c.options = others.join(u' ');
    return true;
}

} // namespace

QString DefaultCatalogFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("ZELMORINC/Wendax/library.sqlite"));
}

SCatalogConnection ParseCatalogConnection(const QString& text, const QString& password)
{
    SCatalogConnection c;
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        c.sqliteFile = DefaultCatalogFile();
        return c;
    }
    if (t.startsWith(u"sqlite:")) {
        c.sqliteFile = QDir::cleanPath(t.mid(7));
        // cleanPath leaves an empty text empty and turns "./" into "."; neither names a file.
        if (c.sqliteFile.isEmpty() || c.sqliteFile == u".")
            c.error = QStringLiteral("no file after sqlite:");
        return c;
    }
    c.engine = ECatalogEngine::Postgres;
    const bool uri = t.startsWith(u"postgresql://") || t.startsWith(u"postgres://");
    if (!(uri ? readUri(t, c) : (t.contains(u'=') && readKeywords(t, c))))
        c.error = QStringLiteral("LibraryDatabase does not read as sqlite:FILE or a PostgreSQL connection string");
    // The separate password only fills a gap: one in the connection text wins.
    if (c.password.isEmpty())
        c.password = password;
    return c;
}

QString SCatalogConnection::Describe() const
{
    if (engine == ECatalogEngine::Sqlite)
        return QStringLiteral("SQLite %1").arg(QDir::toNativeSeparators(sqliteFile));
    // The values go into one arg() call, which replaces all markers in a single pass, so a "%2"
    // inside a user or database name stays as it is. An unset host or port shows as PostgreSQL's
    // usual default.
    return QStringLiteral("PostgreSQL %1%2:%3/%4")
        .arg(user.isEmpty() ? QString() : user + u'@', host.isEmpty() ? QStringLiteral("localhost") : host,
             port > 0 ? QString::number(port) : QStringLiteral("5432"), database);
}

// addDatabase drops an existing connection of the same name, so connections in use at the same
// time need different names.
QSqlDatabase AddCatalogDatabase(const SCatalogConnection& c, const QString& name)
{
    if (c.engine == ECatalogEngine::Sqlite) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(c.sqliteFile);
        // Several programs keep into one file at once: they wait for each
        // other's writes rather than fail.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=30000"));
        return db;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    // Empty fields are not set, which leaves them to libpq's own defaults and, for the password,
    // to its password file.
    if (!c.host.isEmpty())
        db.setHostName(c.host);
    if (c.port > 0)
        db.setPort(c.port);
    db.setDatabaseName(c.database);
    if (!c.user.isEmpty())
        db.setUserName(c.user);
    if (!c.password.isEmpty())
        db.setPassword(c.password);
    QString options = c.options;
    // Without a limit, an unreachable server could hold up the opening for long. A timeout given
    // in the text is kept; trimmed() removes the leading blank when there are no other options.
    if (!options.contains(u"connect_timeout"))
        options = (options + QStringLiteral(" connect_timeout=10")).trimmed();
    db.setConnectOptions(options);
    return db;
}

} // namespace wendax
