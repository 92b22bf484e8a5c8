/*
 * Writes values, comments and additional-info rows for one facility through a connection that is
 * opened on first use, and through its FacilityDataInterfaces. Each write resets the result flags
 * and opens or probes the connection. It then maps the variable type to a slot: a day, or an
 * interval start for a count of intervals per day. Values dated before the lock date are refused,
 * and so are those whose stored status outranks the new approval level; anything else is stored
 * unless in test mode. A refusal of the value on a live connection lands in TargetRefusal; other
 * failures return false for the caller's recovery schedule. Batches wrap writes in a transaction
 * and pipeline; PlanSeek and PrefetchSeeks send all planned seeks before any answer is read, and
 * CommitBatch or AbortBatch ends the batch.
 */
#include "import/FacilityWriter.h"

#include "core/ProcessObjects.h"
#include "import/FacilityDataInterfaces.h"
#include "logging/LogWriter.h"
#include "sql/DbConnection.h"
#include "sql/DbUpdatableRow.h"
#include "sql/ServerTime.h"
#include "tidewell/DailyComments.h"
#include "tidewell/DailyData.h"
#include "tidewell/DataValue.h"
#include "tidewell/IntervalData.h"
#include "tidewell/TidewellConnections.h"
#include "util/CodedError.h"
#include "util/VarTypeFunctions.h"

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace VarTypeFunctions;

namespace {

// The intervals-per-day count that marks per-second data. Slots with this count are never planned
// or written.
constexpr qint32 SecondsPerDay = 86400;

const QString AinfoDumpPrefix = u"CommonFacilityWriter.WriteToTidewellainfo(): "_s;

QString fieldLine(const QString& prefix, const QString& key, const QString& value) {
    return prefix + u" ["_s + key + u"] "_s + value;
}

// The first characters of a comment that fit the comment column, without splitting a
// surrogate pair (which no database would store).
QString cutComment(const QString& comment) {
    // Example: with a limit of n and a high surrogate at position n-1, only n-1 characters are
    // kept, so the pair is dropped whole.
    qsizetype length = std::min<qsizetype>(comment.size(), FacilityWriter::MaxCommentLength);
    if (length < comment.size() && length > 0 && comment.at(length - 1).isHighSurrogate())
        --length;
    return comment.left(length);
}

} // namespace

FacilityWriter::FacilityWriter() = default;

FacilityWriter::~FacilityWriter() {
    DestroyConnection();
}

void FacilityWriter::DestroyConnection() {
    mInterfaces.reset(); // their commands go before the connection
    if (!mConnection)
        return;
    try {
        mConnection->Close();
    } catch (const CodedError&) {
        // the connection is dropped anyway
    }
    mConnection.reset();
}

// This short-circuits: without a connection or interfaces, no probe query runs.
bool FacilityWriter::ConnectionAlive() {
    return mConnection && mInterfaces && mInterfaces->ConnectionAlive();
}

// A batch needs a facility, a lock date and a connection that passes the probe. A BeginBatch while
// a batch is open is refused, not nested.
bool FacilityWriter::BeginBatch() {
    if (mInBatch || mFacilID.isEmpty() || mLockDate == OleDate() || !ensureConnection())
        return false;
    // ODBC drivers differ in what a transaction holds back; they write value by value.
    if (mConnection->backend() == DbBackend::Odbc)
        return false;
    try {
        // If either call throws, the batch is not marked as begun, so the writes go one by one.
        mConnection->BeginTransaction();
        mConnection->StartPipeline();
    } catch (const CodedError&) {
        return false;
    }
    mInBatch = true;
    return true;
}

// Only PostgreSQL batches seek ahead; other backends answer each seek when it is asked.
bool FacilityWriter::SeeksAhead() const {
    return mInBatch && mConnection && mConnection->backend() == DbBackend::Postgres;
}

// Daily slots (count 0) are planned too. Per-second slots and slots before the lock date are left
// out, because their writes return before any seek.
void FacilityWriter::PlanSeek(const QString& VarType, qint32 varid, const OleDate& Datestamp) {
    const Slot slot = slotOf(VarType, varid, Datestamp);
    if (mInBatch && slot.intervals != SecondsPerDay && OleDate(slot.date) >= mLockDate)
        mPlanned.push_back(slot);
}

