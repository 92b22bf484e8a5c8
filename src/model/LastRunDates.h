#pragma once

#include "util/HashTable.h"
#include "util/OleDate.h"

#include <QString>
#include <optional>

class DbConnection;

// The import period of every facility in a run: last-run dates of the collector (r7_server_run),
// the facilities' lock dates, and the run's default start and end. At the end of a facility's
// import it stores the new last-run date and may queue a recalculation.
class LastRunDates {
public:
    LastRunDates();

    // True once the row holds the date, also when the commit's answer was lost but the row,
    // read again, shows it stored.
    bool PersistLastRunDate(qint32 interfaceId, const QString& facilityId, const OleDate& lastRun);
    // The date the facility's r7_server_run row holds; nullopt without a row or date. Throws.
    static std::optional<OleDate> StoredLastRun(DbConnection& root, qint32 interfaceId,
                                                const QString& facilityId);
    // Reads the stored last-run dates for a service run; other runs start at the default start.
    bool ReadTidewell(qint32 interface_id, DbConnection& aRootCNN, bool serviceRun);
    // Why the last ReadTidewell failed; empty after one that read (no row at all is no failure).
    const QString& ReadFailure() const { return mReadFailure; }
    bool ReadTidewellFacilLockDates(const QString& RequestedFacilityTilda);
    OleDate startdate(const QString& facilityId);
    OleDate enddate(const QString& facilityId) const;
    OleDate LockDate(const QString& facilityId) const;
    // True when the facility's lock date was read.
    bool HasLockDate(const QString& facilityId) const;
    // Why the facility's lock date could not be read; empty when it was, or was never asked for.
    QString LockDateFailure(const QString& facilityId) const;
    bool ViolatesLockDate(const QString& facilityId) const;
    // The window is counted in whole seconds, cut down, never rounded up: the date texts of the
    // source query hold no fraction, and the end stored as the next start is the query's own end.
    void DefaultStart(const OleDate& start) { mDefaultStart = start.truncatedToSecond(); }
    void DefaultEnd(const OleDate& end) { mDefaultEnd = end.truncatedToSecond(); }
    // The run's write-as user for the audit columns of what it stores; empty: the interface's own name.
    void WriteAsUser(const QString& user) { mWriteAsUser = user; }

private:
    QString mWriteAsUser;
    // Keeps the later date when a facility has more than one r7_server_run row, with a warning.
    void keepLatestLastRun(const QString& facilityId, const OleDate& lastRun);
    // False, with the reason, when the facility's settings cannot be read.
    static bool readLockDate(const QString& facilityId, OleDate& lockDate, QString& failure);
    void submitCalcRequest(DbConnection& root, const QString& facilityId, const OleDate& lastRun);
    // Writes the facility's r7_server_run row with the audit and workstation columns.
    void storeLastRun(DbConnection& root, qint32 interfaceId, const QString& facilityId,
                      const OleDate& lastRun) const;

    OleDate mDefaultStart;
    OleDate mDefaultEnd;
    HashTable<OleDate> mLastRuns;
    HashTable<OleDate> mLockDates;
    HashTable<QString> mLockDateFailures;
    QString mReadFailure;
};
