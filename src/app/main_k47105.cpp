#include "app/ProgramStartup.h"
#include "common/CommonGlobals.h"
#include "common/ProductInfo.h"
#include "logging/ZummsgBoxHandler.h"
#include "service/CommonNTSERVICE.h"
#include "service/StopSignalNotifier.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// No window: the runner lives in the event loop until SIGTERM or SIGINT asks the process to end.
int StartServiceMode(QCoreApplication& app) {
    StopSignalNotifier stopSignals;
    CommonNTSERVICE runner;
    runner.Caption(ProductInfo::ProductName);
    QObject::connect(&stopSignals, &StopSignalNotifier::Received, &runner, [&runner](int signal) {
        runner.RequestStop(u"Received "_s + StopSignalNotifier::SignalName(signal) +
                           u": the service stops."_s);
    });
    // Queued: a stop during the first tick, before the loop runs, still ends the loop once it starts.
    QObject::connect(
        &runner, &CommonNTSERVICE::Stopped, &app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    runner.RunNTService();
    return app.exec();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString commandLine = app.arguments().mid(1).join(u' ');

    StartupSettings settings;
    settings.commandLine = commandLine;
    settings.serviceMode = IsServiceCommandLine(commandLine);
    settings.appFolder = DefaultApplicationFolder();
    settings.exeName = u"k47105"_s;

    if (RunStartup(settings) == StartupOutcome::ConfigurationUnreadable) {
        if (!settings.serviceMode)
            std::fprintf(stderr, "Unable to read configuration at %s\n", qPrintable(gApp.ConfigFilePath()));
        return 1;
    }
    if (settings.serviceMode)
        return StartServiceMode(app);
    std::fprintf(stderr, "k47105: interactive mode is not built yet\n");
    return 3;
}