// Taking the plan empties it even when no prefetch happens. Sorting and removing duplicates sends
// one seek per slot, even for a slot planned twice. Every send goes out before the first receive,
// so the answers come back through one pipeline, in the order they were sent.
bool FacilityWriter::PrefetchSeeks() {
    std::vector<Slot> planned = std::exchange(mPlanned, {});
    mPrefetched.clear();
    if (!SeeksAhead() || !mConnection->Pipeline())
        return true; // every seek waits for its answer
    std::ranges::sort(planned);
    planned.erase(std::unique(planned.begin(), planned.end()), planned.end());
    try {
        for (const Slot& slot : planned) {
            const OleDate date(slot.date);
            if (slot.intervals == 0)
                mInterfaces->Daily().SendSeekDateVarId(date, slot.varid);
            else
                mInterfaces->Interval(slot.intervals).SendSeekData(date, slot.varid);
        }
        for (const Slot& slot : planned)
            mPrefetched.emplace(slot, slot.intervals == 0
                                          ? mInterfaces->Daily().ReceiveSeekDateVarId(OleDate(slot.date))
                                          : mInterfaces->Interval(slot.intervals).ReceiveSeekData());
    } catch (const CodedError&) {
        // A failed prefetch keeps no partial answers, so every later seek asks directly.
        mPrefetched.clear();
        return false;
    }
    return true;
}

// A daily type maps any time of a day to {0, varid, that day}. Two datestamps with the same
// VarTypeSlotStart share a slot, and so share one prefetched answer.
FacilityWriter::Slot FacilityWriter::slotOf(const QString& varType, qint32 varid, const OleDate& datestamp) {
    if (IsDailyType(varType))
        return {0, varid, datestamp.datePart().days()};
    return {VarTypeIntervalsPerDay(varType), varid, VarTypeSlotStart(datestamp, varType).days()};
}

// A prefetched answer is used even when it is an empty optional; only a slot without one runs the
// seek.
std::optional<DataValue> FacilityWriter::seekSlot(const Slot& slot,
                                                  const std::function<std::optional<DataValue>()>& seek) {
    const auto prefetched = mPrefetched.find(slot);
    return prefetched != mPrefetched.end() ? prefetched->second : seek();
}

// Outside a batch there is nothing to commit. On failure mInBatch stays set, so AbortBatch still
// rolls back or drops the session.
bool FacilityWriter::CommitBatch() {
    if (!mInBatch)
        return true;
    try {
        mConnection->CommitTransaction();
    } catch (const CodedError&) {
        return false; // whether the commit landed is unknown: the caller aborts and redoes the batch
    }
    mInBatch = false;
    mPrefetched.clear();
    return true;
}

void FacilityWriter::AbortBatch() {
    if (!mInBatch)
        return;
    // The batch state is cleared first, so the writes that redo the batch go value by value.
    mInBatch = false;
    mPrefetched.clear();
    mPlanned.clear();
    if (!mConnection)
        return;
    if (mConnection->LostConnection()) {
        // The next write finds the session gone through its probe and recovers as always.
        mConnection->RollbackTransaction();
        return;
    }
    // A failed pipeline leaves libpq with answers it will not give: a new session replaces it.
    if (mConnection->backend() == DbBackend::Postgres) {
        DestroyConnection();
        return;
    }
    // Other backends keep their session and only roll back.
    mConnection->RollbackTransaction();
}

