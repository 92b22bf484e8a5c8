#pragma once

#include "import/ImportStartup.h"

#include <functional>

enum class ScheduledImportOutcome {
    ConfigurationUnreadable, // the configuration file could not be read again: nothing was imported
    NotStarted,              // ImportAll refused or found nothing to import
    Succeeded,               // "Import was successful."
    Failed,                  // "Import terminated with error(s)."
    Faulted,              // a failure escaped (a non-numeric verbosity, an error out of the import); logged
    AnotherRunInProgress, // another run holds the home's run lock: nothing was done; logged
};

// The work of a due wake-up, for the service schedule and `k47105cli service-run`: re-read the
// configuration file so that settings saved since the last run take effect, apply its log verbosity,
// then import all linked variables with test mode off, in service mode (gServiceMode is true while it
// runs, then restored). The whole run holds the exclusive run lock of the home (RunLockPath), since
// it stores last-run dates; when another run holds it, this one does nothing but log so. Never
// raises: an escaping failure is logged at level 0 and reported as Faulted.
ScheduledImportOutcome RunScheduledImport();

// The same with another import in place of ImportAll(false) (tests).
using ImportAllAction = std::function<ImportOutcome()>;
ScheduledImportOutcome RunScheduledImport(const ImportAllAction& importAll);

// The file whose lock a run that stores last-run dates holds: in the home, beside the configuration.
QString RunLockPath();
