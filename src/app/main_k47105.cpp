#include "app/ProgramStartup.h"
#include "core/ProcessObjects.h"
#include "core/ProductInfo.h"
#include "logging/LogWriter.h"
#include "service/ServiceRunner.h"
#include "service/StopSignalNotifier.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr const char* Usage =
    "usage: k47105 NTSERVICE     the service mode (the whole command line, any case)\n"
    "       k47105 --help | --version\n"
    "Any other command line starts the interactive mode: the main window (needs a display and the\n"
    "package k47105-gui).\n"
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

// The windows are a program of their own, from the package k47105-gui: beside this one in a build
// folder, in libexec/k47105 of an installation.
QString WindowsProgramPath() {
    const QDir folder(QCoreApplication::applicationDirPath());
    for (const QString& candidate :
         {folder.filePath(u"k47105-windows"_s), folder.filePath(QStringLiteral(K47105_WINDOWS_PROGRAM))}) {
        if (QFileInfo(candidate).isExecutable())
            return QDir::cleanPath(candidate);
    }
    return {};
}

// Replaces this process with the windows program, given the same command line and the home this
// program would use.
int StartInteractiveMode(int argc, char** argv) {
    const QCoreApplication app(argc, argv);
    const QString windowsProgram = WindowsProgramPath();
    if (windowsProgram.isEmpty()) {
        std::fputs(
            "k47105: the windows are not installed (package k47105-gui); use k47105cli without them.\n",
            stderr);
        return 3;
    }
    qputenv("K47105_HOME", QFile::encodeName(DefaultApplicationFolder()));
    execv(QFile::encodeName(windowsProgram).constData(), argv);
    std::fprintf(stderr, "k47105: cannot start %s: %s\n", qPrintable(windowsProgram), std::strerror(errno));
    return 3;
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
        return StartInteractiveMode(argc, argv);

    // The service has no window: no widgets, no display.
    QCoreApplication app(argc, argv);
    if (!StartProgram(commandLine, true))
        return 1;
    return StartServiceMode(app);
}
