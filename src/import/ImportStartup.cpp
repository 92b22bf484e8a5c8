/*
 * Runs the steps before and around an import run. Import picks ImportSelected or ImportAll, and
 * both call GatherForImport to connect as schema owner, check the collector and read its
 * variables, last-run dates and lock dates. SelectDateRange then writes the default window into
 * the gatherer's LastRunDates, and RunImport hands the gatherer to an ImportRun. The order
 * matters: the range goes into the LastRunDates that the gather read, so it must come after it.
 * Service requests skip every prompt and the version check, and ImportSelected refuses them
 * outright. Each step reports through ReportActivity and, for warnings, the message box.
 */
#include "import/ImportStartup.h"

#include "config/Configuration.h"
#include "core/CoreWindows.h"
#include "core/HelpTopics.h"
#include "core/ProcessObjects.h"
#include "core/ProductInfo.h"
#include "import/ImportObserver.h"
#include "import/ImportPrompt.h"
#include "import/ImportRun.h"
#include "logging/LogWriter.h"
#include "logging/MessageBoxHandler.h"
#include "model/AdditionalInfoMap.h"
#include "model/LastRunDates.h"
#include "model/VariableGatherer.h"
#include "sql/DbConnection.h"
#include "sql/DbRecordset.h"
#include "sql/ServerTime.h"
#include "tidewell/ConnectionManager.h"
#include "tidewell/ConnectionRoutines.h"
#include "tidewell/TidewellConnections.h"
#include "util/CodedError.h"
#include "util/NumberText.h"
#include "util/ResponsiveWait.h"

#include <QCoreApplication>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int VersionHelpContext = HelpTopics::VersionValidation;

// Returns the entry as text; comparisons against it below, such as == "YES" or == "TRUE", are
// exact and case-sensitive.
QString configured(const QString& key) {
    return gConfig->item(key);
}

void warn(const QString& prompt, const std::optional<QString>& title = {}) {
    gMsgBox->Show(prompt, MessageBoxHandler::vbExclamation, title);
}

// False stops the import. A failed collector read is split by CollectorID: 0 gets the message that
// no collector matched the configured id, quoted as its raw text while the lookup used its integer
// reading; any other value gets the generic message.
bool checkCollector(VariableGatherer& gatherer, DbConnection& root) {
    const QString idText = configured(u"TIDEWELL\\R7_SERVER_INTERFACE_ID"_s);
    if (!gatherer.ReadAboutCollector(gConfig->Integer(u"TIDEWELL\\R7_SERVER_INTERFACE_ID"_s), root)) {
        if (gatherer.CollectorID() == 0) {
            const QString text = u"Collector (id="_s + idText +
                                 u") does not exist or has been deleted. Use 'Configuration \\ Collector "
                                 u"Configuration' to select a collector."_s;
            ReportActivity(text, 0);
            ReportActivity(u"Unable to import at this time"_s, 0);
            warn(text);
        } else {
            const QString text = u"Cannot import without valid collector information."_s;
            ReportActivity(text, 0);
            warn(text);
        }
        return false;
    }
    // Checked only after a successful read, because the name, auditing user and time stamp in the
    // message come from it.
    if (!gatherer.CollectorEnabled()) {
        const QString text = u"Collector '"_s + gatherer.CollectorName() +
                             u"' was marked as DISABLED by Tidewell user '"_s +
                             gatherer.CollectorChangedAuditUSer() + u"' on '"_s +
                             gatherer.CollectorChangedTimeStamp().generalDate() + u"'"_s;
        ReportActivity(text, 0);
        ReportActivity(u"Unable to import at this time"_s, 0);
        warn(text);
        return false;
    }
    return true;
}

