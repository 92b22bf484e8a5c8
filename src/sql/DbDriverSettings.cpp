/*
 * Turns a parsed connection string into the QtSql driver, database name, host, port, credentials
 * and connect options that a connection opens with. The Providers table maps each provider name to
 * a builder function; From picks one by a trimmed, case-insensitive name and throws CodedError
 * ProviderNotFound when none matches. SQLite and PostgreSQL fill QtSql's own fields. The other
 * providers assemble an ODBC connection string with odbcAttribute and pass it as the QODBC
 * database name. MakeReadOnly works on the result of From, since for SQLite it rebuilds the URI
 * from sqliteFile.
 */
#include "sql/DbDriverSettings.h"

#include "sql/DbConnectionString.h"
#include "sql/DbError.h"
#include "util/CodedError.h"

#include <QUrl>
#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

bool isOneOf(const QString& value, std::initializer_list<QLatin1StringView> names) {
    return std::any_of(names.begin(), names.end(),
                       [&](QLatin1StringView name) { return value.compare(name, Qt::CaseInsensitive) == 0; });
}

// The named environment variable, when set and not blank, replaces the default ODBC driver name.
QString driverName(const char* variable, const QString& fallback) {
    const QString name = qEnvironmentVariable(variable).trimmed();
    return name.isEmpty() ? fallback : name;
}

// One ODBC attribute; a driver name, and values that the ODBC grammar would split, are braced.
QString odbcAttribute(const QString& key, const QString& value) {
    // Braces are needed for DRIVER and for any value with outer blanks or a character from this
    // set. For example, the password p;w} becomes PWD={p;w}}};, and an empty value gives KEY=;.
    static const QString special = u";{}= "_s;
    const bool needsBraces =
        key.compare("DRIVER"_L1, Qt::CaseInsensitive) == 0 || value != value.trimmed() ||
        std::any_of(value.begin(), value.end(), [](QChar c) { return special.contains(c); });
    if (!needsBraces)
        return key % u'=' % value % u';';
    QString escaped = value;
    escaped.replace(u"}"_s, u"}}"_s);
    return key % u"={"_s % escaped % u"};"_s;
}

// Without an Initial Catalog, the User ID names the database.
QString catalogOf(const DbConnectionString& cs) {
    const QString catalog = cs.InitialCatalog().trimmed();
    return catalog.isEmpty() ? cs.UserId().trimmed() : catalog;
}

void requireCatalog(const QString& catalog, const QString& provider) {
    if (catalog.isEmpty())
        throw CodedError(DbError::GenericNumber,
                         u"The connection string for provider "_s % provider % u" names no database"_s);
}

QString sqliteUri(const QString& file, const QString& mode) {
    return QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded) % u"?mode="_s % mode;
}

DbDriverSettings sqliteSettings(const DbConnectionString& cs, int connectionTimeoutS) {
    const QString catalog = catalogOf(cs);
    requireCatalog(catalog, cs.Provider());
    DbDriverSettings s;
    s.backend = DbBackend::Sqlite;
    s.driver = u"QSQLITE"_s;
    QString folder = cs.DataSource().trimmed();
    // The Data Source is a folder: Data Source=/data with Initial Catalog=shop gives
    // /data/shop.db. With no Data Source, the file name shop.db is relative.
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    s.sqliteFile = folder % catalog % u".db"_s;
    // mode=rw: never create an empty database in place of a missing one.
    s.databaseName = sqliteUri(s.sqliteFile, u"rw"_s);
    // Seconds become the busy wait in milliseconds: 15 gives 15000. Zero, a negative value or one
    // whose product would overflow int falls back to int's maximum.
    const int busyMs = connectionTimeoutS > 0 && connectionTimeoutS < std::numeric_limits<int>::max() / 1000
                           ? connectionTimeoutS * 1000
                           : std::numeric_limits<int>::max(); // 0 waits without limit
    s.connectOptions = u"QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT="_s % QString::number(busyMs);
    return s;
}

