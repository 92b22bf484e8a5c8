#pragma once

#include "util/OleDate.h"

class DbConnection;

// The Tidewell server's clock, kept as an offset from the local clock for the life of the process.
namespace TimeUtils {
// Reads GETSERVERTIME on an open schema-owner connection; false leaves the offset as it was.
bool SyncServerTime(DbConnection& schemaOwner);
// Local now plus the server clock offset.
OleDate ServerNow();
qint32 ServerClockOffsetSeconds();
} // namespace TimeUtils
