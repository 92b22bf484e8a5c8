#include "app/CliConfigCommand.h"
#include "app/CliWindows.h"
#include "app/ProgramStartup.h"
#include "common/CommonGlobals.h"
#include "logging/ZummsgBoxHandler.h"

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
    "  test-connection         open and close a connection to the Tidewell schema owner\n";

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
    settings.commandLine = arguments.join(u' ');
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

    if (command == u"config"_s)
        return RunConfigCommand(arguments.mid(1));
    if (command == u"test-connection"_s && arguments.size() == 1)
        return TestTidewellConnection() ? 0 : 1;

    std::fputs(Usage, stderr);
    return 2;
}
