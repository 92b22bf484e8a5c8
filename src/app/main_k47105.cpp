#include "app/ProgramStartup.h"
#include "common/CommonGlobals.h"
#include "logging/ZummsgBoxHandler.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

using namespace Qt::StringLiterals;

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
    const char* mode = settings.serviceMode ? "service" : "interactive";
    std::fprintf(stderr, "k47105: %s mode is not built yet\n", mode);
    return 3;
}
