#include "app/ProgramStartup.h"
#include "core/ProcessObjects.h"
#include "core/ProductInfo.h"
#include "logging/LogWriter.h"
#include "logging/MessageBoxHandler.h"
#include "service/ServiceRunner.h"
#include "service/StopSignalNotifier.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr const char* Usage =
    "usage: k47105 NTSERVICE     the service mode (the whole command line, any case)\n"
    "       k47105 --help | --version\n"
    "Any other command line starts the interactive mode (not built yet: use k47105cli).\n"
    "The home (configuration k47105.xml, log/) is K47105_HOME, else the folder of the program.\n";

// No window: the runner lives in the event loop until SIGTERM or SIGINT asks the process to end.
int StartServiceMode(QCoreApplication& app) {
    StopSignalNotifier stopSignals;
    ServiceRunner runner;
    runner.Caption(ProductInfo::ProductName);
    QObject::connect(&stopSignals, &StopSignalNotifier::Received, &runner, [&runner](int signal) {
        runner.RequestStop(u"Received "_s + StopSignalNotifier::SignalName(signal) +
                           u": the service stops."_s);
    });
    // Queued: a stop during the first tick, before the loop runs, still ends the loop once it starts.
    QObject::connect(
        &runner, &ServiceRunner::Stopped, &app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    // Started by hand at a terminal: say where the service's lines go, since it prints nothing else.
    const bool atTerminal = isatty(STDERR_FILENO) != 0;
    if (atTerminal)
        std::fprintf(stderr, "k47105 runs in service mode and logs to %s (Ctrl+C stops it).\n",
                     qPrintable(gLogger->CurrentFile()));
    runner.RunNTService();
    if (atTerminal && !runner.StopRequested())
        std::fprintf(stderr, "Next wake-up at %s.\n",
                     qPrintable(runner.NextWakeUp().format(OleDate::UsSlashed)));
    return app.exec();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString commandLine = app.arguments().mid(1).join(u' ');
    // Help and the version never touch a home.
    if (commandLine == u"--help"_s || commandLine == u"-h"_s) {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (commandLine == u"--version"_s) {
        std::printf("k47105 %s (Build %s)\n", qPrintable(ProductInfo::VersionText()),
                    qPrintable(ProductInfo::BuildNumber));
        return 0;
    }

    StartupSettings settings;
    settings.commandLine = commandLine;
    settings.serviceMode = IsServiceCommandLine(commandLine);
    settings.appFolder = DefaultApplicationFolder();
    settings.exeName = u"k47105"_s;

    if (RunStartup(settings) == StartupOutcome::ConfigurationUnreadable) {
        if (!settings.serviceMode)
            std::fprintf(stderr, "Unable to read configuration at %s\n%s\n",
                         qPrintable(gApp.ConfigFilePath()),
                         qPrintable(ConfigurationProblem(gApp.ConfigFilePath())));
        return 1;
    }
    if (settings.serviceMode)
        return StartServiceMode(app);
    std::fprintf(stderr, "k47105: interactive mode is not built yet\n");
    return 3;
}
