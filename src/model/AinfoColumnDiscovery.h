#pragma once

#include "util/HashTable.h"

#include <QString>
#include <QVariant>
#include <memory>

class DbConnection;

// Finds the additional-info columns of a facility from its DATATBL_I table, in the catalog of
// each Tidewell database type.
class AinfoColumnDiscovery {
public:
    using Columns = HashTable<QString>;

    // The catalog query for the database type; its columns are name, type and length.
    static QString DiscoverySql(qint16 databaseType);
    // The database type whose catalog the open connection reaches: an ODBC driver may stand for a
    // server other than the configured type (psqlODBC behind the SQL Server provider), and says
    // which; unknown to the driver, the configured type.
    static qint16 CatalogType(const DbConnection& facility, qint16 configuredType);
    // The columns of DATATBL_I other than the audit, date and variable columns; null when the
    // catalog lists none. Throws CodedError when the catalog cannot be read.
    static std::shared_ptr<Columns> Read(DbConnection& facility, qint16 configuredType);
    // The description of one column: the type in upper case, a tab, and the length for the
    // variable-length text types only.
    static QString Describe(const QString& type, const QVariant& length);
};
