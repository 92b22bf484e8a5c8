/*
 * Holds the process-wide objects and the shared helpers the rest of the program reaches through
 * them: logging, message boxes, the configuration, the windows hook, help pages and database
 * connections. CreateProcessObjects builds the logger, message box handler and configuration
 * afresh, and the handler takes its prompt from whatever gWindows holds at that moment, so
 * InstallWindows either runs first or repoints the existing handler itself. Activity reports and
 * connection opening branch on gServiceMode and gWindows: in service mode or without windows, text
 * goes only to the log and connections open directly. Every helper that reads gConfig or gLogger
 * needs CreateProcessObjects to have run.
 */
#include "common/CommonGlobals.h"

#include "common/CoreWindows.h"
#include "common/ProductInfo.h"
#include "config/ConfigKeyDefinitions.h"
#include "config/ZumConfiguration.h"
#include "import/CommonAINFOnavigator.h"
#include "logging/ZumLoggerTXT.h"
#include "logging/ZummsgBoxHandler.h"
#include "target/DbConnection.h"
#include "target/DbRecordset.h"
#include "target/TidewellConnections.h"
#include "util/NetInfo.h"
#include "util/ZumError.h"
#include "util/ZumNumber.h"

#include <limits>

using namespace Qt::StringLiterals;

std::unique_ptr<NetInfo> gNetInfo;
std::unique_ptr<ZumLoggerTXT> gLogger;
std::unique_ptr<ZummsgBoxHandler> gMsgBox;
std::unique_ptr<ZumConfiguration> gConfig;
std::unique_ptr<CommonAINFOnavigator> gAInfoNavigator;

ProgramLocation gApp;
bool gServiceMode = false;
QString gHelpFile;
CoreWindows* gWindows = nullptr;

namespace {
// Deeper than any real location tree; a cycle in the parent links ends here.
constexpr int MaxLocationDepth = 256;

// The Tidewell connections from the configuration; nullopt after the log line and message box that
// say why the settings cannot be used.
std::optional<TidewellConnections> configuredTidewellConnections() {
    // The refusal stays empty when usableFrom gives no reason; then nothing is logged and only the
    // message box reports the failure.
    QString refusal;
    std::optional<TidewellConnections> connections = TidewellConnections::usableFrom(*gConfig, &refusal);
    if (!connections) {
        if (!refusal.isEmpty())
            gLogger->WriteLog(refusal, 0);
        gMsgBox->ZumMsgBox(TidewellConnections::UnusableSettingsText, ZummsgBoxHandler::vbExclamation);
        return std::nullopt;
    }
    return connections;
}

} // namespace

// Also repoints an existing message box handler, so boxes shown after this call go through the new
// windows; before CreateProcessObjects only gWindows is set, and the handler picks it up when it
// is made.
void InstallWindows(CoreWindows* windows) {
    gWindows = windows;
    if (gMsgBox)
        gMsgBox->setPrompt(windows);
}

void CreateProcessObjects() {
    // The configuration holds a pointer to the logger: release in reverse order.
    ReleaseProcessObjects();
    gNetInfo = std::make_unique<NetInfo>();
    gLogger = std::make_unique<ZumLoggerTXT>();
    gMsgBox = std::make_unique<ZummsgBoxHandler>();
    gMsgBox->setPrompt(gWindows);
    gConfig = std::make_unique<ZumConfiguration>();
    // Each creation restarts in interactive mode with no help folder; callers that need service
    // mode or help set them again after this call.
    gServiceMode = false;
    gHelpFile.clear();
}

void ReleaseProcessObjects() {
    gAInfoNavigator.reset();
    gConfig.reset();
    gMsgBox.reset();
    gLogger.reset();
    gNetInfo.reset();
}

void ReportActivity(const QString& text, qint16 level) {
    // The list shows only text whose level is at most the logger's verbosity. With verbosity 0, a
    // level-0 line reaches both list and log, while a level-1 line goes to the log call below
    // only.
    if (!gServiceMode && gWindows && gLogger && gLogger->Verbosity() >= level) {
        gWindows->Activity().Add(text);
    }
    if (gLogger)
        gLogger->WriteLog(text, level);
}

void ClearActivityList() {
    if (gWindows)
        gWindows->Activity().Clear();
}

bool SaveConfiguration(bool passwordConfirmed) {
    if (!gConfig->ChangeWasMade())
        return true;
    // The encryption switch is compared after upper-casing, so "yes" also turns it on, while the
    // password switch below must be exactly "YES". The encryption setting is applied before the
    // password is asked for.
    gConfig->EncryptData(gConfig->item(u"OPTIONS\\ENCRYPT_PROTECT_CONFIG"_s).toUpper() == u"YES"_s);
    if (!passwordConfirmed && gConfig->item(u"OPTIONS\\PASSWORD_PROTECT_CONFIG"_s) == u"YES"_s) {
        // Without windows no one can be asked, so a password-protected configuration is not saved
        // and the call returns false.
        if (!gWindows || !gWindows->AskConfigurationPassword())
            return false;
    }
    if (!gConfig->SaveConfig())
        return false;
    ReportActivity(u"Configuration saved to "_s + gConfig->path(), 0);
    return true;
}

