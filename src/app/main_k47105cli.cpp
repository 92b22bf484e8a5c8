/*
 * Entry of k47105cli: it handles help, version and refused command lines without touching a home,
 * and checks the import's options before start-up. RunStartedCommand then refuses unsuitable
 * homes, runs the shared start-up unattended, installs the terminal windows and message-box echo,
 * and dispatches to config, test-connection, demo, import or service-run. Exit codes are 0 for
 * success, 2 for refusals, nothing started and CodedError failures, and 1 for failures during a
 * run, other exceptions and an unreadable configuration.
 */
#include "app/CliCommandLine.h"
#include "app/CliConfigCommand.h"
#include "app/CliConnectionCheck.h"
#include "app/CliDemoCommand.h"
#include "app/CliImportCommand.h"
#include "app/CliWindows.h"
#include "app/ProgramStartup.h"
#include "core/ProcessObjects.h"
#include "core/ProductInfo.h"
#include "logging/LogWriter.h"
#include "logging/MessageBoxHandler.h"
#include "service/ScheduledImport.h"
#include "tidewell/ConnectionRoutines.h"
#include "util/CodedError.h"

#include <QCoreApplication>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// One due wake-up of the service, run once; its lines go to the log (service mode has no list).
int RunServiceRunCommand(CliWindows& windows) {
    const ScheduledImportOutcome outcome = RunScheduledImport(&windows);
    const char* text = "";
    // Failed, ConfigurationUnreadable and Faulted keep the default exit code 1.
    int code = 1;
    switch (outcome) {
    case ScheduledImportOutcome::Succeeded:
        text = "Import was successful.";
        code = 0;
        break;
    case ScheduledImportOutcome::Failed:
        text = "Import terminated with error(s).";
        break;
    case ScheduledImportOutcome::NotStarted:
        text = "The import did not start.";
        code = 2;
        break;
    case ScheduledImportOutcome::ConfigurationUnreadable:
        text = "The configuration could not be read again.";
        break;
    case ScheduledImportOutcome::Faulted:
        text = "The scheduled import failed.";
        break;
    case ScheduledImportOutcome::AnotherRunInProgress:
        text = "Another run is in progress: nothing was imported.";
        code = 2;
        break;
    case ScheduledImportOutcome::NotConfigured:
        // value_or prints an empty line when TidewellNotConfigured gives no reason.
        std::fprintf(stderr, "%s\n", qPrintable(TidewellNotConfigured().value_or(QString())));
        text = "The import did not start.";
        code = 2;
        break;
    }
    // Every outcome prints the log file path on stdout.
    std::printf("%s See the log: %s\n", text, qPrintable(gLogger->CurrentFile()));
    return code;
}

// The text goes both to the log at level 0 and to stderr.
int reportUnhandled(const QString& text, int exitCode) {
    gLogger->WriteLog(text, 0);
    std::fputs(qPrintable(text + u'\n'), stderr);
    return exitCode;
}

int RunStartedCommand(const CliCommandLine& commandLine, const std::optional<ImportArguments>& import) {
    const QStringList arguments = commandLine.commandArguments();
    const QString& command = commandLine.command();

    StartupSettings settings;
    settings.commandLine = ConfigCommandLineForLog(QStringList{command} + arguments);
    settings.serviceMode = false;
    settings.unattended = true;
    // --home wins over K47105_HOME and the program's folder.
    settings.appFolder = commandLine.home().isEmpty() ? DefaultApplicationFolder() : commandLine.home();
    settings.exeName = u"k47105"_s;
    // Refused before start-up writes anything into the home.
    QString refusal = HomeRefusal(settings.appFolder);
    // The root check runs only for a home below /usr passed and without --as-root.
    if (refusal.isEmpty() && !commandLine.asRoot())
        refusal = RootInOthersHomeRefusal(settings.appFolder);
    if (!refusal.isEmpty()) {
        std::fprintf(stderr, "k47105cli: %s\n", qPrintable(refusal));
        return 2;
    }

    CliWindows windows;
    if (RunStartup(settings) == StartupOutcome::ConfigurationUnreadable) {
        std::fprintf(stderr, "Unable to read configuration at %s\n%s\n", qPrintable(gApp.ConfigFilePath()),
                     qPrintable(ConfigurationProblem(gApp.ConfigFilePath())));
        return 1;
    }
    // Installed only after start-up succeeded.
    InstallWindows(&windows);
    gMsgBox->setSilentEcho([&windows](const QString& line) {
        windows.ImportProgress()->Hide(); // a message box line never ends up behind the progress line
        std::fputs(qPrintable(line + u'\n'), stderr);
    });

    // A failure no command handled (a setting that cannot be read, say) is reported, not aborted on.
    try {
        if (command == u"config"_s)
            return RunConfigCommand(arguments);
        if (command == u"test-connection"_s)
            return RunTestConnectionCommand();
        if (command == u"demo"_s)
            return RunDemoCommand(arguments);
        if (command == u"import"_s)
            return RunImportCommand(*import, windows);
        // The one command left is service-run.
        windows.ShowActivity(false);
        return RunServiceRunCommand(windows);
    } catch (const CodedError& error) {
        // CodedError exits with 2, any other std::exception with 1.
        return reportUnhandled(error.text(), 2);
    } catch (const std::exception& error) {
        return reportUnhandled(QString::fromLocal8Bit(error.what()), 1);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // mid(1) drops the program's own name.
    const CliCommandLine commandLine(app.arguments().mid(1));
    switch (commandLine.action()) {
    case CliCommandLine::Action::ShowHelp:
        std::fputs(CliCommandLine::Usage(), stdout);
        return 0;
    case CliCommandLine::Action::ShowVersion:
        std::printf("k47105cli %s (Build %s)\n", qPrintable(ProductInfo::VersionText()),
                    qPrintable(ProductInfo::BuildNumber));
        return 0;
    case CliCommandLine::Action::Refuse:
        if (!commandLine.problem().isEmpty())
            std::fprintf(stderr, "k47105cli: %s\n", qPrintable(commandLine.problem()));
        std::fputs(CliCommandLine::Usage(), stderr);
        return 2;
    case CliCommandLine::Action::Run:
        break;
    }
    // Mistakes in the import's options are told before anything is started.
    std::optional<ImportArguments> import;
    // import holds a value only for the import command; a parse failure exits with 2 before any
    // home is touched.
    if (commandLine.command() == u"import"_s &&
        !(import = ParseImportArguments(commandLine.commandArguments())))
        return 2;
    return RunStartedCommand(commandLine, import);
}