// Appends every facility key to facilities, in gatherer order; GatherForImport joins them with '~'
// to read the lock dates. The summary goes at verbosity 0 and each facility~id detail line at 1.
void reportFoundVariables(VariableGatherer& gatherer, QStringList& facilities) {
    ReportActivity(u"Found "_s + QString::number(gatherer.TotalVariable()) + u" variable(s) in "_s +
                       QString::number(gatherer.TotalFacility()) +
                       u" facility(s) that are linked to Collector '"_s + gatherer.CollectorName() + u"'"_s,
                   0);
    for (const VariableGatherer::Facility& facility : gatherer.Facilities()) {
        facilities << facility.key;
        for (const qint32 variableId : facility.variableIds)
            ReportActivity(
                u"Found Variable Detail : "_s + facility.key + u"~"_s + QString::number(variableId), 1);
    }
}

const QString TerminatedWithErrors = u"Import terminated with error(s)."_s;

// A service run's last-run dates, read again on the Tidewell recovery schedule (a new connection
// each time) when the read fails. Without them a run would start every facility at the default
// start and move its last-run date past what it never imported.
bool readLastRunDates(VariableGatherer& gatherer, std::unique_ptr<DbConnection>& root, bool serviceRun,
                      ImportObserver* progress) {
    LastRunDates& lastRun = *gatherer.LookupLastRun();
    // A configured count below 1 still gives one attempt: 0 means one try and no wait, while 3
    // means up to three tries with two waits between them.
    const qint32 attempts = std::max(1, gConfig->Integer(u"TARGET\\RECOVERY\\ATTEMPTS"_s));
    for (qint32 attempt = 1;; ++attempt) {
        QString failure;
        try {
            // root is passed by reference so that a connection reopened here, after the failed one
            // was dropped, goes back to GatherForImport, which closes it.
            if (!root)
                root = TidewellConnections(*gConfig).openSchemaOwner();
            // A read fails either by returning false with ReadFailure set or by throwing a
            // CodedError; both take the same retry path.
            if (lastRun.ReadTidewell(gatherer.CollectorID(), *root, serviceRun))
                return true;
            failure = lastRun.ReadFailure();
        } catch (const CodedError& error) {
            failure = TidewellConnections::errorText(error);
        }
        // Giving up leaves the last-run dates unread; the caller then ends the import as Failed
        // rather than NotStarted.
        if (attempt >= attempts) {
            ReportActivity(u"WARNING : Unable to read Last Run Settings from Tidewell"_s, 0);
            ReportActivity(u"Last Run Settings could not be read ("_s + failure +
                               u"): nothing was imported and no Last Run Date was stored."_s,
                           0);
            return false;
        }
        const qint32 seconds = gConfig->Integer(u"TARGET\\RECOVERY\\SECONDS"_s);
        ReportActivity(u"Unable to read Last Run Settings from Tidewell ("_s + failure +
                           u"), retrying in "_s + QString::number(seconds) + u" s (attempt "_s +
                           QString::number(attempt + 1) + u" of "_s + QString::number(attempts) + u")"_s,
                       0);
        // Dropping the failed connection makes the top of the loop open a fresh one for the next
        // attempt.
        root.reset();
        // A cancel ends the wait at once, as it does the run's other retry waits.
        if (!ResponsiveWait::Sleep(seconds * 1000,
                                   [progress] { return progress && progress->CancelPending(); })) {
            ReportActivity(u"Import cancelled by user."_s, 0);
            return false;
        }
    }
}

QString rangeText(const OleDate& start, const OleDate& end) {
    return u"Date Range selected : from "_s + start.format(OleDate::UsSlashed) + u" to "_s +
           end.format(OleDate::UsSlashed);
}