bool IsConfigurationPassword(const QString& text) {
    return text == gConfig->item(u"OPTIONS\\PASSWORD_PROTECT_CONFIG_PASSWORD"_s);
}

QString AuditUserName(const QString& writeAsUser) {
    if (!writeAsUser.isEmpty())
        return writeAsUser;
    return u"VIA_"_s + ProductInfo::ProductId;
}

double RoundDecimal(double value, qint16 decimals) {
    return ZumNumber::RoundDecimal(value, decimals);
}

void ShowHelpTopic(const QString& topic) {
    // Needs SetHelpFile first. With gHelpFile "/opt/app/help" and topic "Options", the page shown
    // is "/opt/app/help/Options.html".
    if (gWindows && !gHelpFile.isEmpty())
        gWindows->ShowHelpPage(gHelpFile + u"/"_s + topic + u".html"_s);
}

void SetHelpFile() {
    // Help is a folder of HTML pages, one per topic.
    const QString folder = gApp.Path.trimmed();
    // Avoids a doubled slash: "/opt/app/" and "/opt/app" both give "/opt/app/help".
    gHelpFile = folder.endsWith(u'/') ? folder + u"help"_s : folder + u"/help"_s;
}

bool IgnoreCaseDuringMatch() {
    // Any exception from reading the key counts as the switch being off; only the exact text
    // "TRUE" turns it on.
    try {
        return gConfig->item(u"TARGET\\IGNORECASEDURINGMATCH\\ENABLED"_s) == u"TRUE"_s;
    } catch (...) {
        return false;
    }
}

void DefineCommonTargetKeys() {
    DefineUnitConvertKeys(*gConfig);
    DefineCommentAndMatchKeys(*gConfig);
}

bool OpenConnectionDirect(DbConnection& connection, QString& errorText) {
    try {
        TidewellConnections::open(connection);
        return true;
    } catch (const ZumError& error) {
        errorText = TidewellConnections::errorText(error);
    }
    return false;
}

bool OpenConnection(DbConnection& connection, QString& errorText, bool modal) {
    // In service mode or without windows there is no window and no activity report, only the
    // direct open.
    if (gServiceMode || !gWindows)
        return OpenConnectionDirect(connection, errorText);
    if (modal)
        return gWindows->ConnectModal(connection, errorText);
    ReportActivity(u"Connecting to Tidewell server '"_s + connection.DataSource() + u"' ..."_s, 0);
    // The connect window is shown only while the direct open runs, and it is hidden again whatever
    // the outcome.
    gWindows->ShowConnectWindow(true);
    const bool opened = OpenConnectionDirect(connection, errorText);
    gWindows->ShowConnectWindow(false);
    ReportActivity(
        opened ? u"Connection to Tidewell was established."_s : u"Failed to Connect to Tidewell."_s, 0);
    return opened;
}

QString GetLocationPath(const QString& locationId, DbConnection& connection) {
    // "0", "-1" and empty mean no location and give an empty path without a query.
    if (locationId == u"0"_s || locationId.isEmpty() || locationId == u"-1"_s)
        return {};
    try {
        QString path;
        QVariant id = locationId.trimmed();
        // Walks up one row per step, putting each name and a backslash in front. For example,
        // LOCID 7 "Influent", whose parent is a row "Laboratory" with a null parent, gives
        // "Laboratory\Influent\" before the trailing backslash is cut. If the first id has no row,
        // the path stays empty.
        for (int depth = 0;; ++depth) {
            if (depth == MaxLocationDepth)
                throw ZumError(DbError::GenericNumber, u"The parent links of location "_s +
                                                           locationId.trimmed() + u" form a cycle."_s);
            DbRecordset row = DbRecordset::Open(
                connection, u"Select LOCATION,LOCID,PARENTID FROM LOCATION WHERE LOCID=?"_s, {id});
            if (row.EOF_())
                break;
            path = row.Field(u"LOCATION"_s).toString() + u"\\"_s + path;
            const QVariant parent = row.Field(u"PARENTID"_s);
            if (parent.isNull())
                break;
            id = parent;
        }
        path.chop(1);
        return path;
    } catch (const ZumError& error) {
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
    std::unique_ptr<DbConnection> connection = connections->schemaOwner();
    QString errorText;
    // With connectWindow true, the non-modal path is used, so in service mode or without windows
    // the connection still opens directly.
    const bool opened = connectWindow ? OpenConnection(*connection, errorText, false)
                                      : OpenConnectionDirect(*connection, errorText);
    if (!opened) {
        gMsgBox->ZumMsgBox(u"Error :\r\n"_s + errorText, ZummsgBoxHandler::vbExclamation,
                           u"Failed to connect to Tidewell"_s);
        return nullptr;
    }
    return connection;
}

bool TestTidewellConnection() {
    std::unique_ptr<DbConnection> connection = OpenSchemaOwnerConnection();
    if (!connection)
        return false;
    connection->Close();
    return true;
}
