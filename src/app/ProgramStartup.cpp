/*
 * Works out the program's home folder, refuses homes it must not write in, and runs the start-up
 * that both programs share. StartProgram builds the StartupSettings, checks the home with
 * HomeRefusal and only then calls RunStartup, because RunStartup creates the folder and writes the
 * log. RunStartup runs in a fixed order: global objects, home folder, logger, message box,
 * configuration keys, reading the file, then the log settings taken from it. When the file cannot
 * be read, ConfigurationProblem turns the folder and file permissions into the reason printed on
 * stderr.
 */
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
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The home of the service the package installs.
const QString ServiceHome = u"/var/lib/k47105"_s;

// The folder or any below it of /usr, symbolic links followed.
bool isBelowUsr(const QString& folder) {
    const QFileInfo info(folder);
    // canonicalFilePath follows symbolic links but returns empty for a path that does not exist,
    // so a missing folder is only cleaned: "/usr/../home/x" becomes "/home/x".
    const QString real = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
    // The trailing slash keeps "/usrdata" from counting as below /usr.
    return real == u"/usr"_s || real.startsWith(u"/usr/"_s);
}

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
    // This is always the negation of TASK_VISIBLE.
    gLogger->WriteLog(u"TASK_UNATTENTED_APP="_s + trueFalse(settings.serviceMode || settings.unattended), 2);
    // Linux has no module instance handle; the process id identifies the running instance.
    gLogger->WriteLog(u"HINSTANCE="_s + QString::number(getpid()), 2);
}

} // namespace

bool StartProgram(const QString& commandLine, bool serviceMode) {
    StartupSettings settings;
    settings.commandLine = commandLine;
    settings.serviceMode = serviceMode;
    settings.appFolder = DefaultApplicationFolder();
    settings.exeName = u"k47105"_s;
    // The refusal comes before RunStartup, so a refused home gets no folder, log or configuration.
    if (const QString refusal = HomeRefusal(settings.appFolder); !refusal.isEmpty()) {
        std::fprintf(stderr, "k47105: %s\n", qPrintable(refusal));
        return false;
    }
    if (RunStartup(settings) == StartupOutcome::Ready)
        return true;
    // gApp.ConfigFilePath is usable here because RunStartup has already set gApp.Path.
    std::fprintf(stderr, "Unable to read configuration at %s\n%s\n", qPrintable(gApp.ConfigFilePath()),
                 qPrintable(ConfigurationProblem(gApp.ConfigFilePath())));
    return false;
}

QString CommandLineOf(int argc, char** argv) {
    QStringList arguments;
    // Starts at 1 to skip the program name: {"k47105", "ntservice"} gives "ntservice".
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments.join(u' ');
}

bool IsServiceCommandLine(const QString& commandLine) {
    // "NTService" matches, but " NTSERVICE" or "NTSERVICE x" start the interactive mode.
    return commandLine.toUpper() == u"NTSERVICE"_s;
}

QString DefaultApplicationFolder() {
    // A variable that is unset or set to empty falls back to the program's folder.
    const QString home = qEnvironmentVariable("K47105_HOME");
    if (!home.isEmpty())
        return QDir(home).absolutePath();
    return DefaultHomeOfProgramIn(QCoreApplication::applicationDirPath());
}

QString DefaultHomeOfProgramIn(const QString& programFolder) {
    return isBelowUsr(programFolder) ? ServiceHome : programFolder;
}

QString HomeRefusal(const QString& home) {
    if (!isBelowUsr(home))
        return {};
    return u"The home "_s + home +
           u" lies below /usr, whose folders belong to the installed packages. Choose another with --home "
           u"DIR (k47105cli) or K47105_HOME=DIR; the service's home is "_s +
           ServiceHome + u'.';
}

