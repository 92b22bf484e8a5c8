/*
 * Holds the import window of each facility in one run. ReadTidewell loads the collector's last-run
 * dates, ReadTidewellFacilLockDates loads each facility's lock date from its own Settings table,
 * and startdate then takes the later of the two, falling back on the default start. After a
 * facility's import, PersistLastRunDate writes the new date to r7_server_run through a
 * schema-owner connection and, when configured, queues a CALCQUEUE request. The read methods
 * report failure by returning false and keeping the reason rather than by throwing.
 */
#include "model/LastRunDates.h"

#include "config/Configuration.h"
#include "core/ProcessObjects.h"
#include "logging/LogWriter.h"
#include "sql/DbConnection.h"
#include "sql/DbRecordset.h"
#include "sql/DbUpdatableRow.h"
#include "tidewell/TidewellConnections.h"
#include "util/CodedError.h"
#include "util/NetInfo.h"

#include <QStringList>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Passed to SetSize at the start of every ReadTidewell, service run or not.
constexpr qint32 LastRunTableSize = 2048;

// The lock date a facility gets when its Settings table has no LockDate row or the value is null.
OleDate noLockDate() {
    return OleDate::fromDate(QDate(1970, 1, 1));
}

} // namespace

// Both ends start at the moment of construction cut to whole seconds, so the window is empty until
// DefaultStart and DefaultEnd are set.
LastRunDates::LastRunDates()
    : mDefaultStart(OleDate::now().truncatedToSecond())
    , mDefaultEnd(mDefaultStart) {}

bool LastRunDates::ReadTidewell(qint32 interface_id, DbConnection& aRootCNN, bool serviceRun) {
    // Cleared first so that ReadFailure only ever describes this call.
    mReadFailure.clear();
    try {
        // The table is sized before the early return, so an interactive run also starts from it.
        mLastRuns.SetSize(LastRunTableSize);
        // Interactive imports always start at the chosen default start.
        if (!serviceRun)
            return true;
        DbRecordset rows = DbRecordset::Open(
            aRootCNN, u"Select Filename,lastrun from r7_server_run where interface_id = ?"_s, {interface_id});
        for (; !rows.EOF_(); rows.MoveNext()) {
            const QString filename = rows.Field(u"Filename"_s).toString();
            const std::optional<OleDate> lastRun = rows.DateField(u"lastrun"_s);
            // Every row is logged, a row without a date with an empty text in place of the date.
            gLogger->WriteLog(u"Last Run Date for facility "_s + filename + u" was detected to be "_s +
                                  (lastRun ? lastRun->generalDate() : QString()),
                              0);
            // A row without a date leaves the facility at the default start.
            if (lastRun)
                keepLatestLastRun(filename, *lastRun);
        }
        return true;
    } catch (const std::exception& error) {
        mReadFailure = QString::fromUtf8(error.what());
        return false;
    }
}

void LastRunDates::keepLatestLastRun(const QString& facilityId, const OleDate& lastRun) {
    if (!mLastRuns.Exists(facilityId)) {
        mLastRuns.Add(facilityId, lastRun);
        return;
    }
    // Two rows for one facility (left by runs that overlapped): the later date is where the
    // imports went last.
    const OleDate latest = std::max(mLastRuns.item(facilityId), lastRun);
    mLastRuns.item(facilityId, latest);
    gLogger->WriteLog(u"WARNING : More than one Last Run Date is stored for facility "_s + facilityId +
                          u"; the latest, "_s + latest.generalDate() + u", is used"_s,
                      0);
}

