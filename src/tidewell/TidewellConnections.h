#pragma once

#include "tidewell/ConnectionManager.h"

#include <QString>
#include <memory>
#include <optional>

class DbConnection;
class Configuration;
class CodedError;

// The Tidewell connections of this installation, built once from the TIDEWELL\ connection keys:
// the schema owner's and one per facility. Failures come back as CodedError; the operation that
// asked decides what to show.
class TidewellConnections {
public:
    // Reads the settings; a non-numeric type or time-out raises CodedError.
    explicit TidewellConnections(const Configuration& config);

    // The connections when the settings are usable, else nullopt; a non-numeric setting's
    // refusal text goes to refusal.
    static std::optional<TidewellConnections> usableFrom(const Configuration& config,
                                                         QString* refusal = nullptr);

    // False when the settings name no known database type, or no provider or data source.
    bool usable() const { return mUsable; }
    qint16 databaseType() const { return mDatabaseType; }

    // Open connections. Raise CodedError: UnusableSettingsText when the settings are unusable,
    // else the driver's first error with its whole list.
    std::unique_ptr<DbConnection> openSchemaOwner() const;
    std::unique_ptr<DbConnection> openFacility(const QString& facilityKey) const;
    // The schema owner's connection configured but closed, for a caller that opens it itself.
    std::unique_ptr<DbConnection> schemaOwner() const;

    // Opens a configured connection; raises CodedError carrying the connection's error list.
    static void open(DbConnection& connection);
    // "number - description" of a failure, as the connection reports show it.
    static QString errorText(const CodedError& error);

    static const QString UnusableSettingsText;

private:
    std::unique_ptr<DbConnection> opened(std::unique_ptr<DbConnection> connection) const;

    // Building a connection string keeps its template in the manager.
    mutable ConnectionManager mManager;
    qint16 mDatabaseType = 0;
    bool mUsable = false;
};