bool FacilityWriter::WriteToTidewell(const QString& VarType, qint32 varid, const OleDate& Datestamp,
                                     double CurValue, const QString& TextValue, qint32 ApprovalLevel,
                                     const AdditionalInfo* AdditionalInfoHash) {
    // The flags are reset before any early return, so a caller never reads the previous write's
    // results.
    resetWriteResults();
    PerformedAINFOfieldsLogicalWrite = 0;
    PerformedAINFOfieldsPhysicalWrite = 0;
    AINFOrefusal.clear();
    if (mFacilID.isEmpty() || mLockDate == OleDate() || !ensureConnection())
        return false;

    const Slot slot = slotOf(VarType, varid, Datestamp);
    const OleDate date(slot.date);
    bool written = false;
    if (slot.intervals == 0) {
        written = writeValue(
            date, ApprovalLevel,
            [&] { return seekSlot(slot, [&] { return mInterfaces->Daily().SeekDateVarId(date, varid); }); },
            [&] {
                // The slot's prefetched answer is dropped before storing, so a later write to the
                // same slot in this batch seeks again and sees this value.
                mPrefetched.erase(slot);
                mInterfaces->Daily().WriteData(date, varid, CurValue, TextValue, ApprovalLevel);
            });
    } else {
        // Per-second data returns true with TargetRefusal filled in, so it is settled as a refusal
        // and not retried.
        if (!hasInterfaces(VarType, varid, slot.intervals, date))
            return true;
        const auto interval = [&]() -> IntervalData& { return mInterfaces->Interval(slot.intervals); };
        written = writeValue(
            date, ApprovalLevel,
            [&] { return seekSlot(slot, [&] { return interval().SeekData(date, varid); }); },
            [&] {
                gLogger->WriteLog(u"Writing DD Value to database."_s, 9);
                mPrefetched.erase(slot);
                interval().WriteData(date, date, varid, CurValue, TextValue, ApprovalLevel);
            });
    }

    // The fields belong to the value: none for a refused one.
    if (written && AdditionalInfoHash && !ApprovalLevelDisabledWrite && TargetRefusal.isEmpty() &&
        AdditionalInfoHash->Count() > 0 && !WriteToTidewellainfo(VarType, varid, date, *AdditionalInfoHash)) {
        gLogger->WriteLog(u"CommonFacilityWriter.WriteToTidewell() : WriteToTidewellainfo returned failure "
                          u"during write of Additional Info Fields"_s,
                          9);
        // Writing the value again with its fields loses nothing; a refused row is reported.
        if (AINFOrefusal.isEmpty())
            return false;
    }
    return written;
}

// Comments run no status seek: only the lock date can refuse them. A daily comment is keyed by the
// date part; an interval comment uses the slot start as both of its dates.
bool FacilityWriter::WriteCOMtoTidewell(const QString& VarType, qint32 varid, const OleDate& Datestamp,
                                        const QString& Comment) {
    resetWriteResults();
    if (mFacilID.isEmpty() || mLockDate == OleDate() || !ensureConnection())
        return false;
    // Cut before writing, so an over-long comment is stored shortened.
    const QString comment = cutComment(Comment);

    if (IsDailyType(VarType)) {
        const OleDate date = Datestamp.datePart();
        return writeComment(date, [&] { mInterfaces->Comments().WriteData(date, varid, comment); });
    }
    const qint32 intervals = VarTypeIntervalsPerDay(VarType);
    const OleDate slot = VarTypeSlotStart(Datestamp, VarType);
    if (!hasInterfaces(VarType, varid, intervals, slot))
        return true;
    return writeComment(slot,
                        [&] { mInterfaces->Interval(intervals).WriteComment(slot, slot, varid, comment); });
}

void FacilityWriter::resetWriteResults() {
    PerformedPhysicalWrite = false;
    PerformedLogicalWrite = false;
    ApprovalLevelDisabledWrite = false;
    PerformedWriteDateStamp = OleDate();
    TargetRefusal.clear();
}

// Inside a batch, the per-value probe is skipped.
bool FacilityWriter::ensureConnection() {
    if (mInBatch)
        return mConnection != nullptr; // probed when the batch began
    if (!mConnection && !openConnection())
        return false;
    // A connection that fails the probe stays until DestroyConnection.
    return ConnectionAlive();
}

// An unusable connection setup returns false without a message, while an error from opening is
// reported at level 1. The interfaces are made only after the connection has opened.
bool FacilityWriter::openConnection() {
    try {
        const TidewellConnections connections(*gConfig);
        if (!connections.usable())
            return false;
        mConnection = connections.openFacility(mFacilID);
    } catch (const CodedError& error) {
        ReportActivity(
            u"Unable to Open Connection to Tidewell. Error : "_s + TidewellConnections::errorText(error), 1);
        return false;
    }
    mInterfaces = std::make_unique<FacilityDataInterfaces>(*mConnection, mWriteAsUser);
    return true;
}