QString RootInOthersHomeRefusal(const QString& home) {
    struct stat folder {};
    // Empty when the process is not effectively root, when the home cannot be stat'ed (it does not
    // exist yet), or when root owns it.
    if (geteuid() != 0 || ::stat(QFile::encodeName(home).constData(), &folder) != 0 || folder.st_uid == 0)
        return {};
    // getpwuid returns null for a uid with no passwd entry, and the bare uid is shown instead.
    const passwd* owner = getpwuid(folder.st_uid);
    const QString user =
        owner != nullptr ? QString::fromLocal8Bit(owner->pw_name) : QString::number(folder.st_uid);
    return u"Running as root in "_s + home + u", the home of "_s + user +
           u": files root makes there (the log, the run lock, the configuration) cannot be used by "_s +
           user + u" and stop the service. Run as "_s + user + u" (runuser -u "_s + user +
           u" -- k47105cli ...), or add --as-root if root must."_s;
}

QString ConfigurationProblem(const QString& path) {
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    QString reason;
    // The checks run in this order, so a missing folder or missing permissions are reported before
    // the file is blamed as invalid.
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
    // Every reason gets the same advice appended.
    return reason + u" Choose a home you can write with --home DIR (k47105cli) or K47105_HOME=DIR."_s;
}

StartupOutcome RunStartup(const StartupSettings& settings) {
    // Runs before any of the global objects is used below.
    CreateProcessObjects();
    gApp.Path = settings.appFolder;
    gApp.EXEName = settings.exeName;
    // Creates the home and any missing parents; the result is not checked, and a folder that
    // cannot be made shows up later as an unreadable configuration.
    QDir().mkpath(gApp.Path);

    // The logger is fully set up before writeIdentificationBlock writes the first lines.
    gLogger->LogPath(gApp.LogFolder());
    gLogger->Enabled(true);
    gLogger->BufferLength(1);
    gLogger->HandleFilePath(gApp.HandleFilePath());
    gLogger->Postfix(settings.serviceMode ? u"_ntservice"_s : u"_interactive"_s);
    gLogger->LogHandleAssertion(settings.serviceMode);
    gLogger->EchoLevelZeroToStderr(settings.serviceMode);

    gNetInfo->GetNetInfo();
    writeIdentificationBlock();

    // Connected before the configuration is read, so a failed read can show or log its message
    // box.
    gMsgBox->LogHandler(gLogger.get());
    gMsgBox->SilentOperation(settings.serviceMode || settings.unattended);

    gConfig->LogHandler(gLogger.get());
    gConfig->path(gApp.ConfigFilePath());

    // The keys are defined before ReadConfig reads the file.
    DefineCommonKeys(*gConfig, QDateTime::currentDateTime(), ProductInfo::ApplicationTitle);
    DefineAInfoKeys(*gConfig);
    DefineCommonTargetKeys();
    DefineSourceKeys(*gConfig);

    // A failed read returns before the log settings are applied, so the logger keeps the settings
    // made above.
    if (!gConfig->ReadConfig()) {
        gMsgBox->Show(u"Unable to read configuration at "_s + gConfig->path(),
                      MessageBoxHandler::vbExclamation,
                      u"Unable to start "_s + ProductInfo::ApplicationTitle);
        return StartupOutcome::ConfigurationUnreadable;
    }

    // The value is narrowed to qint16 and written back, so the configuration and the logger hold
    // the same number.
    const auto verbosity = static_cast<qint16>(gConfig->Integer(u"OPTIONS\\LOG_VERBOSITY"_s));
    gConfig->item(u"OPTIONS\\LOG_VERBOSITY"_s, QString::number(verbosity));
    gLogger->Verbosity(verbosity);
    gLogger->AssertVerbosity();

    const auto retention = static_cast<qint16>(gConfig->Integer(u"OPTIONS\\KEEP_LOGS_FOR"_s));
    gConfig->item(u"OPTIONS\\KEEP_LOGS_FOR"_s, QString::number(retention));
    // Retention is set before LSM_Run acts on it.
    gLogger->LSM_Init(retention);
    gLogger->LSM_Run();

    ApplyEncryptionSetting();

    // Written after the verbosity is applied, so these level-2 lines follow the configured
    // verbosity.
    writeProcessFacts(settings);
    SetHelpFile();
    gLogger->WriteLog(u"HELPFILE="_s + gHelpFile, 2);
    gConfig->dumpConfiguration();
    return StartupOutcome::Ready;
}