bool LastRunDates::ReadTidewellFacilLockDates(const QString& RequestedFacilityTilda) {
    // Without this check the empty text would split into one empty facility id.
    if (RequestedFacilityTilda.isEmpty())
        return true; // no facilities
    try {
        // One unreadable facility leaves only itself without a lock date.
        bool allRead = true;
        // Facility ids are separated by '~'; each id is stored as it is given, with no case
        // change.
        for (const QString& facilityId : RequestedFacilityTilda.split(u'~')) {
            OleDate lockDate;
            QString failure;
            if (readLockDate(facilityId, lockDate, failure)) {
                mLockDates.item(facilityId, lockDate);
            } else {
                // A failed facility keeps its reason, and its lock-date entry is not touched.
                mLockDateFailures.item(facilityId, failure);
                allRead = false;
            }
        }
        return allRead;
    } catch (const std::exception&) {
        return false;
    }
}

bool LastRunDates::readLockDate(const QString& facilityId, OleDate& lockDate, QString& failure) {
    // Set before anything can fail, so the caller holds the default lock date even when this
    // returns false.
    lockDate = noLockDate();
    try {
        // The connection settings are read anew for each facility from the global configuration.
        const TidewellConnections connections(*gConfig);
        if (!connections.usable()) {
            failure = TidewellConnections::UnusableSettingsText;
            return false;
        }
        const std::unique_ptr<DbConnection> opened = connections.openFacility(facilityId);
        DbConnection& connection = *opened;
        const DbRecordset setting =
            DbRecordset::Open(connection, u"Select curvalue from Settings Where Setting = 'LockDate'"_s);
        // No LockDate row, or a null curvalue, keeps the default lock date and still counts as
        // read.
        if (!setting.EOF_()) {
            if (const std::optional<OleDate> date = setting.DateField(u"curvalue"_s))
                lockDate = *date;
        }
        connection.Close();
        return true;
    } catch (const std::exception& error) {
        // Any exception from opening or querying becomes the facility's failure text.
        failure = QString::fromUtf8(error.what());
        return false;
    }
}

bool LastRunDates::HasLockDate(const QString& facilityId) const {
    return mLockDates.Exists(facilityId.toUpper());
}

QString LastRunDates::LockDateFailure(const QString& facilityId) const {
    const QString key = facilityId.toUpper();
    return mLockDateFailures.Exists(key) ? mLockDateFailures.item(key) : QString();
}

OleDate LastRunDates::LockDate(const QString& facilityId) const {
    const QString key = facilityId.toUpper();
    // Unknown facilities get 0, before which nothing can be written.
    return key.isEmpty() ? OleDate() : mLockDates.item(key);
}

OleDate LastRunDates::startdate(const QString& facilityId) {
    // A facility asked for the first time is added at the default start, so later calls give the
    // same start even if DefaultStart changes in between.
    const QString key = facilityId.toUpper();
    OleDate start = mDefaultStart;
    if (!key.isEmpty()) {
        if (!mLastRuns.Exists(key))
            mLastRuns.Add(key, mDefaultStart);
        start = mLastRuns.item(key);
    }
    const OleDate lockDate = LockDate(key);
    // The lock date wins when it is later, since nothing before it may be written: a last run of
    // day 10 and a lock date of day 12 start the import on day 12.
    return (start < lockDate ? lockDate : start).truncatedToSecond();
}

OleDate LastRunDates::enddate(const QString&) const {
    return mDefaultEnd;
}

bool LastRunDates::ViolatesLockDate(const QString& facilityId) const {
    // True when even the window's end lies before the lock date, so no part of the window may be
    // written.
    return LockDate(facilityId) > enddate(facilityId);
}

