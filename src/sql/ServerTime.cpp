/*
 * Keeps one process-wide offset between the server's clock and the local clock: SyncServerTime
 * sets it from the GETSERVERTIME procedure, and ServerNow adds it to local now.
 */
#include "sql/ServerTime.h"

#include "sql/DbCommand.h"
#include "sql/DbConnection.h"

using namespace Qt::StringLiterals;

namespace TimeUtils {

namespace {
qint32 serverClockOffset = 0; // seconds, server minus local
} // namespace

bool SyncServerTime(DbConnection& schemaOwner) {
    try {
        DbCommand command(schemaOwner, u"GETSERVERTIME"_s);
        command.AppendParameter(u"date_out"_s, DbParamType::DateTime, DbParamDirection::Output);
        command.Execute(); // the first call warms the connection up
        // Taken just before the timed call, so the offset includes that call's trip to the server.
        const QDateTime local = QDateTime::currentDateTime();
        command.Execute();
        const std::optional<OleDate> server = command.DateValue(u"date_out"_s);
        if (!server)
            return false;
        // Local 12:00:00 and server 12:00:05 store 5.
        serverClockOffset = static_cast<qint32>(local.secsTo(server->toDateTime()));
        return true;
    } catch (...) {
        return false;
    }
}

OleDate ServerNow() {
    return OleDate::now().addSeconds(serverClockOffset);
}

qint32 ServerClockOffsetSeconds() {
    return serverClockOffset;
}

} // namespace TimeUtils
