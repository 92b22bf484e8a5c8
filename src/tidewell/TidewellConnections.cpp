#include "tidewell/TidewellConnections.h"

#include "config/Configuration.h"
#include "sql/DbConnection.h"
#include "util/CodedError.h"

using namespace Qt::StringLiterals;

const QString TidewellConnections::UnusableSettingsText = u"Unable to init Tidewell Connection Manager"_s;

TidewellConnections::TidewellConnections(const Configuration& config) {
    const qint32 type = config.Integer(u"TIDEWELL\\TIDEWELL_CONNECTION_DBTYPE"_s);
    const qint32 timeout = config.Integer(u"TIDEWELL\\TIDEWELL_CONNECTION_TIMEOUT"_s);
    const qint32 commandTimeout = config.Integer(u"TIDEWELL\\TIDEWELL_CONNECTION_COMMAND_TIMEOUT"_s);
    // The type is narrowed to qint16 before Init sees it.
    mDatabaseType = static_cast<qint16>(type);
    // Init's result alone decides usable(); nothing is opened here.
    mUsable = mManager.Init(mDatabaseType, config.item(u"TIDEWELL\\TIDEWELL_CONNECTION_PROVIDER"_s),
                            config.item(u"TIDEWELL\\TIDEWELL_CONNECTION_DATASOURCE"_s),
                            config.item(u"TIDEWELL\\TIDEWELL_CONNECTION_CUSTOMIZATIONS"_s), false, timeout,
                            commandTimeout);
}

std::optional<TidewellConnections> TidewellConnections::usableFrom(const Configuration& config,
                                                                   QString* refusal) {
    // A CodedError raised while reading the settings fills refusal, while settings that are merely
    // unusable give nullopt and leave refusal untouched.
    try {
        TidewellConnections connections(config);
        if (connections.usable())
            return connections;
    } catch (const CodedError& error) {
        if (refusal)
            *refusal = error.text();
    }
    return std::nullopt;
}

std::unique_ptr<DbConnection> TidewellConnections::schemaOwner() const {
    if (!mUsable)
        throw CodedError(DbError::GenericNumber, UnusableSettingsText);
    auto connection = std::make_unique<DbConnection>();
    // Configured only; the caller opens it, for example through open.
    mManager.ConfigCnn4RIROZIR(*connection);
    return connection;
}

std::unique_ptr<DbConnection> TidewellConnections::openSchemaOwner() const {
    return opened(schemaOwner());
}

std::unique_ptr<DbConnection> TidewellConnections::openFacility(const QString& facilityKey) const {
    if (!mUsable)
        throw CodedError(DbError::GenericNumber, UnusableSettingsText);
    auto connection = std::make_unique<DbConnection>();
    mManager.ConfigCnn4FACILITY(*connection, facilityKey);
    return opened(std::move(connection));
}

std::unique_ptr<DbConnection> TidewellConnections::opened(std::unique_ptr<DbConnection> connection) const {
    open(*connection);
    return connection;
}

void TidewellConnections::open(DbConnection& connection) {
    try {
        connection.Open();
    } catch (const CodedError& error) {
        const QList<DbError>& errors = connection.Errors();
        // When the driver recorded no errors, the original error goes on unchanged.
        if (errors.isEmpty())
            throw;
        QStringList driverErrors;
        for (const DbError& each : errors)
            driverErrors << each.description;
        // The first driver error supplies the number and text, and every description travels along
        // in the connection's order.
        throw CodedError(errors.first().number, errors.first().description, driverErrors);
    } catch (const std::exception& error) {
        // Any other standard exception becomes a CodedError with the generic number and the
        // exception's message.
        throw CodedError(DbError::GenericNumber, QString::fromUtf8(error.what()));
    }
}

QString TidewellConnections::errorText(const CodedError& error) {
    // An error numbered 3 with the text "Timeout" shows as "3 - Timeout".
    return QString::number(error.number()) + u" - "_s + error.text();
}