// Without a prompt object the choice counts as cancelled. In UTC mode the prompt is given the
// collector's time zone and the collector and interface offsets; otherwise it picks plain dates.
// Only a chosen range is written into LastRunDates.
bool userRangeChoice(VariableGatherer& gatherer, LastRunDates& lastRun, ImportPrompt* prompt, bool utc) {
    ReportActivity(u"Waiting for user to select import date range ..."_s, 0);
    OleDate start;
    OleDate end;
    const bool chosen =
        prompt &&
        (utc ? prompt->PickDateRangeUtc(gatherer.CollectorTimeZoneID(), gatherer.CollectorTimeZoneOffset(),
                                        gatherer.InterfaceTimezoneOffset(), start, end)
             : prompt->PickDateRange(start, end));
    if (!chosen) {
        ReportActivity(u"Import cancelled by user."_s, 0);
        return false;
    }
    lastRun.DefaultStart(start);
    lastRun.DefaultEnd(end);
    ReportActivity(rangeText(start, end), 0);
    return true;
}

} // namespace

// stopped stays NotStarted on every early return except a failed last-run read, which sets Failed;
// callers return it as is when the gatherer is null.
std::unique_ptr<VariableGatherer> GatherForImport(const ImportRequest& request, ImportOutcome& stopped) {
    stopped = ImportOutcome::NotStarted;
    gLogger->LSM_Run();
    // The service connects without the connect window, whatever the process.
    std::unique_ptr<DbConnection> root = OpenSchemaOwnerConnection(!request.isService());
    if (!root)
        return nullptr;

    // Only interactive runs with this option set to exactly "YES" ask for super-user credentials,
    // and a missing prompt or a refusal cancels the import.
    if (!request.isService() && configured(u"OPTIONS\\PASSWORD_PROTECT_INTERACTIVE_IMPORT"_s) == u"YES"_s) {
        ReportActivity(u"Waiting for user to provide Tidewell Super User credentials ..."_s, 0);
        QString userName;
        if (!request.prompt || !request.prompt->AskSuperUserCredentials(*root, userName)) {
            ReportActivity(u"Import cancelled by user."_s, 0);
            return nullptr;
        }
        ReportActivity(u"Tidewell user '"_s + userName.toUpper() + u"' credentials were provided."_s, 0);
    }
    // A version mismatch only warns, because CheckCollectorVersion swallows every error and
    // returns nothing.
    if (!request.isService())
        CheckCollectorVersion();

    auto gatherer = std::make_unique<VariableGatherer>();
    if (!checkCollector(*gatherer, *root))
        return nullptr;

    ReportActivity(u"Scanning all facilities for variables that are linked to Collector '"_s +
                       gatherer->CollectorName() + u"' ..."_s,
                   0);
    const bool variablesRead =
        gatherer->ReadTidewell(gConfig->Integer(u"TIDEWELL\\R7_SERVER_INTERFACE_ID"_s), *root);
    // One identical warning is shown per facility skipped for its settings, not one in total, and
    // they appear before the read's result is checked, so they show even when the read failed.
    for (qsizetype skipped = 0; skipped < gatherer->FacilitiesSkippedForSettings().size(); ++skipped)
        warn(TidewellConnections::UnusableSettingsText);
    if (!variablesRead) {
        warn(u"Failed to read Tidewell for list of variables to import into."_s);
        return nullptr;
    }
    // Progress comes from the prompt when there is one, so a cancel can cut the retry wait short;
    // without a prompt the wait always runs its full time.
    if (!readLastRunDates(*gatherer, root, request.isService(),
                          request.prompt ? request.prompt->ImportProgress() : nullptr)) {
        ReportActivity(TerminatedWithErrors, 0);
        stopped = ImportOutcome::Failed;
        return nullptr;
    }
    // After a successful read, root is open, and it may be a connection readLastRunDates reopened;
    // the lock-date read below takes no connection.
    root->Close();

    QStringList facilities;
    reportFoundVariables(*gatherer, facilities);
    // A failed lock-date read only warns; the gatherer is still returned.
    if (!gatherer->LookupLastRun()->ReadTidewellFacilLockDates(facilities.join(u'~')))
        warn(u"Failed to read Lock Dates for Tidewell facilites."_s);
    QCoreApplication::processEvents();
    return gatherer;
}

