#pragma once

#include "util/OleDate.h"

#include <QString>
#include <memory>

class LogWriter;
class MessageBoxHandler;
class Configuration;
class NetInfo;
class CoreWindows;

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
extern std::unique_ptr<LogWriter> gLogger;
extern std::unique_ptr<MessageBoxHandler> gMsgBox;
extern std::unique_ptr<Configuration> gConfig;

extern ProgramLocation gApp;
extern QString gHelpFile;
// The main window (or a stand-in without windows); null in service mode, so nothing is shown or
// asked there. Set with InstallWindows.
extern CoreWindows* gWindows;

// Makes windows (null: none) the one place the core asks a person, message boxes included.
void InstallWindows(CoreWindows* windows);
// Creates the process-wide objects afresh (start-up, and tests that need a clean process state).
void CreateProcessObjects();
void ReleaseProcessObjects();
// Back to a process that has not started: the objects released, no windows installed, no service
// mode, no help folder, no location.
void ResetProcessState();

void ReportActivity(const QString& text, qint16 level);
void ClearActivityList();
// The store encrypts its next save when OPTIONS\ENCRYPT_PROTECT_CONFIG is YES (any case).
void ApplyEncryptionSetting();
// passwordConfirmed: the caller has checked the configuration password already.
bool SaveConfiguration(bool passwordConfirmed = false);
// What the audit columns name: the run's write-as user (the collector's), else the interface.
QString AuditUserName(const QString& writeAsUser = {});
double RoundDecimal(double value, qint16 decimals);
void ShowHelpTopic(const QString& topic);
void SetHelpFile();
bool IgnoreCaseDuringMatch();
void DefineCommonTargetKeys();
// True when the text is the stored configuration password (exact, case-sensitive).
bool IsConfigurationPassword(const QString& text);
