#pragma once

#include "util/ZumDate.h"

#include <QString>
#include <memory>

class ZumLoggerTXT;
class ZummsgBoxHandler;
class ZumConfiguration;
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
extern std::unique_ptr<ZumLoggerTXT> gLogger;
extern std::unique_ptr<ZummsgBoxHandler> gMsgBox;
extern std::unique_ptr<ZumConfiguration> gConfig;

extern ProgramLocation gApp;
extern bool gServiceMode;
extern bool gCommentWriterEnabled;
extern qint16 gTidewellDbType;
extern QString gWriteAsUser;
extern QString gHelpFile;
// The main window (or a stand-in without windows); null in service mode.
extern CoreWindows* gWindows;

// Creates the process-wide objects afresh (start-up, and tests that need a clean process state).
void CreateProcessObjects();
void ReleaseProcessObjects();

void ReportActivity(const QString& text, qint16 level);
void ClearActivityList();
bool SaveConfiguration();
QString AuditUserName();
QString SqlDateLiteral(const ZumDate& date);
double RoundDecimal(double value, qint16 decimals);
void ShowHelpTopic(const QString& topic);
void SetHelpFile();
bool IgnoreCaseDuringMatch();
void DefineCommonTargetKeys();
// True when the text is the stored configuration password (exact, case-sensitive).
bool IsConfigurationPassword(const QString& text);