// Warns when the collector's stored lu_version differs from the running product version. No
// configured collector (id 0), no connection, no row or an empty stored version means no check,
// and any exception is swallowed.
void CheckCollectorVersion() {
    try {
        if (gConfig->Integer(u"TIDEWELL\\R7_SERVER_INTERFACE_ID"_s) == 0)
            return;
        std::unique_ptr<DbConnection> connection = OpenSchemaOwnerConnection();
        if (!connection)
            return;
        DbRecordset row =
            DbRecordset::Open(*connection, u"select lu_version from r7_server where interface_id=?"_s,
                              {configured(u"TIDEWELL\\R7_SERVER_INTERFACE_ID"_s).trimmed()});
        if (!row.EOF_()) {
            const QString collectorVersion = row.Field(u"lu_version"_s).toString();
            const QString running = ProductInfo::VersionText();
            if (collectorVersion != running && !collectorVersion.isEmpty()) {
                const QString warning =
                    u"The collector that you selected links to a different version ("_s + collectorVersion +
                    u")  of the interface than the inteface that is current running ("_s + running + u")"_s;
                ReportActivity(u"Warning : "_s + warning, 0);
                gMsgBox->Show(
                    u"Warning :\r\n"_s + warning +
                        u"\r\nYou need to update your r7_server_lu file or link the collector to the "
                        u"correct version in Tidewell client."_s,
                    MessageBoxHandler::vbExclamation | 0x4000, u"Version Validation Failed"_s, gHelpFile,
                    VersionHelpContext);
            }
        }
        connection->Close();
    } catch (...) {
        // The version check never stops an import.
    }
}

// Sets DefaultStart and DefaultEnd, choosing in order: the request's own range, the service
// defaults, the user's pick, or the fixed NOIU dates when HIDE_UI is exactly "TRUE". Only the
// user's pick can return false.
bool SelectDateRange(VariableGatherer& gatherer, const ImportRequest& request) {
    LastRunDates& lastRun = *gatherer.LookupLastRun();
    if (const std::optional<ImportDateRange>& givenRange = request.range) {
        lastRun.DefaultStart(givenRange->start);
        lastRun.DefaultEnd(givenRange->end);
        ReportActivity(rangeText(givenRange->start, givenRange->end), 0);
        return true;
    }
    const bool utc = gConfig->Boolean(u"TIDEWELL\\R7_INDIRECT_TYPE"_s);
    const bool hideUi = configured(u"OPTIONS\\NOIU\\ASKFORDATES\\HIDE_UI"_s) == u"TRUE"_s;
    if (request.isService()) {
        OleDate start = gConfig->Date(u"OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN"_s);
        OleDate end = OleDate::now();
        // The start moves back by the collector's offset and the end is the server's current whole
        // hour moved back by the interface offset, both in minutes rounded by llround. For
        // example, server 14:37 with an interface offset of 60 gives an end of 13:00.
        if (utc) {
            start = start.addMinutes(-std::llround(gatherer.CollectorTimeZoneOffset()));
            const QDateTime server = TimeUtils::ServerNow().toDateTime();
            const OleDate wholeHour =
                OleDate::fromDateTime(QDateTime(server.date(), QTime(server.time().hour(), 0)));
            end = wholeHour.addMinutes(-std::llround(gatherer.InterfaceTimezoneOffset()));
            gLogger->WriteLog(
                u"NT Service UTC Dates from: "_s + start.generalDate() + u" to "_s + end.generalDate(), 5);
        }
        // Service runs log these dates only at level 5 and do not report the range, as the other
        // branches do.
        lastRun.DefaultStart(start);
        lastRun.DefaultEnd(end);
        return true;
    }
    if (!hideUi)
        return userRangeChoice(gatherer, lastRun, request.prompt, utc);
    lastRun.DefaultStart(gConfig->Date(u"OPTIONS\\NOIU\\ASKFORDATES\\FIX_STARTDATE"_s));
    lastRun.DefaultEnd(gConfig->Date(u"OPTIONS\\NOIU\\ASKFORDATES\\FIX_ENDDATE"_s));
    return true;
}

