/*
 * Runs one scheduled import: takes the home's run lock, re-reads the configuration, applies the
 * encryption and verbosity settings and checks that Tidewell is configured. It then calls the
 * import action and maps its outcome. The lock object lives until the function returns, so the
 * lock is released only after the import has ended, however it ends.
 */
#include "service/ScheduledImport.h"

#include "config/Configuration.h"
#include "core/ProcessObjects.h"
#include "logging/LogWriter.h"
#include "service/ExclusiveRunLock.h"
#include "tidewell/ConnectionRoutines.h"
#include "util/CodedError.h"
#include "util/NumberText.h"

#include <algorithm>
#include <cmath>
#include <exception>

using namespace Qt::StringLiterals;

namespace {

const QString VerbosityKey = u"OPTIONS\\LOG_VERBOSITY"_s;

void logFailure(const QString& description) {
    if (gLogger)
        gLogger->WriteLog(u"Scheduled import failed: "_s + description, 0);
}

ScheduledImportOutcome fromImportOutcome(ImportOutcome outcome) {
    switch (outcome) {
    case ImportOutcome::Succeeded:
        return ScheduledImportOutcome::Succeeded;
    case ImportOutcome::Failed:
        return ScheduledImportOutcome::Failed;
    case ImportOutcome::NotStarted:
        break;
    }
    // NotStarted, and any value the switch does not list, become NotStarted.
    return ScheduledImportOutcome::NotStarted;
}

} // namespace

ScheduledImportOutcome RunScheduledImport(ImportPrompt* progressShownBy) {
    return RunScheduledImport([](const ImportRequest& request) { return ImportAll(request); },
                              progressShownBy);
}

ImportRequest ScheduledImportRequest(ImportPrompt* progressShownBy) {
    // The service's run whoever starts it (the command line too): the service's date range, no
    // windows, and last-run dates stored.
    ImportRequest request;
    request.mode = ImportMode::Service;
    request.prompt = progressShownBy;
    return request;
}

QString RunLockPath() {
    // For example, the path "/srv/home" and the name "tool" give "/srv/home/tool.run_lock".
    return gApp.Path + u"/"_s + gApp.EXEName + u".run_lock"_s;
}

ScheduledImportOutcome RunScheduledImport(const ImportAllAction& importAll, ImportPrompt* progressShownBy) {
    // Two runs at once would both store last-run rows (and may add two for one facility).
    const ExclusiveRunLock lock(RunLockPath());
    // Checked before Held: a lock held by another run is a normal skip, while any other failure,
    // such as a refused open, is Faulted with its reason.
    if (lock.HeldElsewhere()) {
        if (gLogger)
            gLogger->WriteLog(u"Scheduled import skipped: another run is in progress."_s, 0);
        return ScheduledImportOutcome::AnotherRunInProgress;
    }
    if (!lock.Held()) {
        logFailure(u"unable to lock "_s + lock.Failure());
        return ScheduledImportOutcome::Faulted;
    }
    try {
        // ReadConfig logs its own failure.
        if (!gConfig->ReadConfig())
            return ScheduledImportOutcome::ConfigurationUnreadable;
        // A file deleted before the next run is written again as this one asks.
        ApplyEncryptionSetting();
        // Integer may raise for a non-numeric value; the catches below then report Faulted.
        gLogger->Verbosity(static_cast<qint16>(gConfig->Integer(VerbosityKey)));
        gLogger->AssertVerbosity();
        if (const std::optional<QString> hint = TidewellNotConfigured()) {
            gLogger->WriteLog(*hint, 0);
            return ScheduledImportOutcome::NotConfigured;
        }
        // Exceptions escaping the import land in the catches below, like those from the steps
        // before it.
        return fromImportOutcome(importAll(ScheduledImportRequest(progressShownBy)));
    } catch (const CodedError& error) {
        // Logged as "number - text", so the error's code is kept in the log.
        logFailure(QString::number(error.number()) + u" - "_s + error.text());
    } catch (const std::exception& error) {
        logFailure(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        logFailure(u"unknown error"_s);
    }
    // Reached only after one of the catches has logged the failure.
    return ScheduledImportOutcome::Faulted;
}
