/*
 * Opens a schema-owner connection, syncs the server clock on it, then reads the zone's name.
 */
#include "tidewell/TimeZoneNames.h"

#include "sql/DbConnection.h"
#include "sql/ServerTime.h"
#include "tidewell/ConnectionRoutines.h"
#include "util/CodedError.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

QString ReadZoneNameSyncingServerClock(qint32 zoneId) {
    const std::unique_ptr<DbConnection> root = OpenSchemaOwnerConnection();
    if (!root)
        return {};
    // This call sits outside the try, so a failure while syncing reaches the caller instead of
    // giving an empty name.
    TimeUtils::SyncServerTime(*root);
    try {
        QSqlQuery query =
            root->Run(u"SELECT TIMEZONENAME FROM ZUMTIMEZONE WHERE  (ZUMTIMEZONEID = ?)"_s, {zoneId});
        // Only the first row is read.
        return query.next() ? query.value(0).toString().trimmed() : QString();
    } catch (const CodedError&) {
        return {};
    }
}
