#include "common/CommonGlobals.h"

#include "common/CoreWindows.h"
#include "common/ProductInfo.h"
#include "config/ConfigKeyDefinitions.h"
#include "config/ZumConfiguration.h"
#include "logging/ZumLoggerTXT.h"
#include "logging/ZummsgBoxHandler.h"
#include "util/NetInfo.h"
#include "util/ZumNumber.h"

using namespace Qt::StringLiterals;

std::unique_ptr<NetInfo> gNetInfo;
std::unique_ptr<ZumLoggerTXT> gLogger;
std::unique_ptr<ZummsgBoxHandler> gMsgBox;
std::unique_ptr<ZumConfiguration> gConfig;

ProgramLocation gApp;
bool gServiceMode = false;
bool gCommentWriterEnabled = true;
qint16 gTidewellDbType = 0;
QString gWriteAsUser;
QString gHelpFile;
CoreWindows* gWindows = nullptr;

namespace {
constexpr int ActivityClearBefore = 32000;
constexpr int ActivityClearAfter = 20000;
} // namespace

void CreateProcessObjects() {
    // The configuration holds a pointer to the logger: release in reverse order.
    ReleaseProcessObjects();
    gNetInfo = std::make_unique<NetInfo>();
    gLogger = std::make_unique<ZumLoggerTXT>();
    gMsgBox = std::make_unique<ZummsgBoxHandler>();
    gConfig = std::make_unique<ZumConfiguration>();
    gServiceMode = false;
    gCommentWriterEnabled = true;
    gTidewellDbType = 0;
    gWriteAsUser.clear();
    gHelpFile.clear();
}

void ReleaseProcessObjects() {
    gConfig.reset();
    gMsgBox.reset();
    gLogger.reset();
    gNetInfo.reset();
}

void ReportActivity(const QString& text, qint16 level) {
    if (!gServiceMode && gWindows && gLogger && gLogger->Verbosity() >= level) {
        if (gWindows->ActivityCount() > ActivityClearBefore)
            ClearActivityList();
        gWindows->AppendActivity(text);
        if (gWindows->ActivityCount() > ActivityClearAfter)
            ClearActivityList();
    }
    if (gLogger)
        gLogger->WriteLog(text, level);
}

void ClearActivityList() {
    if (gWindows)
        gWindows->ClearActivityList();
}

bool SaveConfiguration() {
    if (!gConfig->ChangeWasMade())
        return true;
    gConfig->EncryptData(gConfig->item(u"OPTIONS\\ENCRYPT_PROTECT_CONFIG"_s).toUpper() == u"YES"_s);
    if (gConfig->item(u"OPTIONS\\PASSWORD_PROTECT_CONFIG"_s) == u"YES"_s) {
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

QString AuditUserName() {
    if (!gWriteAsUser.isEmpty())
        return gWriteAsUser;
    return u"VIA_"_s + ProductInfo::ProductId;
}

QString SqlDateLiteral(const ZumDate& date) {
    switch (gTidewellDbType) {
    case 1:
        return u"TO_DATE('"_s + date.format(ZumDate::Oracle12h) + u"','dd-Mon-yyyy HH:MI:SS AM')"_s;
    case 2:
        return u"'"_s + date.format(ZumDate::Sql) + u"'"_s;
    default:
        return {};
    }
}

double RoundDecimal(double value, qint16 decimals) {
    return ZumNumber::RoundDecimal(value, decimals);
}

void ShowHelpTopic(const QString& topic) {
    if (gWindows && !gHelpFile.isEmpty())
        gWindows->ShowHelpPage(gHelpFile + u"/"_s + topic + u".html"_s);
}

void SetHelpFile() {
    // Help is a folder of HTML pages, one per topic.
    const QString folder = gApp.Path.trimmed();
    gHelpFile = folder.endsWith(u'/') ? folder + u"help"_s : folder + u"/help"_s;
}

bool IgnoreCaseDuringMatch() {
    try {
        return gConfig->item(u"TARGET\\IGNORECASEDURINGMATCH\\ENABLED"_s) == u"TRUE"_s;
    } catch (...) {
        return false;
    }
}

void DefineCommonTargetKeys() {
    DefineUnitConvertKeys(*gConfig);
    gCommentWriterEnabled = true;
    DefineCommentAndMatchKeys(*gConfig);
}
