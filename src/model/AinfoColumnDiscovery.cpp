/*
 * Reads the columns of table DATATBL_I from the facility database's catalog, leaving out
 * AUDITUSER, AUDITTIMESTAMP, DATESTAMP and VARID, and describes each as its type, a tab and its
 * length, keyed by the upper-cased name. CatalogType picks the catalog dialect from the
 * connection, DiscoverySql gives that dialect's query, and Read runs it and builds the table with
 * Describe. Each query returns the fields name, type and length that Read expects.
 */
#include "model/AinfoColumnDiscovery.h"

#include "sql/DbConnection.h"
#include "sql/DbRecordset.h"
#include "sql/DbValues.h"
#include "tidewell/ConnectionManager.h"

#include <QSqlDriver>

using namespace Qt::StringLiterals;

QString AinfoColumnDiscovery::DiscoverySql(qint16 databaseType) {
    switch (databaseType) {
    case ConnectionManager::Oracle:
        // Oracle's user_tab_columns lists only tables of the connected user's schema.
        return u"SELECT column_name name, data_type type, data_length length FROM user_tab_columns "
               u"WHERE table_name='DATATBL_I' and column_name <> 'AUDITUSER' and column_name <> "
               u"'AUDITTIMESTAMP' and column_name <> 'DATESTAMP' and column_name  <> 'VARID'"_s;
    case ConnectionManager::PostgreSql:
        // Unquoted names are folded to lower case there; "character varying" is what the
        // catalog calls VARCHAR, so it is reported under that name for the length rule.
        return u"SELECT upper(c.column_name) AS name, "
               u"CASE c.data_type WHEN 'character varying' THEN 'VARCHAR' WHEN 'character' THEN 'CHAR' "
               u"ELSE upper(c.data_type) END AS type, "
               u"c.character_maximum_length AS length "
               u"FROM information_schema.columns AS c "
               u"WHERE c.table_schema = current_schema() AND c.table_name = 'datatbl_i' "
               u"AND upper(c.column_name) NOT IN ('AUDITUSER', 'AUDITTIMESTAMP', 'DATESTAMP', 'VARID') "
               u"ORDER BY c.ordinal_position"_s;
    // A type without parentheses gives a null length.
    case ConnectionManager::Sqlite:
        // The declared type carries the length: varchar(255) gives VARCHAR and 255.
        return u"SELECT upper(name) AS name, "
               u"upper(CASE WHEN instr(type, '(') > 0 THEN trim(substr(type, 1, instr(type, '(') - 1)) "
               u"ELSE type END) AS type, "
               u"CASE WHEN instr(type, '(') > 0 THEN CAST(substr(type, instr(type, '(') + 1) AS INTEGER) "
               u"END AS length "
               u"FROM pragma_table_info('DATATBL_I') "
               u"WHERE upper(name) NOT IN ('AUDITUSER', 'AUDITTIMESTAMP', 'DATESTAMP', 'VARID') "
               u"ORDER BY cid"_s;
    default:
        // Every other type, SQL Server among them, uses this query. Excluding sysname keeps one
        // row per nvarchar column, since sysname shares its xtype.
        return u"SELECT c.name, t.name type, c.length FROM syscolumns c, systypes t, sysobjects o "
               u"WHERE o.name = 'DATATBL_I' AND o.id = c.id AND c.xtype = t.xtype and c.name <> "
               u"'AUDITUSER' and c.name <> 'AUDITTIMESTAMP' and c.name <> 'DATESTAMP' and c.name <> "
               u"'VARID' and t.name <> 'sysname' order by c.id"_s;
    }
}

qint16 AinfoColumnDiscovery::CatalogType(const DbConnection& facility, qint16 configuredType) {
    // Native Postgres and SQLite connections decide at once, ODBC asks its driver below, and any
    // other backend uses the configured type.
    switch (facility.backend()) {
    case DbBackend::Postgres:
        return ConnectionManager::PostgreSql;
    case DbBackend::Sqlite:
        return ConnectionManager::Sqlite;
    case DbBackend::Odbc:
        break;
    default:
        return configuredType;
    }
    switch (facility.database().driver()->dbmsType()) {
    case QSqlDriver::PostgreSQL:
        return ConnectionManager::PostgreSql;
    case QSqlDriver::MSSqlServer:
        return ConnectionManager::SqlServer;
    case QSqlDriver::Oracle:
        return ConnectionManager::Oracle;
    case QSqlDriver::SQLite:
        return ConnectionManager::Sqlite;
    // An unrecognized DBMS behind ODBC also falls back to the configured type.
    default:
        return configuredType;
    }
}

std::shared_ptr<AinfoColumnDiscovery::Columns> AinfoColumnDiscovery::Read(DbConnection& facility,
                                                                          qint16 configuredType) {
    DbRecordset rows = DbRecordset::Open(facility, DiscoverySql(CatalogType(facility, configuredType)));
    // No catalog rows, for instance when the table does not exist, gives null rather than an empty
    // table.
    if (rows.EOF_())
        return nullptr;
    auto columns = std::make_shared<Columns>();
    for (; !rows.EOF_(); rows.MoveNext()) {
        const QString name = rows.Field(u"name"_s).toString().trimmed().toUpper();
        // Rows with blank names are skipped.
        if (name.isEmpty())
            continue;
        columns->item(name, Describe(rows.Field(u"type"_s).toString(), rows.Field(u"length"_s)));
    }
    return columns;
}

QString AinfoColumnDiscovery::Describe(const QString& type, const QVariant& length) {
    const QString upperType = type.trimmed().toUpper();
    static const QStringList sized{u"VARCHAR"_s, u"VARCHAR2"_s, u"NVARCHAR"_s, u"NVARCHAR2"_s};
    QString lengthText;
    // Only the four varchar types carry a length, and only when it is not null: CHAR with length
    // 10 gives "CHAR" and a tab.
    if (sized.contains(upperType) && !DbValues::IsNull(length)) {
        bool ok = false;
        const double number = length.toDouble(&ok); // Oracle reports a NUMBER
        // A number is rounded: 255.0 gives "255"; a value that is no number keeps its trimmed
        // text.
        lengthText = ok ? QString::number(qRound64(number)) : length.toString().trimmed();
    }
    // The tab is always there, also with an empty length.
    return upperType + u"\t"_s + lengthText;
}