bool LastRunDates::PersistLastRunDate(qint32 interfaceId, const QString& facilityId, const OleDate& lastRun) {
    try {
        const TidewellConnections connections(*gConfig);
        if (!connections.usable())
            return false;
        // The date is written through the schema owner's connection, not the facility's.
        std::unique_ptr<DbConnection> root = connections.openSchemaOwner();
        try {
            storeLastRun(*root, interfaceId, facilityId, lastRun);
        } catch (const std::exception&) {
            // A commit whose answer was lost may have been made all the same: the row tells.
            root = connections.openSchemaOwner();
            // The reread must show exactly this date; any other date, or none, counts as not
            // stored.
            if (StoredLastRun(*root, interfaceId, facilityId) != lastRun)
                return false;
        }
        gLogger->WriteLog(
            u"Updated Last Run Date for facility "_s + facilityId + u" to "_s + lastRun.generalDate(), 0);
        // The calc request uses the connection that stored or confirmed the date; a failed request
        // is only logged and the result stays true.
        if (gConfig->item(u"OPTIONS\\AUTOMATED_IMPORT\\SUBMIT_CALC_REQUEST"_s) == u"YES"_s)
            submitCalcRequest(*root, facilityId, lastRun);
        root->Close();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void LastRunDates::storeLastRun(DbConnection& root, qint32 interfaceId, const QString& facilityId,
                                const OleDate& lastRun) const {
    // The workstation details go into the row's WorkStation, NetUser and IP columns.
    NetInfo workstation;
    workstation.GetNetInfo();
    // The row is found by interface and facility and opened with pessimistic locking before it is
    // loaded and written.
    DbUpdatableRow row(root, u"r7_server_run"_s,
                       {{u"interface_id"_s, interfaceId}, {u"filename"_s, facilityId}},
                       DbUpdatableRow::Locking::Pessimistic);
    row.Load();
    row.Set(u"AUDITUSER"_s, AuditUserName(mWriteAsUser));
    row.Set(u"AUDITTIMESTAMP"_s, QVariant::fromValue(OleDate::now()));
    row.Set(u"interface_id"_s, interfaceId);
    row.Set(u"FileName"_s, facilityId);
    row.Set(u"LASTRUN"_s, QVariant::fromValue(lastRun));
    row.Set(u"WorkStation"_s, workstation.WorkStation());
    row.Set(u"NetUser"_s, workstation.NetUser());
    row.Set(u"IP"_s, workstation.IPAddrs());
    row.Set(u"LOCALPATH"_s, gApp.Path);
    row.Store();
}

std::optional<OleDate> LastRunDates::StoredLastRun(DbConnection& root, qint32 interfaceId,
                                                   const QString& facilityId) {
    const DbRecordset row = DbRecordset::Open(
        root, u"Select LASTRUN from r7_server_run where interface_id = ? and filename = ?"_s,
        {interfaceId, facilityId});
    // No row gives nullopt; a row whose LASTRUN is null also gives nullopt through DateField.
    return row.EOF_() ? std::nullopt : row.DateField(u"LASTRUN"_s);
}

void LastRunDates::submitCalcRequest(DbConnection& root, const QString& facilityId, const OleDate& lastRun) {
    try {
        // mLastRuns is not changed by PersistLastRunDate, so this is still the start of the import
        // that just ended, taken at midnight of its day. A shift of 360 then moves it to 06:00.
        OleDate start = startdate(facilityId).datePart();
        const qint32 shift = gConfig->Integer(u"OPTIONS\\AUTOMATED_IMPORT\\STARTDATE_SHIFT_MINUTE"_s);
        if (shift != 0)
            start = start.addMinutes(shift);
        // A plain insert: the database assigns ID.
        DbRecordset::Execute(
            root,
            u"insert into CALCQUEUE (status, vlist, datestart, dateend, facility, audituser) "
            u"values (?, ?, ?, ?, ?, ?)"_s,
            {0, QString(u""_s), QVariant::fromValue(start), QVariant::fromValue(lastRun), facilityId,
             AuditUserName(mWriteAsUser)});
        gLogger->WriteLog(u"Submitted Calc Request for facility "_s + facilityId + u" for dates from "_s +
                              start.format(OleDate::UsSlashed) + u" to "_s +
                              lastRun.format(OleDate::UsSlashed),
                          0);
    } catch (const std::exception& error) {
        // The last-run date is stored; the request is not, which the log must tell.
        gLogger->WriteLog(u"WARNING : Unable to submit Calc Request for facility "_s + facilityId +
                              u" up to "_s + lastRun.format(OleDate::UsSlashed) + u": "_s +
                              QString::fromUtf8(error.what()),
                          0);
    }
}
