#pragma once

#include "util/ZumDate.h"

#include <QString>
#include <memory>

class ZumLoggerTXT;
class ZummsgBoxHandler;
class ZumConfiguration;
class NetInfo;
class CoreWindows;
class CommonAINFOnavigator;
class DbConnection;

// Where the program lives: the application folder and the executable's name without extension.
struct ProgramLocation {
    QString Path;
    QString EXEName;

    QString ConfigFilePath() const { return Path + QStringLiteral("/") + EXEName + QStringLiteral(".xml"); }
    QString LogFolder() const { return Path + QStringLiteral("/log"); }
    QString HandleFilePath() const {
        return Path + QStringLiteral("/") + EXEName + QStringLiteral(".log_handle");
    }
};

// Process-wide objects, created by start-up in this order and kept for the life of the process.
extern std::unique_ptr<NetInfo> gNetInfo;
extern std::unique_ptr<ZumLoggerTXT> gLogger;
extern std::unique_ptr<ZummsgBoxHandler> gMsgBox;
extern std::unique_ptr<ZumConfiguration> gConfig;
extern std::unique_ptr<CommonAINFOnavigator> gAInfoNavigator;

extern ProgramLocation gApp;
// The process runs as the service: set once at start-up, never per run. It keeps activity out of
// the list and the connect window away; what a run does depends on its ImportRequest instead.
extern bool gServiceMode;
extern QString gHelpFile;
// The main window (or a stand-in without windows); null in service mode. Set with InstallWindows.
extern CoreWindows* gWindows;

// Makes windows (null: none) the one place the core asks a person, message boxes included.
void InstallWindows(CoreWindows* windows);
// Creates the process-wide objects afresh (start-up, and tests that need a clean process state).
void CreateProcessObjects();
void ReleaseProcessObjects();

void ReportActivity(const QString& text, qint16 level);
void ClearActivityList();
// passwordConfirmed: the caller has checked the configuration password already.
bool SaveConfiguration(bool passwordConfirmed = false);
// What the audit columns name: the run's write-as user (the collector's), else the interface.
QString AuditUserName(const QString& writeAsUser = {});
double RoundDecimal(double value, qint16 decimals);
void ShowHelpTopic(const QString& topic);
void SetHelpFile();
bool IgnoreCaseDuringMatch();
void DefineCommonTargetKeys();
// Opens a configured connection: directly in service mode, else with the connect window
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
// True when the text is the stored configuration password (exact, case-sensitive).
bool IsConfigurationPassword(const QString& text);
