/*
 * Holds the process-wide objects and the free functions the core uses to reach them.
 * CreateProcessObjects builds the network info, logger, message box handler and configuration in
 * that order, and ReleaseProcessObjects destroys them in reverse. gWindows, set through
 * InstallWindows, is the only route to windows, and the message box handler gets the same pointer,
 * so its prompts follow the installed windows. Activity reports pass the logger's verbosity and
 * deferral before reaching the activity list and the log. The configuration helpers dereference
 * gConfig, so they need CreateProcessObjects to have run first.
 */
#include "core/ProcessObjects.h"

#include "config/ConfigKeyDefinitions.h"
#include "config/Configuration.h"
#include "core/CoreWindows.h"
#include "core/ProductInfo.h"
#include "logging/LogWriter.h"
#include "logging/MessageBoxHandler.h"
#include "util/CodedError.h"
#include "util/NetInfo.h"
#include "util/NumberText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

using namespace Qt::StringLiterals;

std::unique_ptr<NetInfo> gNetInfo;
std::unique_ptr<LogWriter> gLogger;
std::unique_ptr<MessageBoxHandler> gMsgBox;
std::unique_ptr<Configuration> gConfig;

ProgramLocation gApp;
QString gHelpFile;
CoreWindows* gWindows = nullptr;

// This may run before CreateProcessObjects; the handler created later takes gWindows from there.
void InstallWindows(CoreWindows* windows) {
    gWindows = windows;
    if (gMsgBox)
        gMsgBox->setPrompt(windows);
}

void CreateProcessObjects() {
    // The configuration holds a pointer to the logger: release in reverse order.
    ReleaseProcessObjects();
    gNetInfo = std::make_unique<NetInfo>();
    gLogger = std::make_unique<LogWriter>();
    gMsgBox = std::make_unique<MessageBoxHandler>();
    gMsgBox->setPrompt(gWindows);
    gConfig = std::make_unique<Configuration>();
    gHelpFile.clear();
}

void ReleaseProcessObjects() {
    gConfig.reset();
    gMsgBox.reset();
    gLogger.reset();
    gNetInfo.reset();
}

void ResetProcessState() {
    InstallWindows(nullptr);
    ReleaseProcessObjects();
    gApp = {};
    gHelpFile.clear();
}

// The level is clamped to 0..9 only for the early exit. Example: at verbosity 9, a level-12 line
// is clamped to 9 and passes the exit. It skips the activity list because 9 < 12, and still goes
// to WriteLog.
void ReportActivity(const QString& text, qint16 level) {
    // A line above the verbosity is neither shown nor logged: nothing to hold for a batch either.
    if (gLogger && gLogger->Verbosity() < std::clamp<qint16>(level, 0, 9))
        return;
    // When the logger holds the line back, the stored lambda later repeats this whole call, checks
    // included.
    if (gLogger && gLogger->Defer([text, level] { ReportActivity(text, level); }))
        return;
    // Without a logger nothing is shown or written, even with windows installed.
    if (gWindows && gLogger && gLogger->Verbosity() >= level) {
        gWindows->Activity().Add(text);
    }
    if (gLogger)
        gLogger->WriteLog(text, level);
}

void ClearActivityList() {
    if (gWindows)
        gWindows->Activity().Clear();
}

void ApplyEncryptionSetting() {
    gConfig->EncryptData(gConfig->item(u"OPTIONS\\ENCRYPT_PROTECT_CONFIG"_s).toUpper() == u"YES"_s);
}

// Returns true at once when nothing changed. Unlike the encryption option, the password option
// must be exactly YES, so yes does not prompt. Without windows, a protected configuration is saved
// only when passwordConfirmed is true.
bool SaveConfiguration(bool passwordConfirmed) {
    if (!gConfig->ChangeWasMade())
        return true;
    ApplyEncryptionSetting();
    if (!passwordConfirmed && gConfig->item(u"OPTIONS\\PASSWORD_PROTECT_CONFIG"_s) == u"YES"_s) {
        if (!gWindows || !gWindows->AskConfigurationPassword())
            return false;
    }
    if (!gConfig->SaveConfig())
        return false;
    // Only a successful save is reported, at level 0.
    ReportActivity(u"Configuration saved to "_s + gConfig->path(), 0);
    return true;
}

bool IsConfigurationPassword(const QString& text) {
    return text == gConfig->item(u"OPTIONS\\PASSWORD_PROTECT_CONFIG_PASSWORD"_s);
}

// An empty write-as user gives VIA_ followed by the product id.
QString AuditUserName(const QString& writeAsUser) {
    if (!writeAsUser.isEmpty())
        return writeAsUser;
    return u"VIA_"_s + ProductInfo::ProductId;
}

double RoundDecimal(double value, qint16 decimals) {
    return NumberText::RoundDecimal(value, decimals);
}

// Nothing opens before SetHelpFile has set the folder, or when no windows are installed. Topic x
// opens <folder>/x.html.
void ShowHelpTopic(const QString& topic) {
    if (gWindows && !gHelpFile.isEmpty())
        gWindows->ShowHelpPage(gHelpFile + u"/"_s + topic + u".html"_s);
}

void SetHelpFile() {
    // Help is a folder of HTML pages, one per topic: the home's own, else the installed one.
    const QString folder = gApp.Path.trimmed();
    gHelpFile = folder.endsWith(u'/') ? folder + u"help"_s : folder + u"/help"_s;
    const QString installed = QCoreApplication::applicationDirPath() + u"/../share/k47105/help"_s;
    // Example: a Path of /opt/app/ gives /opt/app/help. The installed folder replaces it only when
    // that folder is missing and the installed one exists.
    if (!QFileInfo(gHelpFile).isDir() && QFileInfo(installed).isDir())
        gHelpFile = QDir::cleanPath(installed);
}

// Any exception from reading the key counts as false, an undefined key included; only the exact
// text TRUE enables matching without case.
bool IgnoreCaseDuringMatch() {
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
