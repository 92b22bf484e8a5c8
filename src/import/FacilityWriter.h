#pragma once

#include "tidewell/DataValue.h"
#include "util/HashTable.h"
#include "util/OleDate.h"

#include <QString>
#include <QtGlobal>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class DbConnection;
class FacilityDataInterfaces;
class CodedError;

// Writes the values, comments and additional-info fields of an import into one Tidewell
// facility. It never writes before the facility's lock date, never replaces a value approved
// above the level it writes with, and in test mode checks and counts everything but stores
// nothing. The result fields describe the last write call only.
class FacilityWriter {
public:
    // Column name -> value text; an empty value stores null.
    using AdditionalInfo = HashTable<QString>;

    static constexpr int MaxCommentLength = 2000;

    FacilityWriter();
    ~FacilityWriter();
    FacilityWriter(const FacilityWriter&) = delete;
    FacilityWriter& operator=(const FacilityWriter&) = delete;

    // Results of the last write call, read by the import run. (The spellings are the system's.)
    bool PerformedPhysicalWrite = false;     // stored in the database
    bool PerformedLogicalWrite = false;      // accepted; in test mode: would have been stored
    bool ApprovalLevelDisabledWrite = false; // refused by the lock date or the stored approval level
    OleDate PerformedWriteDateStamp;         // the date written or refused
    qint16 PerformedAINFOfieldsLogicalWrite = 0;
    qint16 PerformedAINFOfieldsPhysicalWrite = 0;
    // Tidewell refused the value or comment for what it holds (too long, a procedure error, a
    // per-second variable): the database's text; empty when it did not.
    QString TargetRefusal;
    // Tidewell refused the additional-info row of the value, which itself was written.
    QString AINFOrefusal;

    void TestMode(bool on) { mTestMode = on; }
    void FacilID(const QString& facilityId) { mFacilID = facilityId; }
    void LockDate(const OleDate& lockDate) { mLockDate = lockDate; }
    // The run's write-as user for the audit columns; empty: the interface's own name.
    void WriteAsUser(const QString& user) { mWriteAsUser = user; }
    // Closes and drops the facility connection; the next write opens a fresh one.
    void DestroyConnection();
    // Probes the facility connection with a query on approvalini.
    bool ConnectionAlive();

    // A batch: the writes that follow go into one transaction without a probe before each; the
    // first that fails (the database refused it, or the connection went) ends the call with false
    // instead of being reported, so that the caller can redo the batch value by value. False: no
    // batch (no usable connection, or a backend that takes no batches); nothing was started.
    bool BeginBatch();
    // False: the commit failed; the caller aborts the batch and redoes it.
    bool CommitBatch();
    // Undoes the batch's writes. A lost connection stays for the next write's probe to find.
    void AbortBatch();
    bool InBatch() const { return mInBatch; }
    // In a batch on a connection that pipelines, the value seeks of the coming writes go out
    // together before them: PlanSeek names one, PrefetchSeeks sends them all and keeps the
    // answers, which the writes use until they write the slot themselves. False: the batch failed.
    bool SeeksAhead() const;
    void PlanSeek(const QString& VarType, qint32 varid, const OleDate& Datestamp);
    bool PrefetchSeeks();

    // False: nothing could be written (no facility or lock date, no usable connection, the
    // connection lost on the way); the caller destroys the connection, waits and calls again.
    // True: written or refused (by the lock date, the approval level or the database for the
    // value's content), as the result fields tell.
    bool WriteToTidewell(const QString& VarType, qint32 varid, const OleDate& Datestamp, double CurValue,
                         const QString& TextValue, qint32 ApprovalLevel,
                         const AdditionalInfo* AdditionalInfoHash = nullptr);
    // As WriteToTidewell, for a comment (cut to 2000 characters). Only the lock date applies, not
    // the approval level.
    bool WriteCOMtoTidewell(const QString& VarType, qint32 varid, const OleDate& Datestamp,
                            const QString& Comment);

private:
    // A value's slot: intervals per day (0 for daily values), variable and day number.
    struct Slot {
        qint32 intervals;
        qint32 varid;
        double date;
        auto operator<=>(const Slot&) const = default;
    };
    static Slot slotOf(const QString& varType, qint32 varid, const OleDate& datestamp);
    // The prefetched answer for the slot, else the seek's.
    std::optional<DataValue> seekSlot(const Slot& slot,
                                      const std::function<std::optional<DataValue>()>& seek);

    // The four results that every write call starts from (a comment keeps the field counts).
    void resetWriteResults();
    // Opens the connection when there is none and probes it.
    bool ensureConnection();
    bool openConnection();
    // Refuses a type whose values have no stored procedures; false when it did.
    bool hasInterfaces(const QString& varType, qint32 varid, qint32 intervalsPerDay, const OleDate& date);
    // After a failed statement: true when the database refused the value for its content (the
    // call is finished); false (call again) for a failure about the server or the session.
    bool settleFailure(const CodedError& error, const OleDate& date);
    // The failure is a verdict on the values, and the connection still answers.
    bool refusedOnLiveConnection(const CodedError& error);
    bool writeValue(const OleDate& date, qint32 approvalLevel,
                    const std::function<std::optional<DataValue>()>& seek,
                    const std::function<void()>& store);
    bool writeComment(const OleDate& date, const std::function<void()>& store);
    void refuse(const OleDate& date);
    void accept(const OleDate& date);
    bool WriteToTidewellainfo(const QString& varType, qint32 varid, const OleDate& date,
                              const AdditionalInfo& fields);
    // Selects the row of the value, sets the fields and stores it; inserting tells whether no row
    // was there. The field being set is kept in whenKey and whenValue for a failure's dump.
    void storeAinfoRow(const QString& varType, qint32 varid, const OleDate& date,
                       const AdditionalInfo& fields, bool& inserting, QString& whenKey, QString& whenValue);
    void logAinfoFailure(const CodedError& error, const QString& whenKey, const QString& whenValue,
                         qint32 varid, const OleDate& date, const AdditionalInfo& fields) const;

    QString mFacilID = QStringLiteral("0");
    OleDate mLockDate;
    bool mTestMode = false;
    bool mInBatch = false;
    std::unique_ptr<DbConnection> mConnection;
    QString mWriteAsUser;
    std::unique_ptr<FacilityDataInterfaces> mInterfaces;
    std::vector<Slot> mPlanned;
    std::map<Slot, std::optional<DataValue>> mPrefetched;
};
