/*
 * Runs one import: per facility it reads the LIMS records of the facility's date range, matches
 * each to catalogue variables and writes values and comments through a FacilityWriter made fresh
 * for that facility. Reads and writes retry through withRecovery after a configured wait; inside a
 * write batch a failure instead ends the batch, which is undone and replayed record by record from
 * its saved position, number and statistics. Before a batch, planSeeks may match its records so
 * the writer can prefetch their slots, and writeRecord reuses those matches by position.
 * recordWrite turns each write's result fields into counts that LogSessionStatistics reports.
 */
#include "import/ImportRun.h"

#include "config/Configuration.h"
#include "core/ProcessObjects.h"
#include "import/FacilityWriter.h"
#include "import/ImportObserver.h"
#include "import/ImportPrompt.h"
#include "import/ImportRequest.h"
#include "import/ResultValue.h"
#include "import/UnitConverter.h"
#include "lims/LimsMatch.h"
#include "lims/LimsMatchFinder.h"
#include "lims/LimsReader.h"
#include "logging/LogWriter.h"
#include "model/AdditionalInfoMap.h"
#include "model/LastRunDates.h"
#include "model/VariableCatalogue.h"
#include "model/VariableGatherer.h"
#include "model/VariableRecord.h"
#include "util/HashTable.h"
#include "util/NumberText.h"
#include "util/ResponsiveWait.h"
#include "util/VarTypeFunctions.h"

#include <QElapsedTimer>
#include <QTime>
#include <climits>

using namespace Qt::StringLiterals;

