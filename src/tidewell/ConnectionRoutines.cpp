/*
 * Opens Tidewell connections and reports the outcome to the log, the message box and the activity
 * line. OpenSchemaOwnerConnection reads the settings through configuredTidewellConnections, builds
 * the schema-owner connection and opens it through OpenConnection or OpenConnectionDirect.
 * OpenConnection picks its path from gWindows: with no windows it opens directly, when modal it
 * hands over to ConnectModal, and otherwise it shows the connect window around a direct open.
 * GetLocationPath walks LOCATION parent links upward with one query per level, and
 * TidewellNotConfigured checks for the placeholder data source.
 */
#include "tidewell/ConnectionRoutines.h"

#include "config/Configuration.h"
#include "core/CoreWindows.h"
#include "core/ProcessObjects.h"
#include "logging/LogWriter.h"
#include "logging/MessageBoxHandler.h"
#include "sql/DbConnection.h"
#include "sql/DbRecordset.h"
#include "tidewell/TidewellConnections.h"
#include "util/CodedError.h"

using namespace Qt::StringLiterals;

namespace {
// The data source a fresh configuration holds.
const QString PlaceholderDataSource = u"type_in_name_of_your_datasource"_s;

// Deeper than any real location tree; a cycle in the parent links ends here.
constexpr int MaxLocationDepth = 256;

// The Tidewell connections from the configuration; nullopt after the log line and message box that
// say why the settings cannot be used.
std::optional<TidewellConnections> configuredTidewellConnections() {
    QString refusal;
    std::optional<TidewellConnections> connections = TidewellConnections::usableFrom(*gConfig, &refusal);
    if (!connections) {
        // An empty refusal skips the log line, but the message box is still shown.
        if (!refusal.isEmpty())
            gLogger->WriteLog(refusal, 0);
        gMsgBox->Show(TidewellConnections::UnusableSettingsText, MessageBoxHandler::vbExclamation);
        return std::nullopt;
    }
    return connections;
}

} // namespace

bool OpenConnectionDirect(DbConnection& connection, QString& errorText) {
    // Only CodedError is turned into errorText and false; exceptions of other types are not caught
    // here.
    try {
        TidewellConnections::open(connection);
        return true;
    } catch (const CodedError& error) {
        errorText = TidewellConnections::errorText(error);
    }
    return false;
}

bool OpenConnection(DbConnection& connection, QString& errorText, bool modal) {
    // No windows object means service mode, so the open runs with no window and no activity
    // report.
    if (!gWindows)
        return OpenConnectionDirect(connection, errorText);
    if (modal)
        return gWindows->ConnectModal(connection, errorText);
    ReportActivity(u"Connecting to Tidewell server '"_s + connection.DataSource() + u"' ..."_s, 0);
    // The window is shown only while the direct open runs and is hidden again whether or not the
    // open succeeded.
    gWindows->ShowConnectWindow(true);
    const bool opened = OpenConnectionDirect(connection, errorText);
    gWindows->ShowConnectWindow(false);
    ReportActivity(
        opened ? u"Connection to Tidewell was established."_s : u"Failed to Connect to Tidewell."_s, 0);
    return opened;
}

QString GetLocationPath(const QString& locationId, DbConnection& connection) {
    // The ids "0", "-1" and empty mean no location, and they return an empty path without any
    // query.
    if (locationId == u"0"_s || locationId.isEmpty() || locationId == u"-1"_s)
        return {};
    try {
        QString path;
        QVariant id = locationId.trimmed();
        // Each pass reads one row and prepends its name followed by a backslash. For example,
        // Influent (parent 3), then Laboratory (parent 1), then Plant (parent null) give
        // "Plant\Laboratory\Influent\".
        for (int depth = 0;; ++depth) {
            // After 256 lookups the throw is caught below, so a cycle is logged and gives an empty
            // path.
            if (depth == MaxLocationDepth)
                throw CodedError(DbError::GenericNumber, u"The parent links of location "_s +
                                                             locationId.trimmed() + u" form a cycle."_s);
            DbRecordset row = DbRecordset::Open(
                connection, u"Select LOCATION,LOCID,PARENTID FROM LOCATION WHERE LOCID=?"_s, {id});
            // A missing row ends the walk with whatever was gathered so far. An unknown starting
            // id therefore gives an empty path.
            if (row.EOF_())
                break;
            path = row.Field(u"LOCATION"_s).toString() + u"\\"_s + path;
            const QVariant parent = row.Field(u"PARENTID"_s);
            if (parent.isNull())
                break;
            id = parent;
        }
        // Drops the backslash left by the first prepend. On an empty path this changes nothing.
        path.chop(1);
        return path;
    } catch (const CodedError& error) {
        gLogger->WriteLog(u"Error found in Util.GetLocationPath. Error: "_s +
                              QString::number(error.number()) + u"\r\n"_s + error.text(),
                          0);
        return {};
    }
}

std::unique_ptr<DbConnection> OpenSchemaOwnerConnection(bool connectWindow) {
    const std::optional<TidewellConnections> connections = configuredTidewellConnections();
    if (!connections)
        return nullptr;
    // The connection is built from the configuration but is not open yet.
    std::unique_ptr<DbConnection> connection = connections->schemaOwner();
    QString errorText;
    // connectWindow true takes the non-modal branch of OpenConnection, so with windows the connect
    // window is shown while the open runs.
    const bool opened = connectWindow ? OpenConnection(*connection, errorText, false)
                                      : OpenConnectionDirect(*connection, errorText);
    if (!opened) {
        gMsgBox->Show(u"Error :\r\n"_s + errorText, MessageBoxHandler::vbExclamation,
                      u"Failed to connect to Tidewell"_s);
        return nullptr;
    }
    return connection;
}

bool TestTidewellConnection() {
    std::unique_ptr<DbConnection> connection = OpenSchemaOwnerConnection();
    if (!connection)
        return false;
    // The connection is closed at once, because the test only proves that it can be opened.
    connection->Close();
    return true;
}

std::optional<QString> TidewellNotConfigured() {
    // The hint is returned only when the trimmed value equals the placeholder exactly. Any other
    // value, including an empty one, gives nullopt.
    if (gConfig->item(u"TIDEWELL\\TIDEWELL_CONNECTION_DATASOURCE"_s).trimmed() != PlaceholderDataSource)
        return std::nullopt;
    return u"Tidewell is not configured yet: TIDEWELL\\TIDEWELL_CONNECTION_DATASOURCE is still "_s +
           PlaceholderDataSource +
           u". Set TIDEWELL\\TIDEWELL_CONNECTION_DBTYPE, TIDEWELL\\TIDEWELL_CONNECTION_PROVIDER and "
           u"TIDEWELL\\TIDEWELL_CONNECTION_DATASOURCE with k47105cli config set (README, \"Connecting "
           u"to Tidewell\")."_s;
}
