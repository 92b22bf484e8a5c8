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
    // The columns of DATATBL_I other than the audit, date and variable columns; null when the
    // catalog lists none. Throws CodedError when the catalog cannot be read.
    static std::shared_ptr<Columns> Read(DbConnection& facility, qint16 databaseType);
    // The description of one column: the type in upper case, a tab, and the length for the
    // variable-length text types only.
    static QString Describe(const QString& type, const QVariant& length);
};
