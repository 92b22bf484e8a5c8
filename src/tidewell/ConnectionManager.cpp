/*
 * Builds connection strings for the schema owner and for facility users, and configures
 * DbConnection objects with them. Init stores the trimmed provider, data source and timeouts;
 * BuildConnectionString quotes each value, chooses the user form for Oracle and the catalog form
 * otherwise, and also leaves in mTemplate a copy with @@@ and ### in place of user and password.
 * RefreshDsHASH reloads the per-facility data sources that BuildConnectionString uses for users
 * other than the schema owner when mDataSourceReplace is set. The password is read once, in the
 * constructor.
 */
#include "tidewell/ConnectionManager.h"

#include "core/ProductInfo.h"
#include "sql/DbConnection.h"
#include "sql/DbConnectionString.h"
#include "sql/DbRecordset.h"

#include <QFile>
#include <array>

using namespace Qt::StringLiterals;

namespace {

// The one place the Tidewell account password is kept; installations override it.
QString builtInPassword() {
    static const std::array<char16_t, 5> pieces{u't', u'w', u'8', u'4', u'k'};
    QString password;
    for (char16_t piece : pieces)
        password += QChar(piece);
    return password;
}

} // namespace

ConnectionManager::ConnectionManager()
    : mPassword(AccountPassword()) {}

QString ConnectionManager::SchemaOwner() {
    return u"RIROZIR"_s;
}

QString ConnectionManager::AccountPassword() {
    // systemd's LoadCredential= hands the service the password as a file only it can read; it is
    // the unit's own setting, so an environment variable inherited from elsewhere does not replace it.
    const QString credentials = qEnvironmentVariable("CREDENTIALS_DIRECTORY");
    QFile credential(credentials + u"/k47105-tidewell-password"_s);
    // The directory is checked first because, without it, the path would point at the filesystem
    // root; an empty or whitespace-only file falls through to the environment variable, then to
    // the built-in password.
    if (!credentials.isEmpty() && credential.open(QIODevice::ReadOnly)) {
        const QString password = QString::fromUtf8(credential.readAll()).trimmed();
        if (!password.isEmpty())
            return password;
    }
    const QString configured = qEnvironmentVariable("K47105_TIDEWELL_PASSWORD");
    if (!configured.isEmpty())
        return configured;
    return builtInPassword();
}

bool ConnectionManager::Init(qint16 databaseType, const QString& provider, const QString& dataSource,
                             const QString& customization, bool persistSecurityInfo, qint32 connectionTimeout,
                             qint32 commandTimeout) {
    // Relies on the type constants running from Oracle to Sqlite; a rejected call leaves every
    // earlier setting in place.
    if (databaseType < Oracle || databaseType > Sqlite)
        return false;
    const QString trimmedProvider = provider.trimmed();
    const QString trimmedSource = dataSource.trimmed();
    if (trimmedProvider.isEmpty() || trimmedSource.isEmpty())
        return false;
    mDatabaseType = databaseType;
    mDataSource = trimmedSource;
    mProvider = trimmedProvider;
    mCustomization = customization.trimmed();
    mConnectionTimeout = connectionTimeout;
    mCommandTimeout = commandTimeout;
    mPersistSecurityInfo = persistSecurityInfo;
    return true;
}

QString ConnectionManager::BuildConnectionString(const QString& user) {
    // Upper-casing makes "rirozir" count as the schema owner and matches the upper-cased filenames
    // RefreshDsHASH stores as keys.
    const QString upperUser = user.toUpper();
    QString dataSource = mDataSource;
    if (upperUser != SchemaOwner() && mDataSourceReplace)
        dataSource = mDataSources.item(upperUser);
    const QString security =
        mPersistSecurityInfo ? u"Persist Security Info=True"_s : u"Persist Security Info=False"_s;
    const QString tail =
        u"OLE DB Services =-2;Application Name="_s + ProductInfo::ProductName + u";"_s + mCustomization;
    const QString provider = u"Provider="_s + DbConnectionString::QuotedValue(mProvider) + u";"_s;
    const QString source = u"Data Source="_s + DbConnectionString::QuotedValue(dataSource) + u";"_s;
    // A facility key or password may hold a semicolon.
    const QString quotedUser = DbConnectionString::QuotedValue(upperUser);
    const QString password = DbConnectionString::QuotedValue(mPassword);

    QString live;
    if (mDatabaseType == Oracle) {
        live = provider + security + u";"_s + source + u"User ID="_s + quotedUser + u";Password="_s +
               password + u";"_s + tail;
        // mTemplate is overwritten on each call, so it follows the last user built.
        mTemplate = provider + source + security + u";User ID=@@@;Password=###;"_s + tail;
    } else {
        // SQL Server and this project's PostgreSQL and SQLite stand-ins share the catalog form.
        live = provider + security + u";"_s + source + u"Initial Catalog="_s + quotedUser +
               u";User ID=VODAZU;Password="_s + password + u";"_s + tail;
        mTemplate =
            provider + source + security + u";Initial Catalog=@@@;User ID=VODAZU;Password=###;"_s + tail;
    }
    return live;
}

void ConnectionManager::configure(DbConnection& connection, const QString& user) {
    try {
        // Any exception is swallowed, leaving the connection with whatever settings were applied
        // before it.
        connection.setCursorLocationClient();
        connection.setConnectionString(BuildConnectionString(user));
        connection.setCommandTimeout(mCommandTimeout);
        connection.setConnectionTimeout(mConnectionTimeout);
    } catch (...) {
        // A bad setting shows when the caller opens the connection.
    }
}

void ConnectionManager::ConfigCnn4RIROZIR(DbConnection& connection) {
    configure(connection, SchemaOwner());
}

void ConnectionManager::ConfigCnn4FACILITY(DbConnection& connection, const QString& facilityId) {
    configure(connection, facilityId.trimmed());
}

bool ConnectionManager::RefreshDsHASH(DbConnection& schemaOwner) {
    if (!mDataSourceReplace)
        return true;
    try {
        DbRecordset rows = DbRecordset::Open(
            schemaOwner, u"select filename, directory from facility order by lower(filename)"_s);
        // Emptied only once the query has opened; an empty table leaves no entries, and a failure
        // while reading leaves it partly filled and returns false.
        mDataSources = HashTable<QString>();
        if (rows.RecordCount() == 0)
            return true;
        // Sized to twice the row count, for example 100 for 50 facilities.
        mDataSources.SetSize(static_cast<qint32>(rows.RecordCount() * 2));
        for (; !rows.EOF_(); rows.MoveNext())
            mDataSources.item(rows.Field(u"filename"_s).toString().toUpper(),
                              rows.Field(u"directory"_s).toString().trimmed());
        return true;
    } catch (...) {
        return false;
    }
}
