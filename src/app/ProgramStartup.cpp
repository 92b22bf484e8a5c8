#include "app/ProgramStartup.h"

#include "config/ConfigKeyDefinitions.h"
#include "config/Configuration.h"
#include "core/ProcessObjects.h"
#include "core/ProductInfo.h"
#include "logging/LogWriter.h"
#include "logging/MessageBoxHandler.h"
#include "util/NetInfo.h"
#include "util/NumberText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

void writeIdentificationBlock() {
    gLogger->WriteLog(ProductInfo::Description, 0);
    gLogger->WriteLog(ProductInfo::ApplicationTitle + u" version "_s + ProductInfo::VersionText() +
                          u" (Build "_s + ProductInfo::BuildNumber + u")"_s,
                      0);
    gLogger->WriteLog(u"Build Numbers : "_s + ProductInfo::BuildNumber + u" (Application)  "_s +
                          QString::number(ProductInfo::TypeBuildNumber) + u" (Type) "_s +
                          QString::number(ProductInfo::PlatformBuildNumber) + u" (Platform)"_s,
                      0);
    gLogger->WriteLog(u"ID: "_s + ProductInfo::ProductName, 0);
    gLogger->WriteLog(u"Running on "_s + gNetInfo->AllTextDump(), 0);
}

QString trueFalse(bool value) {
    return value ? u"True"_s : u"False"_s;
}

void writeProcessFacts(const StartupSettings& settings) {
    gLogger->WriteLog(u"PATH="_s + gApp.Path, 2);
    gLogger->WriteLog(u"EXENAME="_s + gApp.EXEName, 2);
    gLogger->WriteLog(u"COMMAND="_s + settings.commandLine, 2);
    gLogger->WriteLog(u"THREAD_ID="_s + QString::number(gettid()), 2);
    // A window in the task list exists only in interactive mode with its main window.
    gLogger->WriteLog(u"TASK_VISIBLE="_s + trueFalse(!settings.serviceMode && !settings.unattended), 2);
    gLogger->WriteLog(u"TASK_UNATTENTED_APP="_s + trueFalse(settings.serviceMode || settings.unattended), 2);
    // Linux has no module instance handle; the process id identifies the running instance.
    gLogger->WriteLog(u"HINSTANCE="_s + QString::number(getpid()), 2);
}

} // namespace

QString CommandLineOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments.join(u' ');
}

bool IsServiceCommandLine(const QString& commandLine) {
    return commandLine.toUpper() == u"NTSERVICE"_s;
}

QString DefaultApplicationFolder() {
    const QString home = qEnvironmentVariable("K47105_HOME");
    if (!home.isEmpty())
        return QDir(home).absolutePath();
    return QCoreApplication::applicationDirPath();
}

QString ConfigurationProblem(const QString& path) {
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    QString reason;
    if (!folder.isDir())
        reason = u"The folder "_s + folder.filePath() + u" does not exist and cannot be created."_s;
    else if (!file.exists() && !folder.isWritable())
        reason = u"It does not exist and cannot be created: no permission to write in "_s +
                 folder.filePath() + u'.';
    else if (file.exists() && !file.isReadable())
        reason = u"No permission to read it."_s;
    else
        reason =
            u"The file is not a valid configuration; the log in "_s + folder.filePath() + u"/log says why."_s;
    return reason + u" Choose a home you can write with --home DIR (k47105cli) or K47105_HOME=DIR."_s;
}

StartupOutcome RunStartup(const StartupSettings& settings) {
    CreateProcessObjects();
    gApp.Path = settings.appFolder;
    gApp.EXEName = settings.exeName;
    QDir().mkpath(gApp.Path);

    gLogger->LogPath(gApp.LogFolder());
    gLogger->Enabled(true);
    gLogger->BufferLength(1);
    gLogger->HandleFilePath(gApp.HandleFilePath());
    gLogger->Postfix(settings.serviceMode ? u"_ntservice"_s : u"_interactive"_s);
    gLogger->LogHandleAssertion(settings.serviceMode);

    gNetInfo->GetNetInfo();
    writeIdentificationBlock();

    gMsgBox->LogHandler(gLogger.get());
    gMsgBox->SilentOperation(settings.serviceMode || settings.unattended);

    gConfig->LogHandler(gLogger.get());
    gConfig->path(gApp.ConfigFilePath());

    DefineCommonKeys(*gConfig, QDateTime::currentDateTime(), ProductInfo::ApplicationTitle);
    DefineAInfoKeys(*gConfig);
    DefineCommonTargetKeys();
    DefineSourceKeys(*gConfig);

    if (!gConfig->ReadConfig()) {
        gMsgBox->Show(u"Unable to read configuration at "_s + gConfig->path(),
                      MessageBoxHandler::vbExclamation,
                      u"Unable to start "_s + ProductInfo::ApplicationTitle);
        return StartupOutcome::ConfigurationUnreadable;
    }

    const auto verbosity = static_cast<qint16>(gConfig->Integer(u"OPTIONS\\LOG_VERBOSITY"_s));
    gConfig->item(u"OPTIONS\\LOG_VERBOSITY"_s, QString::number(verbosity));
    gLogger->Verbosity(verbosity);
    gLogger->AssertVerbosity();

    const auto retention = static_cast<qint16>(gConfig->Integer(u"OPTIONS\\KEEP_LOGS_FOR"_s));
    gConfig->item(u"OPTIONS\\KEEP_LOGS_FOR"_s, QString::number(retention));
    gLogger->LSM_Init(retention);
    gLogger->LSM_Run();

    gConfig->EncryptData(gConfig->item(u"OPTIONS\\ENCRYPT_PROTECT_CONFIG"_s).toUpper() == u"YES"_s);

    writeProcessFacts(settings);
    SetHelpFile();
    gLogger->WriteLog(u"HELPFILE="_s + gHelpFile, 2);
    gConfig->dumpConfiguration();
    return StartupOutcome::Ready;
}