namespace {

// Floor for measured durations that later divide counts, so a zero interval never becomes a
// divisor.
constexpr double MinimumSeconds = 0.00001;

// Time of day in seconds at millisecond resolution; the run's elapsed time is the difference of
// two readings.
double secondsSinceMidnight() {
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

// One log line for a write: kind, the first 16 characters of the slot date, facility:number, then
// name and text separated by tabs.
QString writeLine(const QString& kind, const OleDate& date, const VariableRecord& variable,
                  const QString& text) {
    return kind % u' ' % QStringView(date.format(OleDate::UsSlashed)).left(16) % u"  " % variable.gFacilID() %
           u':' % QString::number(variable.gNumber()) % u'\t' % variable.gName() % u'\t' % text;
}

void reportMatchCount(qint32 count, qint32 number) {
    if (gLogger->Verbosity() >= 3) // built for every matched record, shown only when asked for
        ReportActivity(u"Found "_s + QString::number(count) + u" variables matching source record #"_s +
                           QString::number(number),
                       3);
}

} // namespace

ImportRun::ImportRun() = default;
ImportRun::~ImportRun() = default;

// Prepares the run's shared objects, leaves out unreachable facilities, then imports facility by
// facility in gatherer order. False when the catalogue cannot be read or a facility's import
// failed or was cancelled; true only when every facility finished and none was left out. A
// facility skipped for its lock date is not counted as left out.
bool ImportRun::StartImport(VariableGatherer& gatherer, const ImportRequest& request) {
    mCatalogue = std::make_unique<VariableCatalogue>();
    mGatherer = &gatherer;
    mAdditionalInfo.LoadMap();
    mSource = std::make_unique<LimsReader>(&mAdditionalInfo);
    // The reader may then serve the same records again (ReusedRecords), which importFacility and
    // TXT_Query take into account.
    mSource->KeepRecordsForTheSameQuery(true);
    mTestMode = request.testMode;
    // Without a prompt, or with a prompt that has no progress display, mProgress keeps the
    // observer it already had.
    if (ImportObserver* progress = request.prompt ? request.prompt->ImportProgress() : nullptr)
        mProgress = progress;
    // Only the service's run stores last-run dates after each facility.
    mStoreLastRuns = request.isService();
    if (!mCatalogue->ReadTidewell(gatherer))
        return false;

    const QString writeAs = gatherer.CollectorWriteAsUser().trimmed();
    // A blank or whitespace-only user gives an empty name, so the writer falls back to the
    // interface's own; any other name is kept untrimmed.
    mWriteAsUser = writeAs.isEmpty() ? QString() : gatherer.CollectorWriteAsUser();
    gatherer.LookupLastRun()->WriteAsUser(mWriteAsUser);
    mConverter = std::make_unique<UnitConverter>();
    mConverter->Init();
    mRunStart = secondsSinceMidnight();

    // Scanning found no variables in these, so the walk below never reaches them.
    const QHash<QString, QString>& unreachable = gatherer.UnreachableFacilities();
    // Sorted so the left-out lines come in a stable order; each one counts toward
    // facilitiesLeftOut and so makes the run return false.
    QStringList unreachableKeys = unreachable.keys();
    unreachableKeys.sort();
    for (const QString& facility : unreachableKeys)
        leaveOut(facility, u"its database could not be read: "_s + unreachable.value(facility));
    qint32 facilityNumber = 0;
    bool finished = true;
    for (const VariableGatherer::Facility& facility : gatherer.Facilities()) {
        mProgress->FacilityStarted(++facilityNumber, gatherer.TotalFacility(), facility.key);
        // A false result ends the walk; the facilities after it are not started.
        if (!importFacility(facility.key)) {
            finished = false;
            break;
        }
    }
    // Reported even when the walk stopped early, since the rows were counted by the reads already
    // made.
    reportRowsWithoutCollectionDate();
    // A failed or cancelled run logs no session statistics.
    if (!finished)
        return false;
    LogSessionStatistics();
    return mStats.facilitiesLeftOut == 0;
}

void ImportRun::reportRowsWithoutCollectionDate() const {
    const qint32 rows = mSource->RowsWithoutCollectionDate();
    if (rows == 0)
        return;
    QStringList sampleIds = mSource->SampleIdsWithoutCollectionDate();
    // The ellipsis is added only when the kept list is full and more rows were skipped than it
    // holds.
    if (sampleIds.size() == LimsReader::SampleIdsKept && rows > sampleIds.size())
        sampleIds << u"..."_s; // perhaps more
    ReportActivity(QString::number(rows) +
                       u" LIMS results skipped: no valid collection date (sample ids: "_s +
                       sampleIds.join(u", "_s) + u")"_s,
                   0);
}

// The reason a facility cannot be imported, checked in this order: unread database, unread
// additional-info columns (only when the map covers the facility), then a missing lock date with
// its failure text when known. Empty when the facility can be imported.
QString ImportRun::unimportable(const QString& facility) const {
    const QHash<QString, QString>& unread = mCatalogue->UnreadFacilities();
    if (unread.contains(facility))
        return u"its database could not be read: "_s + unread.value(facility);
    const QHash<QString, QString>& unreadAinfo = mGatherer->UnreadAinfoColumns();
    if (unreadAinfo.contains(facility) && mAdditionalInfo.MapsFacility(facility))
        return u"its additional-info columns could not be read: "_s + unreadAinfo.value(facility);
    const LastRunDates& lastRun = *mGatherer->LookupLastRun();
    if (lastRun.HasLockDate(facility))
        return {};
    const QString failure = lastRun.LockDateFailure(facility);
    return u"its lock date could not be read"_s + (failure.isEmpty() ? QString() : u": "_s + failure);
}

void ImportRun::leaveOut(const QString& facility, const QString& reason) {
    ++mStats.facilitiesLeftOut;
    const QString name = mGatherer->FacilID2FacilNameHash()->item(facility);
    ReportActivity(u"Facility '"_s + name + u"' ("_s + facility + u") was not imported: "_s + reason, 0);
}

// Imports one facility's date range. True also when the facility is left out or skipped for its
// lock date, so the walk goes on; false only when a write failed past recovery or the user
// cancelled.
bool ImportRun::importFacility(const QString& facility) {
    LastRunDates& lastRun = *mGatherer->LookupLastRun();
    const QString name = mGatherer->FacilID2FacilNameHash()->item(facility);
    // Captured up front; this is the date stored as the facility's last run once the import
    // completes.
    const OleDate persisted = lastRun.enddate(facility);
    ReportActivity(u"Processing facility '"_s + name + u"' ("_s + facility + u")"_s, 0);
    if (const QString reason = unimportable(facility); !reason.isEmpty()) {
        leaveOut(facility, reason);
        return true;
    }
    // A range over the lock date skips the facility without counting it as left out.
    if (lastRun.ViolatesLockDate(facility)) {
        ReportActivity(u"Unable to import into '"_s + name +
                           u"' because selected date range violates Lock Date of "_s +
                           lastRun.LockDate(facility).generalDate(),
                       0);
        return true;
    }
    OleDate start = lastRun.startdate(facility);
    const OleDate end = lastRun.enddate(facility);
    // A nonzero shift moves only the start, e.g. -30 begins the read half an hour before the
    // stored start; the end and the persisted date stay.
    const qint32 shift = gConfig->Integer(u"OPTIONS\\AUTOMATED_IMPORT\\STARTDATE_SHIFT_MINUTE"_s);
    if (shift != 0)
        start = start.addMinutes(shift);
    mSource->PrepareForNextFacility(facility);
    ReportActivity(u"Date Range for import into "_s + facility + u" is set to "_s +
                       start.format(OleDate::UsSlashed) + u" to "_s + end.format(OleDate::UsSlashed),
                   0);
    // A fresh writer per facility, so connection, lock date and batch state never carry over from
    // the previous facility.
    mWriter = std::make_unique<FacilityWriter>();
    mWriter->FacilID(facility);
    mWriter->LockDate(lastRun.LockDate(facility));
    mWriter->TestMode(mTestMode);
    mWriter->WriteAsUser(mWriteAsUser);
    mSource->startdate(start);
    mSource->enddate(end);
    ReportActivity(u"Loading records from source ..."_s, 0);
    // A LIMS read that fails past recovery leaves this facility out but lets the run go on.
    if (!TXT_Query()) {
        mWriter.reset();
        leaveOut(facility, u"the LIMS could not be read: "_s + mSource->LastFailure());
        return true;
    }
    ReportActivity(u"Loaded "_s + QString::number(mSource->RecordCount()) + u" record(s) from source."_s, 0);
    mProgress->RecordsLoaded(mSource->RecordCount());
    // Reused records keep the codes already noted for them.
    if (!mSource->ReusedRecords())
        noteRecordCodes();

    // A size above 1 writes batches of about that many write calls, looping until the records run
    // out; otherwise one writeRecords call covers every remaining record without a write limit.
    const qint32 batchSize = gConfig->Integer(u"TARGET\\WRITEBATCH\\SIZE"_s);
    qint32 number = 1;
    while (!mSource->EOF_LimsRec()) {
        const Outcome outcome = batchSize > 1
                                    ? writeBatch(number, batchSize, facility)
                                    : writeRecords(number, {INT_MAX, mSource->RecordCount(), true}, facility);
        // Neither a failure nor a cancel stores the last run date, so the next run reads these
        // records again.
        if (outcome == Outcome::Failed)
            return false;
        if (outcome == Outcome::Cancelled) {
            ReportActivity(u"Import cancelled by user."_s, 0);
            mWriter.reset();
            return false;
        }
    }
    // Stored only for the service's run and when the reader does not hold the date back; a failure
    // to store only warns, and the facility still counts as done.
    if (!mSource->HoldLastRundate() && mStoreLastRuns &&
        !lastRun.PersistLastRunDate(mGatherer->CollectorID(), facility, persisted))
        ReportActivity(u"WARNING : Unable to persist Last Run Date "_s + persisted.generalDate(), 0);
    mWriter.reset();
    return true;
}

// Writes from the current record until the records end, the limit's end position is reached, or
// this call has made the limit's number of write calls. The count is checked between records, so a
// record with several variables may pass it. number follows the position for the caller's next
// call.
ImportRun::Outcome ImportRun::writeRecords(qint32& number, const RecordLimits& limits,
                                           const QString& facility) {
    const qint32 firstWrite = mWriteCalls;
    for (; !mSource->EOF_LimsRec() && mSource->Position() < limits.endPosition &&
           mWriteCalls - firstWrite < limits.mostWrites;
         mSource->MoveNext_LimsRec(), ++number) {
        // Cancel is asked before each record, and only when the limits allow it.
        if (limits.cancellable && mProgress->CancelRequested())
            return Outcome::Cancelled;
        const LimsMatch* record = mSource->Get_LimsRec();
        // A null record is passed over but still advances the number.
        if (record && !writeRecord(*record, number, facility))
            return Outcome::Failed;
    }
    return Outcome::Done;
}

// The plans belong to this batch only; clearing them keeps later writeRecord calls from using
// stale positions.
ImportRun::Outcome ImportRun::writeBatch(qint32& number, qint32 size, const QString& facility) {
    const Outcome outcome = writePlannedBatch(number, size, facility);
    mPlannedMatches.clear();
    return outcome;
}

// Writes up to size write calls in one transaction. Position, record number and statistics are
// saved first so that, when the batch or its commit fails, all of it is rolled back and the same
// records are replayed value by value with recovery.
ImportRun::Outcome ImportRun::writePlannedBatch(qint32& number, qint32 size, const QString& facility) {
    const qint32 start = mSource->Position();
    const qint32 startNumber = number;
    const Statistics before = mStats;
    // The batch's lines wait for its commit: a batch redone value by value tells its own.
    gLogger->Hold();
    RecordLimits redo{size, mSource->RecordCount(), true};
    bool cancelled = false;
    // Without recovery attempts nothing is written at all, as value by value.
    const bool attempts = recoveryAttempts(u"TARGET"_s) > 0;
    // A writer that takes no batch falls straight through to the value-by-value write below.
    if (attempts && mWriter->BeginBatch()) {
        if (mWriter->SeeksAhead())
            planSeeks(size, facility);
        const Outcome outcome =
            mWriter->PrefetchSeeks() ? writeRecords(number, redo, facility) : Outcome::Failed;
        // A cancelled batch is committed too, keeping what was written before the cancel.
        if (outcome != Outcome::Failed && mWriter->CommitBatch()) {
            gLogger->Release();
            return outcome;
        }
        mWriter->AbortBatch();
        if (outcome == Outcome::Cancelled) {
            // A cancel keeps what came before it: those records again, without asking again.
            redo = {INT_MAX, mSource->Position(), false};
            cancelled = true;
        }
    }
    // The held lines of the failed attempt are dropped; the replay writes its own.
    gLogger->Discard();
    mSource->MoveTo(start);
    number = startNumber;
    // Counts made by the undone batch are restored so the replay does not count them twice.
    mStats = before;
    // The planned matches are still in place here, so the replay reuses them by position as the
    // batch did.
    const Outcome outcome = writeRecords(number, redo, facility);
    // A replay of a cancelled batch stops at the cancel point, so a finished replay is still
    // reported as cancelled.
    return cancelled && outcome == Outcome::Done ? Outcome::Cancelled : outcome;
}

// Matches records ahead of the batch without writing: each matched variable plans one seek of the
// record's collected date. The count is checked between records, so the record that reaches
// mostValues may plan a few more.
void ImportRun::planSeeks(qint32 mostValues, const QString& facility) {
    const qint32 start = mSource->Position();
    // A traced match tells its lines where the write matches again.
    const bool keepMatches = gLogger->Verbosity() < LimsMatchFinder::TraceLevel;
    mPlannedFrom = start;
    mPlannedMatches.clear();
    gLogger->Hold(); // the writes tell the matching's lines
    qint32 planned = 0;
    for (; !mSource->EOF_LimsRec() && planned < mostValues; mSource->MoveNext_LimsRec()) {
        const LimsMatch* record = mSource->Get_LimsRec();
        LimsMatchFinder finder;
        // Count -1 marks a record without a match; it is still kept so that position minus
        // mPlannedFrom stays a valid index.
        RecordMatch match{-1, {}};
        if (record && finder.MatchExists(*mCatalogue, *record, facility, recordCodes()))
            match = matchOf(finder);
        for (const VariableCatalogue::Record& variable : match.variables) {
            mWriter->PlanSeek(variable->gVarType(), variable->gID(), record->LimsCollectedDate);
            ++planned;
        }
        // Not kept at trace level: writeRecord then matches again, and the trace lines come out
        // with the write.
        if (keepMatches)
            mPlannedMatches.push_back(std::move(match));
    }
    // The matching's own lines are dropped and the reader goes back, so the batch's writes start
    // at the first planned record.
    gLogger->Discard();
    mSource->MoveTo(start);
}

// Writes one record to each matching variable; false only when a write failed past recovery. A
// planned match is used when the position falls in the planned range, e.g. planned from 40 with 5
// matches covers positions 40 to 44, and position 43 uses index 3.
bool ImportRun::writeRecord(const LimsMatch& record, qint32 number, const QString& facility) {
    const qint32 planned = mSource->Position() - mPlannedFrom;
    if (planned >= 0 && planned < qint32(mPlannedMatches.size())) {
        const RecordMatch& match = mPlannedMatches[std::size_t(planned)];
        // A count below 0 means planning found no match, so nothing is written.
        return match.count < 0 || writeMatch(record, number, match);
    }
    LimsMatchFinder finder;
    // An unmatched record is not a failure.
    if (!finder.MatchExists(*mCatalogue, record, facility, recordCodes()))
        return true;
    reportMatchCount(finder.RecordCount(), number);
    for (; !finder.EOF_(); finder.MoveNext()) {
        const VariableCatalogue::Record variable = finder.CurrentTypeVarRec();
        if (!variable)
            continue;
        const QVariant result = finder.getCustomResult();
        // A variable with a null custom result is skipped; the others are still written.
        if (!result.isNull() && !writeToVariable(record, *variable, result))
            return false;
    }
    return true;
}

// Notes each record's location-and-test codes from the catalogue, indexed by position, so matching
// can take them without a lookup per record; a null record stores 0. The reader's position is
// restored afterwards.
void ImportRun::noteRecordCodes() {
    mRecordCodes.clear();
    mRecordCodes.reserve(std::size_t(mSource->RecordCount()));
    const qint32 start = mSource->Position();
    for (mSource->MoveTo(0); !mSource->EOF_LimsRec(); mSource->MoveNext_LimsRec()) {
        const LimsMatch* record = mSource->Get_LimsRec();
        mRecordCodes.push_back(record ? mCatalogue->LocTestCodes(record->LimsLocation, record->LimsTest) : 0);
    }
    mSource->MoveTo(start);
}

// Nullopt for a position outside the noted codes.
std::optional<std::size_t> ImportRun::recordCodes() const {
    const qint32 position = mSource->Position();
    if (position < 0 || position >= qint32(mRecordCodes.size()))
        return std::nullopt;
    return mRecordCodes[std::size_t(position)];
}

// Takes the finder's record count before walking it, and keeps only its non-null variables.
ImportRun::RecordMatch ImportRun::matchOf(LimsMatchFinder& finder) {
    RecordMatch match{finder.RecordCount(), {}};
    for (; !finder.EOF_(); finder.MoveNext())
        if (VariableCatalogue::Record variable = finder.CurrentTypeVarRec())
            match.variables.push_back(std::move(variable));
    return match;
}

// The planned path writes the record's own result to every variable; a null result writes nothing.
bool ImportRun::writeMatch(const LimsMatch& record, qint32 number, const RecordMatch& match) {
    reportMatchCount(match.count, number);
    if (record.LimsResult.isNull())
        return true;
    for (const VariableCatalogue::Record& variable : match.variables)
        if (!writeToVariable(record, *variable, record.LimsResult))
            return false;
    return true;
}

// Writes to the slot that holds the collected date for the variable's type. The source status sets
// the approval level: empty or '1' uses the variable's own level, other text is converted, e.g.
// '3' gives 3 and non-numeric text gives 0.
bool ImportRun::writeToVariable(const LimsMatch& record, const VariableRecord& variable,
                                const QVariant& result) {
    const OleDate date = VarTypeFunctions::VarTypeSlotStart(record.LimsCollectedDate, variable.gVarType());
    const QString status = record.LimsResultStatus.toString();
    const qint32 approval =
        (status.isEmpty() || status == u"1"_s) ? variable.gDataApproval() : status.toInt();
    return WriteValue(result, record.LIMSResultComment, variable, date, record.LimsUnits.toString(),
                      record.LimsAINFO, approval);
}

// Reads the facility's LIMS records with source recovery; a failed read drops the source
// connection before the next attempt.
bool ImportRun::TXT_Query() {
    return withRecovery(u"SOURCE"_s, u"source"_s, u"LIMS"_s, mStats.sourceConnectionFailures, [this] {
        gLogger->WriteLog(u"TXT_Query(): "_s + mSource->LogLimsQuery(), 3);
        QElapsedTimer timer;
        timer.start();
        bool failed = true;
        mSource->ReadLIMSdata(failed);
        if (failed) {
            mSource->DestroyConnection();
            return false;
        }
        // Records served again count for this facility too, at the cost of the read that got them.
        if (!mSource->ReusedRecords())
            mLastReadSeconds = std::max(timer.nsecsElapsed() / 1e9, MinimumSeconds);
        mStats.readSeconds += mLastReadSeconds;
        mStats.recordsRead += mSource->RecordCount();
        return true;
    });
}

// Counts every write call, which the batch limit measures, and outside a batch retries, dropping
// the writer's connection after each failure so the next attempt opens a new one.
bool ImportRun::writeWithRecovery(const std::function<bool()>& write) {
    ++mWriteCalls;
    if (mWriter->InBatch())
        return write(); // a failure ends the batch, which is then redone value by value
    return withRecovery(u"TARGET"_s, u"Tidewell"_s, u"Tidewell"_s, mStats.targetConnectionFailures, [&] {
        if (write())
            return true;
        mWriter->DestroyConnection();
        return false;
    });
}

// Runs attempt up to the configured number of times; each failure is counted, logged and followed
// by the configured wait, even after the last attempt. With 0 attempts nothing is tried and false
// is returned. With 3, the lines announce 3, 2 and 1 remaining, and the level 0 retry line appears
// before attempts 2 and 3 only.
bool ImportRun::withRecovery(const QString& group, const QString& peer, const QString& system,
                             qint32& failures, const std::function<bool()>& attempt) {
    const qint32 attempts = recoveryAttempts(group);
    const QString secondsKey = group + u"\\RECOVERY\\SECONDS"_s;
    for (qint32 number = 1; number <= attempts; ++number) {
        if (attempt())
            return true;
        ++failures;
        ReportActivity(u"Connection error occured while communicating with "_s + peer +
                           u". Will attempt to re-connect to source for "_s +
                           QString::number(attempts - number + 1) + u" times"_s,
                       1);
        const qint32 seconds = gConfig->Integer(secondsKey);
        ReportActivity(u"Waiting for "_s + QString::number(seconds) +
                           u" seconds before attempting to re-connect ... "_s,
                       1);
        if (number < attempts)
            ReportActivity(system + u" connection lost, retrying in "_s + QString::number(seconds) +
                               u" s (attempt "_s + QString::number(number + 1) + u" of "_s +
                               QString::number(attempts) + u")"_s,
                           0);
        ResponsiveWait::Sleep(seconds * 1000);
    }
    ReportActivity(u"Unable to connect to "_s + peer + u"."_s, 0);
    return false;
}

// The configured attempts per group, read once and then kept for the rest of this run object.
qint32 ImportRun::recoveryAttempts(const QString& group) {
    auto known = mRecoveryAttempts.constFind(group);
    if (known == mRecoveryAttempts.cend())
        known = mRecoveryAttempts.insert(group, gConfig->Integer(group + u"\\RECOVERY\\ATTEMPTS"_s));
    return *known;
}

// Converts the result, then writes its value (with additional info) and a comment, each through
// recovery. False only when a write failed past recovery; a result giving neither value nor
// comment is reported and passed over.
bool ImportRun::WriteValue(const QVariant& result, const QString& comment, const VariableRecord& variable,
                           const OleDate& date, const QString& sourceUnit,
                           const std::shared_ptr<FieldTable>& sourceFields, qint32 approval) {
    const DeterminedValue determined = DetermineValue(result, variable, sourceUnit, *mConverter);
    std::optional<QString> commentPart = determined.commentPart;

    if (determined.writeValue) {
        std::shared_ptr<FieldTable> fields;
        // Additional info is mapped only when the map has entries and the source record carries
        // fields; otherwise the write gets none.
        if (mAdditionalInfo.Count_Map() > 0 && sourceFields && sourceFields->Count() > 0)
            fields = mAdditionalInfo.TransposeSource2Result(sourceFields, variable.gFacilID(),
                                                            *mGatherer->FacilID2ainfoHash());
        const bool written = writeWithRecovery([&] {
            return mWriter->WriteToTidewell(variable.gVarType(), variable.gID(), date, determined.value,
                                            determined.text, approval, fields.get());
        });
        if (!written)
            return false;
        recordWrite(variable, u"Wrote Data"_s, determined.text + u" "_s + variable.gUnits(), false);
    }

    const QString trimmedComment = comment.trimmed();
    // The converted result's comment and the source comment are joined, e.g. 'below limit ' and '
    // lab note' give 'below limit; lab note'; the source comment alone is used trimmed.
    if (!trimmedComment.isEmpty())
        commentPart = commentPart ? commentPart->trimmed() + u"; "_s + trimmedComment : trimmedComment;
    // A comment is written only when the source enables comment writing; otherwise it is dropped,
    // yet it still counts as something the result gave.
    if (commentPart && mSource->CommentWriterEnabled()) {
        const bool written = writeWithRecovery([&] {
            return mWriter->WriteCOMtoTidewell(variable.gVarType(), variable.gID(), date, *commentPart);
        });
        if (!written)
            return false;
        recordWrite(variable, u"Wrote Comment"_s, *commentPart, true);
    }
    if (determined.writeValue || commentPart)
        return true;
    // Neither a value nor a comment: one odd result must not stop the run.
    ReportActivity(u"Skipped source result '"_s + result.toString() + u"' for "_s + variable.gFacilID() +
                       u":"_s + QString::number(variable.gNumber()) +
                       u": it gives neither a value nor a comment"_s,
                   1);
    return true;
}

// Turns the writer's result fields for the last call into counts and lines. A refused value or
// comment counts as skipped and nothing else is counted; a refused additional-info row is
// reported, but the value itself still counts.
void ImportRun::recordWrite(const VariableRecord& variable, const QString& kind, const QString& text,
                            bool isComment) {
    const OleDate date = mWriter->PerformedWriteDateStamp;
    const QString what = isComment ? u"comment"_s : u"value"_s;
    if (!mWriter->TargetRefusal.isEmpty()) {
        ++mStats.skippedWrites;
        reportRefusal(what, variable, date, mWriter->TargetRefusal);
        return;
    }
    if (!isComment && !mWriter->AINFOrefusal.isEmpty())
        reportRefusal(u"additional info"_s, variable, date, mWriter->AINFOrefusal);
    const QString line = writeLine(kind, date, variable, text);
    if (mWriter->PerformedLogicalWrite) {
        ++mStats.logicalWrites;
        ReportActivity(line, 0);
        // The progress call goes through the logger's deferral when it accepts it; otherwise it is
        // made at once.
        if (!isComment && !gLogger->Defer([this] { mProgress->ValueWritten(); }))
            mProgress->ValueWritten();
        const qint16 fields = mWriter->PerformedAINFOfieldsLogicalWrite;
        if (!isComment && fields > 0) {
            const QString ainfo = writeLine(u"Wrote AINFO"_s, date, variable, QString::number(fields)) +
                                  u" additional info fields"_s;
            // The AINFO count line goes to the activity report only when configured to TRUE;
            // otherwise only to the log at level 1.
            if (gConfig->item(u"TARGET\\AINFO\\LOGNUMBERWRITES"_s) == u"TRUE"_s)
                ReportActivity(ainfo, 0);
            else
                gLogger->WriteLog(ainfo, 1);
        }
    }
    // Counted apart from logical writes: in test mode a write is logical but not physical.
    if (mWriter->PerformedPhysicalWrite)
        ++mStats.physicalWrites;
    // A refusal by lock date or approval level counts as skipped and is reported at level 1.
    if (mWriter->ApprovalLevelDisabledWrite) {
        ++mStats.skippedWrites;
        ReportActivity(u"Approval Level of Data (Or Lock Date) disallowed interface to write "_s +
                           (isComment ? u"comment"_s : u"record"_s) + u" '"_s + line + u"'"_s,
                       1);
    }
}

void ImportRun::reportRefusal(const QString& what, const VariableRecord& variable, const OleDate& slot,
                              const QString& reason) {
    ReportActivity(u"Tidewell refused the "_s + what + u" of "_s + variable.gFacilID() + u":"_s +
                       QString::number(variable.gNumber()) + u" ("_s + variable.gName() + u") for "_s +
                       slot.format(OleDate::UsSlashed) + u": "_s + reason,
                   0);
}

// Reports the run's counts and rates. Elapsed and read times are floored to MinimumSeconds before
// dividing, e.g. 1200 records read in 4 s give 300 records per second; the write rate divides by
// the whole run's elapsed time.
void ImportRun::LogSessionStatistics() {
    double elapsed = secondsSinceMidnight() - mRunStart;
    if (elapsed < MinimumSeconds)
        elapsed = MinimumSeconds;
    const double readSeconds = std::max(mStats.readSeconds, MinimumSeconds);
    const auto line = [](const QString& label, const QString& value) {
        ReportActivity(u" "_s + label + u"\t"_s + value, 0);
    };
    const auto number = [](double value, qint16 decimals) {
        return NumberText::ToText(RoundDecimal(value, decimals));
    };
    ReportActivity(u"Session Statistics :"_s, 0);
    line(u"# of Logical Write Transactions   : "_s, QString::number(mStats.logicalWrites));
    line(u"# of Physical Write Transactions  : "_s, QString::number(mStats.physicalWrites));
    line(u"# of Skipped Write Transactions   : "_s, QString::number(mStats.skippedWrites));
    line(u"# of Source Connection Failures   : "_s, QString::number(mStats.sourceConnectionFailures));
    line(u"# of Target Connection Failures   : "_s, QString::number(mStats.targetConnectionFailures));
    line(u"# Seconds Elapsed                 : "_s, number(elapsed, 0));
    line(u"# Read Total Records              : "_s, QString::number(mStats.recordsRead));
    line(u"# Read Records per Second         : "_s, number(mStats.recordsRead / readSeconds, 2));
    line(u"# Write Transactions per Second   : "_s, number(mStats.logicalWrites / elapsed, 2));
}
