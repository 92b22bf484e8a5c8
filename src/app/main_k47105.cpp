#include "app/ProgramStartup.h"
#include "core/ProcessObjects.h"
#include "core/ProductInfo.h"
#include "logging/LogWriter.h"
#include "logging/MessageBoxHandler.h"
#include "service/ServiceRunner.h"
#include "service/StopSignalNotifier.h"
#include "ui/DisplayProbe.h"
#include "ui/GuiWindows.h"
#include "ui/InteractiveLook.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr const char* Usage =
    "usage: k47105 NTSERVICE     the service mode (the whole command line, any case)\n"
    "       k47105 --help | --version\n"
    "Any other command line starts the interactive mode: the main window (needs a display).\n"
    "The home (configuration k47105.xml, log/) is K47105_HOME, else the folder of the program, or\n"
    "/var/lib/k47105 for a program installed below /usr.\n";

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

// Start-up shared by both modes; false when the home is refused or the configuration could not be
// read (its message box has been shown, or logged in service mode); stderr says why.
bool StartUp(const QString& commandLine, bool serviceMode) {
    StartupSettings settings;
    settings.commandLine = commandLine;
    settings.serviceMode = serviceMode;
    settings.appFolder = DefaultApplicationFolder();
    settings.exeName = u"k47105"_s;
    if (const QString refusal = HomeRefusal(settings.appFolder); !refusal.isEmpty()) {
        std::fprintf(stderr, "k47105: %s\n", qPrintable(refusal));
        return false;
    }
    if (RunStartup(settings) == StartupOutcome::Ready)
        return true;
    // The service's stderr goes to systemd's journal.
    std::fprintf(stderr, "Unable to read configuration at %s\n%s\n", qPrintable(gApp.ConfigFilePath()),
                 qPrintable(ConfigurationProblem(gApp.ConfigFilePath())));
    return false;
}

// The main window until it is closed. The windows are installed before start-up, so that a
// configuration that cannot be read is told in a message box.
int StartInteractiveMode(int argc, char** argv, const QString& commandLine) {
    const QString displayProblem = DisplayProbe::Problem();
    if (!displayProblem.isEmpty()) {
        std::fprintf(stderr,
                     "k47105: the interactive mode needs a display, and %s; use k47105cli on a server "
                     "without one.\n",
                     qPrintable(displayProblem));
        return 3;
    }
    QApplication app(argc, argv);
    InteractiveLook::Apply();
    GuiWindows windows;
    InstallWindows(&windows);
    if (!StartUp(commandLine, false))
        return 1;
    MainWindow window(windows);
    QObject::connect(&window, &MainWindow::closed, &app, &QCoreApplication::quit);
    window.Load();
    window.show();
    const int exitCode = app.exec();
    InstallWindows(nullptr);
    return exitCode;
}

QString CommandLineOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments.join(u' ');
}

} // namespace

int main(int argc, char** argv) {
    const QString commandLine = CommandLineOf(argc, argv);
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
    if (!IsServiceCommandLine(commandLine))
        return StartInteractiveMode(argc, argv, commandLine);

    // The service has no window: no widgets, no display.
    QCoreApplication app(argc, argv);
    if (!StartUp(commandLine, true))
        return 1;
    return StartServiceMode(app);
}
