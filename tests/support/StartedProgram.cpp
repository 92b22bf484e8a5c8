/*
 * Brings the program up through its real start-up in a fresh temporary home, with service and
 * unattended mode from Options; Ready only when start-up reports Ready, and ending resets
 * process-wide state.
 */
#include "support/StartedProgram.h"

#include "core/ProcessObjects.h"
#include "logging/LogWriter.h"

StartedProgram::StartedProgram()
    : StartedProgram(Options{}) {}

StartedProgram::StartedProgram(const Options& options) {
    if (!mHome.isValid())
        return;
    StartupSettings settings;
    // Service mode also passes "NTSERVICE" as the command line.
    settings.commandLine = options.serviceMode ? QStringLiteral("NTSERVICE") : QString();
    settings.serviceMode = options.serviceMode;
    settings.unattended = options.unattended;
    settings.appFolder = mHome.path();
    settings.exeName = QStringLiteral("k47105");
    mReady = RunStartup(settings) == StartupOutcome::Ready;
    if (mReady && options.verbosity >= 0)
        gLogger->Verbosity(static_cast<qint16>(options.verbosity));
}

StartedProgram::~StartedProgram() {
    ResetProcessState();
}