// Returns false only for per-second data, after filling in the refusal text and date.
bool FacilityWriter::hasInterfaces(const QString& varType, qint32 varid, qint32 intervalsPerDay,
                                   const OleDate& date) {
    if (intervalsPerDay != SecondsPerDay)
        return true;
    PerformedWriteDateStamp = date;
    TargetRefusal = u"Variable "_s + QString::number(varid) + u" of type '"_s + varType +
                    u"' holds per-second data, for which Tidewell has no stored procedures"_s;
    return false;
}

// Both must hold: the error's kind is a refusal, and the probe still answers. A refusal seen on a
// dead session is tried again, not settled.
bool FacilityWriter::refusedOnLiveConnection(const CodedError& error) {
    // The error's kind decides; a failing probe catches a session the driver did not tell of.
    return mConnection && mConnection->FailureKind(error) == DbError::Kind::Refusal && ConnectionAlive();
}

// True means the failure is settled as a refusal and kept in TargetRefusal. False means the write
// is tried again or, inside a batch, redone.
bool FacilityWriter::settleFailure(const CodedError& error, const OleDate& date) {
    if (mInBatch)
        return false; // the batch is redone value by value, which tells the failure
    gLogger->WriteLog(QString::number(error.number()) + u" - "_s + error.text(), 0);
    // Anything but a verdict on the value (a time-out, a lock, a full disk, a lost session) is
    // tried again under the recovery schedule.
    if (!refusedOnLiveConnection(error))
        return false;
    PerformedWriteDateStamp = date;
    TargetRefusal = error.text();
    return true;
}

// The lock date is checked before any seek, then the stored status. Example: with a stored status
// of 3, approval level 2 is refused, while level 3 or higher writes. Test mode stores nothing, yet
// still counts a logical write.
bool FacilityWriter::writeValue(const OleDate& date, qint32 approvalLevel,
                                const std::function<std::optional<DataValue>()>& seek,
                                const std::function<void()>& store) {
    if (date < mLockDate) {
        refuse(date);
        return true;
    }
    try {
        const std::optional<DataValue> stored = seek();
        if (stored && approvalLevel < stored->status) {
            refuse(date);
            return true;
        }
        if (!mTestMode) {
            store();
            PerformedPhysicalWrite = true;
        }
        accept(date);
        return true;
    } catch (const CodedError& error) {
        return settleFailure(error, date);
    }
}

bool FacilityWriter::writeComment(const OleDate& date, const std::function<void()>& store) {
    if (date < mLockDate) {
        refuse(date);
        return true;
    }
    try {
        if (!mTestMode) {
            store();
            PerformedPhysicalWrite = true;
        }
        accept(date);
        return true;
    } catch (const CodedError& error) {
        return settleFailure(error, date);
    }
}

// A refusal is not a failure: the write returns true, and ApprovalLevelDisabledWrite tells the
// caller.
void FacilityWriter::refuse(const OleDate& date) {
    ApprovalLevelDisabledWrite = true;
    PerformedWriteDateStamp = date;
}

void FacilityWriter::accept(const OleDate& date) {
    PerformedWriteDateStamp = date;
    PerformedLogicalWrite = true;
}

// whenKey and whenValue live outside the try, so the failure dump can name the field that was
// being set when the error came. A second store is allowed only for an insert, outside a batch,
// and only for a refusal; anything else goes to the outer handler.
bool FacilityWriter::WriteToTidewellainfo(const QString& varType, qint32 varid, const OleDate& date,
                                          const AdditionalInfo& fields) {
    QString whenKey;
    QString whenValue;
    try {
        bool inserting = false;
        try {
            storeAinfoRow(varType, varid, date, fields, inserting, whenKey, whenValue);
        } catch (const CodedError& error) {
            // Another writer (a manual import beside the service) may have added the row between
            // the select and the insert: the key is then taken, and the row is written once more
            // over the one that is there now.
            if (!inserting || mInBatch || mConnection->FailureKind(error) != DbError::Kind::Refusal)
                throw;
            gLogger->WriteLog(AinfoDumpPrefix +
                                  u"the row was not there when read and could not be added ("_s +
                                  error.text() + u"); writing it again"_s,
                              1);
            storeAinfoRow(varType, varid, date, fields, inserting, whenKey, whenValue);
        }
        // In test mode the fields count only as logical writes.
        const auto count = static_cast<qint16>(fields.Count());
        PerformedAINFOfieldsLogicalWrite = count;
        if (!mTestMode)
            PerformedAINFOfieldsPhysicalWrite = count;
        const QString prefix = mTestMode ? u"(Test) Wrote Additional Info [Field] Value :"_s
                                         : u"Wrote Additional Info [Field] Value :"_s;
        const QStringList keys = fields.Keys();
        const QList<QString> values = fields.Values();
        for (qsizetype i = 0; i < keys.size(); ++i)
            gLogger->WriteLog(fieldLine(prefix, keys[i], values[i]), 5);
        return true;
    } catch (const CodedError& error) {
        logAinfoFailure(error, whenKey, whenValue, varid, date, fields);
        // A failure becomes a refusal only outside a batch and on a live connection;
        // WriteToTidewell then returns the value's result and does not fail.
        if (!mInBatch && refusedOnLiveConnection(error))
            AINFOrefusal = error.text();
        return false;
    }
}

