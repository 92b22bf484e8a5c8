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
    NotConfigured,        // Tidewell's data source is still the fresh configuration's placeholder; logged
};

// The work of a due wake-up, for the service schedule and `k47105cli service-run`: re-read the
// configuration file so that settings saved since the last run take effect, apply its log verbosity,
// then, unless Tidewell is not configured yet (TidewellNotConfigured, logged at level 0), import all linked
// variables with test mode off, as the service's run (ScheduledImportRequest). The whole run holds the
// exclusive run lock of the home (RunLockPath), since it stores last-run dates; when another run holds it,
// this one does nothing but log so. Never raises: an escaping failure is logged at level 0 and reported as
// Faulted. progressShownBy: shows the run's progress (service-run at a terminal); a scheduled run asks
// nobody.
ScheduledImportOutcome RunScheduledImport(ImportPrompt* progressShownBy = nullptr);

// The same with another import in place of ImportAll (tests).
using ImportAllAction = std::function<ImportOutcome(const ImportRequest&)>;
ScheduledImportOutcome RunScheduledImport(const ImportAllAction& importAll,
                                          ImportPrompt* progressShownBy = nullptr);

// What a scheduled run asks for: all linked variables, as the service, test mode off.
ImportRequest ScheduledImportRequest(ImportPrompt* progressShownBy = nullptr);

// The file whose lock a run that stores last-run dates holds: in the home, beside the configuration.
QString RunLockPath();