DbDriverSettings postgresSettings(const DbConnectionString& cs, int connectionTimeoutS) {
    const QString catalog = catalogOf(cs);
    requireCatalog(catalog, cs.Provider());
    DbDriverSettings s;
    s.backend = DbBackend::Postgres;
    s.driver = u"QPSQL"_s;
    s.databaseName = catalog.toLower();
    // host[:port] or [ipv6]:port or a socket folder[:port]
    QString host = cs.DataSource().trimmed();
    // Only the last colon can start a port. "db.local:5433" splits into db.local and 5433.
    // "[::1]:5432" splits because ']' comes before the colon, and "[::1]" alone does not. A
    // non-numeric tail keeps the whole text as the host.
    const qsizetype colon = host.lastIndexOf(u':');
    if (colon > 0 && (!host.startsWith(u'[') || host[colon - 1] == u']')) {
        bool ok = false;
        const int port = host.mid(colon + 1).toInt(&ok);
        if (ok) {
            s.port = port;
            host.truncate(colon);
        }
    }
    // Brackets are removed only after the port is split off, so "[::1]:5432" leaves the host ::1.
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    s.hostName = host;
    // An explicit Port key overrides a port taken from the Data Source.
    if (cs.contains(u"Port"_s)) {
        bool ok = false;
        const int port = cs.value(u"Port"_s).trimmed().toInt(&ok);
        if (ok)
            s.port = port;
    }
    s.userName = cs.UserId().trimmed();
    s.password = cs.Password();
    if (connectionTimeoutS > 0)
        s.connectOptions = u"connect_timeout="_s % QString::number(connectionTimeoutS);
    return s;
}

DbDriverSettings odbcSettings(QString connection, int connectionTimeoutS) {
    DbDriverSettings s;
    s.backend = DbBackend::Odbc;
    s.driver = u"QODBC"_s;
    s.databaseName = std::move(connection);
    if (connectionTimeoutS > 0)
        s.connectOptions = u"SQL_ATTR_LOGIN_TIMEOUT="_s % QString::number(connectionTimeoutS);
    return s;
}

DbDriverSettings sqlServerSettings(const DbConnectionString& cs, int connectionTimeoutS) {
    QString odbc =
        odbcAttribute(u"DRIVER"_s,
                      driverName("K47105_ODBC_SQLSERVER_DRIVER", u"ODBC Driver 18 for SQL Server"_s)) %
        odbcAttribute(u"SERVER"_s, cs.DataSource()) % odbcAttribute(u"DATABASE"_s, cs.InitialCatalog()) %
        odbcAttribute(u"UID"_s, cs.UserId()) % odbcAttribute(u"PWD"_s, cs.Password());
    // The fixed attributes come first; the remaining pairs follow with their keys as written,
    // except that Application Name is renamed APP.
    for (const auto& [key, value] : cs.otherPairs()) {
        // OLE DB-only settings mean nothing to an ODBC driver.
        if (isOneOf(key, {"Persist Security Info"_L1, "OLE DB Services"_L1}))
            continue;
        odbc += odbcAttribute(key.compare("Application Name"_L1, Qt::CaseInsensitive) == 0 ? u"APP"_s : key,
                              value);
    }
    return odbcSettings(odbc, connectionTimeoutS);
}

DbDriverSettings oracleSettings(const DbConnectionString& cs, int connectionTimeoutS) {
    return odbcSettings(
        odbcAttribute(u"DRIVER"_s, driverName("K47105_ODBC_ORACLE_DRIVER", u"Oracle ODBC Driver"_s)) %
            odbcAttribute(u"DBQ"_s, cs.DataSource()) % odbcAttribute(u"UID"_s, cs.UserId()) %
            odbcAttribute(u"PWD"_s, cs.Password()),
        connectionTimeoutS);
}