// The _I row of the type's data table is loaded by varid and datestamp. inserting is set before
// Store, so the caller can tell a failed insert from a failed update. An empty value is set as a
// null string, not as empty text. In test mode the row is loaded and filled but never stored.
void FacilityWriter::storeAinfoRow(const QString& varType, qint32 varid, const OleDate& date,
                                   const AdditionalInfo& fields, bool& inserting, QString& whenKey,
                                   QString& whenValue) {
    const QStringList keys = fields.Keys();
    const QList<QString> values = fields.Values();
    DbUpdatableRow row(*mConnection, VarTypeDataTable(varType) + u"_I"_s,
                       {{u"varid"_s, varid}, {u"datestamp"_s, QVariant::fromValue(date)}});
    inserting = !row.Load(); // a new row already holds varid and datestamp
    row.Set(u"audituser"_s, AuditUserName(mWriteAsUser));
    row.Set(u"audittimestamp"_s, QVariant::fromValue(TimeUtils::ServerNow()));
    for (qsizetype i = 0; i < keys.size(); ++i) {
        whenKey = keys[i];
        whenValue = values[i];
        row.Set(whenKey,
                whenValue.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(whenValue));
    }
    if (!mTestMode)
        row.Store();
}

// Logs the field and row being written, the error when its number is positive, each error the
// connection holds, then every field. The frame and field lines log at level 9, the error lines at
// level 0.
void FacilityWriter::logAinfoFailure(const CodedError& error, const QString& whenKey,
                                     const QString& whenValue, qint32 varid, const OleDate& date,
                                     const AdditionalInfo& fields) const {
    gLogger->WriteLog(AinfoDumpPrefix + u" Error Handler dump BEGIN --------------------------"_s, 9);
    gLogger->WriteLog(AinfoDumpPrefix + u" WHEN_KEY = "_s + whenKey + u", WHEN_VALUE = "_s + whenValue, 9);
    gLogger->WriteLog(AinfoDumpPrefix + u" WHEN_FACILID = "_s + mFacilID + u", WHEN_VARID = "_s +
                          QString::number(varid) + u", WHEN_DATESTAMP = "_s + date.generalDate(),
                      9);
    if (error.number() > 0)
        gLogger->WriteLog(AinfoDumpPrefix + u"Generic Error # "_s + QString::number(error.number()) +
                              u" - '"_s + error.text() + u" ' occured"_s,
                          0);
    const QList<DbError>& errors = mConnection->Errors();
    for (qsizetype i = 0; i < errors.size(); ++i)
        gLogger->WriteLog(AinfoDumpPrefix + u"Connection Error ("_s + QString::number(i) + u") # "_s +
                              QString::number(errors[i].number) + u" - '"_s + errors[i].description +
                              u" ' occured"_s,
                          0);
    const QStringList keys = fields.Keys();
    const QList<QString> values = fields.Values();
    for (qsizetype i = 0; i < keys.size(); ++i)
        gLogger->WriteLog(fieldLine(AinfoDumpPrefix + u"HASH_DUMP : "_s, keys[i], values[i]), 9);
    gLogger->WriteLog(AinfoDumpPrefix + u" Error Handler dump END   --------------------------"_s, 9);
}
