#include "app/CliConfigCommand.h"
#include "app/CliDemoCommand.h"
#include "app/CliImportCommand.h"
#include "app/CliWindows.h"
#include "app/ProgramStartup.h"
#include "common/CommonGlobals.h"
#include "logging/ZumLoggerTXT.h"
#include "logging/ZummsgBoxHandler.h"
#include "service/ScheduledImport.h"
#include "util/ZumError.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr const char* Usage =
    "usage: k47105cli [--home DIR] COMMAND\n"
    "commands:\n"
    "  config show             every key and value (passwords masked)\n"
    "  config get KEY          one value\n"
    "  config set KEY VALUE    change a defined key and save the configuration\n"
    "  test-connection         open and close a connection to the Tidewell schema owner\n"
    "  import --from \"MM-dd-yyyy HH:mm:ss\" --to \"MM-dd-yyyy HH:mm:ss\" [--test]\n"
    "         [--variables FACILITY~VARID,...]\n"
    "                          import the range from the LIMS into Tidewell (exit 0 successful,\n"
    "                          1 terminated with errors, 2 not started)\n"
    "  service-run             what one due wake-up of the service does (service date range,\n"
    "                          last-run dates stored)\n"
    "  demo                    (re)create a demo installation (SQLite Tidewell and LIMS) in the home\n";

// One due wake-up of the service, run once; its lines go to the log (service mode has no list).
int RunServiceRunCommand() {
    const ScheduledImportOutcome outcome = RunScheduledImport();
    const char* text = "";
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
    }
    std::printf("%s See the log: %s\n", text, qPrintable(gLogger->CurrentFile()));
    return code;
}

int reportUnhandled(const QString& text, int exitCode) {
    gLogger->WriteLog(text, 0);
    std::fputs(qPrintable(text + u'\n'), stderr);
    return exitCode;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);

    QString home = DefaultApplicationFolder();
    if (arguments.size() >= 2 && arguments.first() == u"--home"_s) {
        home = QDir(arguments[1]).absolutePath();
        arguments = arguments.mid(2);
    }
    if (arguments.isEmpty() || arguments.first() == u"--help"_s || arguments.first() == u"-h"_s) {
        std::fputs(Usage, arguments.isEmpty() ? stderr : stdout);
        return arguments.isEmpty() ? 2 : 0;
    }

    const QString command = arguments.first();
    StartupSettings settings;
    settings.commandLine = ConfigCommandLineForLog(arguments);
    settings.serviceMode = false;
    settings.unattended = true;
    settings.appFolder = home;
    settings.exeName = u"k47105"_s;

    CliWindows windows;
    if (RunStartup(settings) == StartupOutcome::ConfigurationUnreadable) {
        std::fprintf(stderr, "Unable to read configuration at %s\n", qPrintable(gApp.ConfigFilePath()));
        return 1;
    }
    gWindows = &windows;
    gMsgBox->setSilentEcho([](const QString& line) { std::fputs(qPrintable(line + u'\n'), stderr); });

    // A failure no command handled (a setting that cannot be read, say) is reported, not aborted on.
    try {
        if (command == u"config"_s)
            return RunConfigCommand(arguments.mid(1));
        if (command == u"test-connection"_s && arguments.size() == 1)
            return TestTidewellConnection() ? 0 : 1;
        if (command == u"demo"_s)
            return RunDemoCommand(arguments.mid(1));
        if (command == u"import"_s)
            return RunImportCommand(arguments.mid(1), windows);
        if (command == u"service-run"_s && arguments.size() == 1)
            return RunServiceRunCommand();
    } catch (const ZumError& error) {
        return reportUnhandled(error.text(), 2);
    } catch (const std::exception& error) {
        return reportUnhandled(QString::fromLocal8Bit(error.what()), 1);
    }

    std::fputs(Usage, stderr);
    return 2;
}
