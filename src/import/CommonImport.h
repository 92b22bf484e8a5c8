#pragma once

#include "util/ZumDate.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class CommonFacilityWriter;
class CommonTypeLimsMatchRec;
class CommonTypeVar;
class CommonTypeVarRec;
class CommonUnitConvert;
class CommonVarGatherer;
class CustomSource;
struct ImportRequest;
template <typename Value> class HashTable;

// One import: for every facility of a prepared gatherer, reads the LIMS results of its window,
// finds the variables each result belongs to and writes values, comments and additional-info
// fields, retrying failed reads and writes; ends with the session statistics.
class CommonImport {
public:
    CommonImport();
    ~CommonImport();
    CommonImport(const CommonImport&) = delete;
    CommonImport& operator=(const CommonImport&) = delete;

    // True when the run reached its end with every facility imported; false when it stopped
    // early or left a facility out (which then keeps its last-run date).
    bool StartImport(CommonVarGatherer& gatherer, const ImportRequest& request);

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

    bool importFacility(const QString& facility);
    // Why the facility cannot be imported at all; empty when it can.
    QString unimportable(const QString& facility) const;
    void leaveOut(const QString& facility, const QString& reason);
    bool writeRecord(const CommonTypeLimsMatchRec& record, qint32 number, const QString& facility);
    bool TXT_Query();
    bool WriteValue(const QVariant& result, const QString& comment, const CommonTypeVarRec& variable,
                    const ZumDate& date, const QString& sourceUnit,
                    const std::shared_ptr<FieldTable>& sourceFields, qint32 approval);
    // Calls write until it succeeds, under the target recovery schedule.
    bool writeWithRecovery(const std::function<bool()>& write);
    // Runs attempt until it succeeds, at most <group>\RECOVERY\ATTEMPTS times with the waits of
    // <group>\RECOVERY\SECONDS between; the attempt drops its connection when it fails. The
    // system names the database in the retry line that every verbosity shows.
    bool withRecovery(const QString& group, const QString& peer, const QString& system, qint32& failures,
                      const std::function<bool()>& attempt);
    void recordWrite(const CommonTypeVarRec& variable, const QString& kind, const QString& text,
                     bool isComment);
    static void reportRefusal(const QString& what, const CommonTypeVarRec& variable, const ZumDate& slot,
                              const QString& reason);
    void LogSessionStatistics();

    std::unique_ptr<CommonTypeVar> mCatalogue;
    CommonVarGatherer* mGatherer = nullptr;
    std::unique_ptr<CustomSource> mSource;
    std::unique_ptr<CommonUnitConvert> mConverter;
    std::unique_ptr<CommonFacilityWriter> mWriter;
    bool mTestMode = false;
    // The service's runs store each facility's last-run date.
    bool mStoreLastRuns = false;
    // The collector's write-as user, named in the audit columns of this run's writes.
    QString mWriteAsUser;
    Statistics mStats;
    double mRunStart = 0;
    double mLastReadSeconds = 0; // of the last read that went to the source
};
