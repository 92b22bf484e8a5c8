#pragma once

#include <QString>
#include <QtGlobal>

// What the UTC date picker needs from Tidewell when it opens. Opens a schema-owner connection (a
// message box says why when it cannot), synchronises the server clock on it and returns the name
// of the Tidewell time zone, trimmed; empty when the zone is unknown or the lookup fails.
QString ReadZoneNameSyncingServerClock(qint32 zoneId);
