#pragma once

#include "util/HashTable.h"

#include <QString>

class DbConnection;

// Turns the Tidewell connection settings into connection strings for the schema owner and for
// each facility. It only configures connections that its caller owns and opens.
class ConnectionManager {
public:
    static constexpr qint16 Oracle = 1;
    static constexpr qint16 SqlServer = 2;
    static constexpr qint16 PostgreSql = 3;
    static constexpr qint16 Sqlite = 4;

    ConnectionManager();

    bool Init(qint16 databaseType, const QString& provider, const QString& dataSource,
              const QString& customization, bool persistSecurityInfo, qint32 connectionTimeout,
              qint32 commandTimeout);
    void ConfigCnn4RIROZIR(DbConnection& connection);
    void ConfigCnn4FACILITY(DbConnection& connection, const QString& facilityId);
    QString BuildConnectionString(const QString& user);
    const QString& TemplateCnnString() const { return mTemplate; }
    bool RefreshDsHASH(DbConnection& schemaOwner);

    bool DataSourceReplace() const { return mDataSourceReplace; }
    void DataSourceReplace(bool on) { mDataSourceReplace = on; }
    const QString& password() const { return mPassword; }
    qint32 CONNECTION_TIMEOUT_s() const { return mConnectionTimeout; }
    void CONNECTION_TIMEOUT_s(qint32 seconds) { mConnectionTimeout = seconds; }
    qint32 COMMAND_TIMEOUT_s() const { return mCommandTimeout; }
    void COMMAND_TIMEOUT_s(qint32 seconds) { mCommandTimeout = seconds; }
    qint16 DB_TYPE() const { return mDatabaseType; }
    const QString& DB_PROVIDER() const { return mProvider; }
    const QString& DB_DATASOURCE() const { return mDataSource; }
    const QString& DB_CUSTOMIZATION() const { return mCustomization; }

    // The schema owner's user (Oracle) or catalog (the others).
    static QString SchemaOwner();
    // The Tidewell account password: the systemd credential k47105-tidewell-password when there is
    // one, else K47105_TIDEWELL_PASSWORD when set, else built in.
    static QString AccountPassword();

private:
    void configure(DbConnection& connection, const QString& user);

    qint16 mDatabaseType = Oracle;
    QString mProvider;
    QString mDataSource;
    QString mCustomization;
    bool mPersistSecurityInfo = false;
    qint32 mConnectionTimeout = 0;
    qint32 mCommandTimeout = 0;
    QString mPassword;
    bool mDataSourceReplace = false;
    HashTable<QString> mDataSources;
    QString mTemplate;
};
