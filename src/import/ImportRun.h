#pragma once

#include "import/ImportObserver.h"
#include "model/AdditionalInfoMap.h"
#include "util/OleDate.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class FacilityWriter;
class LimsMatch;
class VariableCatalogue;
class VariableRecord;
class LimsMatchFinder;
class UnitConverter;
class VariableGatherer;
class LimsReader;
struct ImportRequest;
template <typename Value> class HashTable;

// One import: for every facility of a prepared gatherer, reads the LIMS results of its window,
// finds the variables each result belongs to and writes values, comments and additional-info
// fields, retrying failed reads and writes; ends with the session statistics.
class ImportRun {
public:
    ImportRun();
    ~ImportRun();
    ImportRun(const ImportRun&) = delete;
    ImportRun& operator=(const ImportRun&) = delete;

    // True when the run reached its end with every facility imported; false when it stopped
    // early or left a facility out (which then keeps its last-run date).
    bool StartImport(VariableGatherer& gatherer, const ImportRequest& request);

    // Counters of the run, for the command line and the tests.
    struct Statistics {
        qint32 logicalWrites = 0;
        qint32 physicalWrites = 0;
        qint32 skippedWrites = 0;
        qint32 sourceConnectionFailures = 0;
        qint32 targetConnectionFailures = 0;
        qint32 recordsRead = 0;
        double readSeconds = 0;
        qint32 facilitiesLeftOut = 0;
    };
    const Statistics& statistics() const { return mStats; }

private:
    using FieldTable = HashTable<QString>;

    enum class Outcome { Done, Cancelled, Failed };
    struct RecordLimits {
        qint32 mostWrites;  // write calls (values and comments)
        qint32 endPosition; // the record to stop before
        bool cancellable;   // asks the progress display before each record
    };

    bool importFacility(const QString& facility);
    // Writes the records from the cursor on within the limits; number counts the records.
    Outcome writeRecords(qint32& number, const RecordLimits& limits, const QString& facility);
    // Up to size writes in one batch of the writer; a batch that fails or cannot start is redone
    // (or done) value by value, with the recovery of every value.
    Outcome writeBatch(qint32& number, qint32 size, const QString& facility);
    Outcome writePlannedBatch(qint32& number, qint32 size, const QString& facility);
    // Names to the writer the slots that the values of the coming records will seek.
    void planSeeks(qint32 mostValues, const QString& facility);
    // Why the facility cannot be imported at all; empty when it can.
    QString unimportable(const QString& facility) const;
    void leaveOut(const QString& facility, const QString& reason);
    // One line a run for the LIMS rows left out for their collection date.
    void reportRowsWithoutCollectionDate() const;
    bool writeRecord(const LimsMatch& record, qint32 number, const QString& facility);
    // The variables of the facility that receive the record, as the finder walks them.
    struct RecordMatch {
        qint32 count = 0; // the finder's count, which names variables the catalogue may lack
        std::vector<std::shared_ptr<VariableRecord>> variables;
    };
    static RecordMatch matchOf(LimsMatchFinder& finder);
    // The catalogue's LocTestCodes of every record of the read, taken once for all the facilities
    // that share it; those of the record at the cursor, when known.
    void noteRecordCodes();
    std::optional<std::size_t> recordCodes() const;
    bool writeMatch(const LimsMatch& record, qint32 number, const RecordMatch& match);
    bool writeToVariable(const LimsMatch& record, const VariableRecord& variable, const QVariant& result);
    bool TXT_Query();
    bool WriteValue(const QVariant& result, const QString& comment, const VariableRecord& variable,
                    const OleDate& date, const QString& sourceUnit,
                    const std::shared_ptr<FieldTable>& sourceFields, qint32 approval);
    // Calls write until it succeeds, under the target recovery schedule.
    bool writeWithRecovery(const std::function<bool()>& write);
    // Runs attempt until it succeeds, at most <group>\RECOVERY\ATTEMPTS times with the waits of
    // <group>\RECOVERY\SECONDS between; the attempt drops its connection when it fails. The
    // system names the database in the retry line that every verbosity shows.
    bool withRecovery(const QString& group, const QString& peer, const QString& system, qint32& failures,
                      const std::function<bool()>& attempt);
    // <group>\RECOVERY\ATTEMPTS, read once a run: every write asks for it.
    qint32 recoveryAttempts(const QString& group);
    void recordWrite(const VariableRecord& variable, const QString& kind, const QString& text,
                     bool isComment);
    static void reportRefusal(const QString& what, const VariableRecord& variable, const OleDate& slot,
                              const QString& reason);
    void LogSessionStatistics();

    AdditionalInfoMap mAdditionalInfo;
    std::unique_ptr<VariableCatalogue> mCatalogue;
    VariableGatherer* mGatherer = nullptr;
    std::unique_ptr<LimsReader> mSource;
    std::unique_ptr<UnitConverter> mConverter;
    std::unique_ptr<FacilityWriter> mWriter;
    bool mTestMode = false;
    // The request's progress display, or one that ignores everything.
    ImportObserver mIgnoredProgress;
    ImportObserver* mProgress = &mIgnoredProgress;
    // The service's runs store each facility's last-run date.
    bool mStoreLastRuns = false;
    // The collector's write-as user, named in the audit columns of this run's writes.
    QString mWriteAsUser;
    Statistics mStats;
    qint32 mWriteCalls = 0;
    QHash<QString, qint32> mRecoveryAttempts;
    // The matches planSeeks found, by record position from mPlannedFrom (count -1: not matched),
    // so that the batch's writes do not match every record again.
    qint32 mPlannedFrom = 0;
    std::vector<RecordMatch> mPlannedMatches;
    std::vector<std::size_t> mRecordCodes;
    double mRunStart = 0;
    double mLastReadSeconds = 0; // of the last read that went to the source
};
