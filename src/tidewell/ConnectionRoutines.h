#pragma once

#include <QString>
#include <memory>
#include <optional>

class DbConnection;

// Opens a configured connection: directly without windows (service mode), else with the connect window
// (modal, or shown while connecting). Never raises; on failure errorText = number + " - " + description.
bool OpenConnection(DbConnection& connection, QString& errorText, bool modal);
// Opens the connection without any window or report.
bool OpenConnectionDirect(DbConnection& connection, QString& errorText);
// The path of a Tidewell location from the top of its tree, e.g. Plant\Laboratory\Influent.
QString GetLocationPath(const QString& locationId, DbConnection& connection);
// A schema-owner connection opened without a modal window; null after the message box that says why.
// connectWindow false: opened directly, as in service mode.
std::unique_ptr<DbConnection> OpenSchemaOwnerConnection(bool connectWindow = true);
// The Test menu's connection test: opens and closes a schema-owner connection, showing what failed.
bool TestTidewellConnection();
// What a new installation lacks before it can reach Tidewell: the hint when the data source is
// still the placeholder of a fresh configuration.
std::optional<QString> TidewellNotConfigured();