// The ImportRun lives inside the try so that it is destroyed before the final message. A
// std::exception is reported by its text and counts as a failure, as does StartImport returning
// false.
ImportOutcome RunImport(VariableGatherer& gatherer, const ImportRequest& request) {
    ReportActivity(u"Import started."_s, 0);
    bool succeeded = false;
    try {
        ImportRun run;
        succeeded = run.StartImport(gatherer, request);
    } catch (const std::exception& error) {
        ReportActivity(QString::fromUtf8(error.what()), 0);
    }
    ReportActivity(succeeded ? u"Import was successful."_s : TerminatedWithErrors, 0);
    return succeeded ? ImportOutcome::Succeeded : ImportOutcome::Failed;
}

ImportOutcome Import(const ImportRequest& request) {
    return request.selectedVariables ? ImportSelected(request) : ImportAll(request);
}

ImportOutcome ImportAll(const ImportRequest& request) {
    ImportOutcome stopped = ImportOutcome::NotStarted;
    std::unique_ptr<VariableGatherer> gatherer = GatherForImport(request, stopped);
    if (!gatherer)
        return stopped;
    // No variables to import into is NotStarted, not Failed.
    if (gatherer->TotalVariable() < 1) {
        ReportActivity(u"Nothing to import into at this time."_s, 0);
        return ImportOutcome::NotStarted;
    }
    if (!SelectDateRange(*gatherer, request))
        return ImportOutcome::NotStarted;
    return RunImport(*gatherer, request);
}

// Refused for service requests before any connection is made. The user picks from the full
// gatherer, but the import then runs on the chosen gatherer, whose own LastRunDates receive the
// date range.
ImportOutcome ImportSelected(const ImportRequest& request) {
    if (request.isService()) {
        ReportActivity(u"Operation is not supported in NTSERVICE mode."_s, 0);
        return ImportOutcome::NotStarted;
    }
    ImportOutcome stopped = ImportOutcome::NotStarted;
    std::unique_ptr<VariableGatherer> gatherer = GatherForImport(request, stopped);
    if (!gatherer)
        return stopped;
    if (gatherer->TotalVariable() < 1) {
        ReportActivity(u"Nothing to import into at this time."_s, 0);
        return ImportOutcome::NotStarted;
    }
    std::unique_ptr<VariableGatherer> chosen;
    if (!request.prompt || !request.prompt->PickVariables(*gatherer, chosen)) {
        ReportActivity(u"Import cancelled by user."_s, 0);
        return ImportOutcome::NotStarted;
    }
    // A confirmed pick that hands back no gatherer is reported apart from a cancel; both end as
    // NotStarted.
    if (!chosen) {
        ReportActivity(u"Nothing returned. Unable to import."_s, 0);
        return ImportOutcome::NotStarted;
    }
    if (chosen->TotalVariable() < 1) {
        ReportActivity(u"Nothing to import into at this time."_s, 0);
        return ImportOutcome::NotStarted;
    }
    ReportActivity(u"User selected "_s + QString::number(chosen->TotalVariable()) + u" variable(s) in "_s +
                       QString::number(chosen->TotalFacility()) +
                       u" facility(s) that are linked to Collector "_s +
                       configured(u"TIDEWELL\\R7_SERVER_INTERFACE_ID"_s),
                   0);
    for (const VariableGatherer::Facility& facility : chosen->Facilities())
        for (const qint32 variableId : facility.variableIds)
            ReportActivity(u"User Selected Variable Detail : "_s + facility.key + u"~"_s +
                               QString::number(variableId),
                           1);
    if (!SelectDateRange(*chosen, request))
        return ImportOutcome::NotStarted;
    return RunImport(*chosen, request);
}