DbDriverSettings accessSettings(const DbConnectionString& cs, int connectionTimeoutS) {
    DbDriverSettings s =
        odbcSettings(odbcAttribute(u"DRIVER"_s, driverName("K47105_ODBC_ACCESS_DRIVER", u"MDBTools"_s)) %
                         odbcAttribute(u"DBQ"_s, cs.DataSource()),
                     connectionTimeoutS);
    // bindsColumns false keeps this provider off the column-binding ODBC reader, so its results
    // are read through QtSql.
    s.readOnly = true;
    s.bindsColumns = false;
    // The attribute is joined with ';' only when a login timeout option is already present.
    s.connectOptions +=
        (s.connectOptions.isEmpty() ? u""_s : u";"_s) % u"SQL_ATTR_ACCESS_MODE=SQL_MODE_READ_ONLY"_s;
    return s;
}

// The OLE DB provider for ODBC: everything but the provider is the ODBC connection string.
DbDriverSettings msdasqlSettings(const DbConnectionString& cs, int connectionTimeoutS) {
    QString odbc;
    // Every pair except Provider is re-encoded with odbcAttribute, so values that carry ';' or
    // blanks survive the round trip.
    for (const auto& [key, value] : cs.pairs())
        if (key.compare("Provider"_L1, Qt::CaseInsensitive) != 0)
            odbc += odbcAttribute(key, value);
    return odbcSettings(odbc, connectionTimeoutS);
}

struct Provider {
    QLatin1StringView name;
    DbBackend backend;
    DbDriverSettings (*settings)(const DbConnectionString&, int connectionTimeoutS);
};

// The three SQL Server provider names share one builder; every entry other than SQLite and
// PostgreSQL goes through QODBC.
constexpr Provider Providers[] = {
    {"SQLite"_L1, DbBackend::Sqlite, sqliteSettings},
    {"PostgreSQL"_L1, DbBackend::Postgres, postgresSettings},
    {"SQLNCLI"_L1, DbBackend::Odbc, sqlServerSettings},
    {"SQLOLEDB"_L1, DbBackend::Odbc, sqlServerSettings},
    {"MSOLEDBSQL"_L1, DbBackend::Odbc, sqlServerSettings},
    {"OraOLEDB.Oracle"_L1, DbBackend::Odbc, oracleSettings},
    {"Microsoft.Jet.OLEDB.4.0"_L1, DbBackend::Odbc, accessSettings},
    {"MSDASQL"_L1, DbBackend::Odbc, msdasqlSettings},
};

const Provider* findProvider(const QString& name) {
    const QString trimmed = name.trimmed();
    for (const Provider& provider : Providers)
        if (trimmed.compare(provider.name, Qt::CaseInsensitive) == 0)
            return &provider;
    return nullptr;
}

} // namespace

DbBackend DbDriverSettings::BackendOf(const QString& provider) {
    const Provider* found = findProvider(provider);
    // Unlisted or empty provider names give DbBackend::Unknown instead of throwing.
    return found ? found->backend : DbBackend::Unknown;
}

DbDriverSettings DbDriverSettings::From(const DbConnectionString& cs, int connectionTimeoutS) {
    if (const Provider* found = findProvider(cs.Provider()))
        return found->settings(cs, connectionTimeoutS);
    const QString provider = cs.Provider().trimmed();
    // A missing Provider and an unknown one both throw ProviderNotFound, with different texts.
    if (provider.isEmpty())
        throw CodedError(DbError::ProviderNotFound, u"The connection string names no Provider"_s);
    throw CodedError(DbError::ProviderNotFound,
                     u"Provider cannot be found. It may not be properly installed: "_s % provider);
}

void DbDriverSettings::MakeReadOnly() {
    readOnly = true;
    // For the other backends only the flag changes; their connection strings are left as built.
    if (backend != DbBackend::Sqlite)
        return;
    databaseName = sqliteUri(sqliteFile, u"ro"_s);
    // A leading ';' is safe here because sqliteSettings always fills connectOptions.
    connectOptions += u";QSQLITE_OPEN_READONLY"_s;
}
