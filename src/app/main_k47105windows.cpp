// The interactive mode: the main window until it is closed. k47105 starts this program for any
// command line but NTSERVICE, --help and --version, with its own command line and its home in
// K47105_HOME, so that the service and k47105cli run without QtWidgets installed.
#include "app/ProgramStartup.h"
#include "core/ProcessObjects.h"
#include "ui/DisplayProbe.h"
#include "ui/GuiWindows.h"
#include "ui/InteractiveLook.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <cstdio>

namespace {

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
    // Installed before start-up, so that a configuration that cannot be read is told in a message box.
    InstallWindows(&windows);
    if (!StartProgram(commandLine, false))
        return 1;
    MainWindow window(windows);
    QObject::connect(&window, &MainWindow::closed, &app, &QCoreApplication::quit);
    window.Load();
    window.show();
    const int exitCode = app.exec();
    InstallWindows(nullptr);
    return exitCode;
}

} // namespace

int main(int argc, char** argv) {
    return StartInteractiveMode(argc, argv, CommandLineOf(argc, argv));
}
