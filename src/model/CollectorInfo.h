#pragma once

#include "util/OleDate.h"

#include <QString>

class DbConnection;

// What the interface knows about its collector: the r7_server row and the two time-zone offsets.
struct CollectorInfo {
    qint32 id = 0;
    QString name;
    QString description;
    bool enabled = false;
    QString writeAsUser;
    QString changedAuditUser;
    OleDate changedTimeStamp;
    qint32 timeZoneId = 0;
    // Minutes, local minus UTC.
    double timeZoneOffset = 0.0;
    double interfaceTimeZoneOffset = 0.0;
    double dateAdjust = 0.0;

    // Reads the collector row. False when there is none (nothing changes) or when a value fails
    // to read; the fields read before the failure keep their new values.
    bool Read(qint32 interfaceId, DbConnection& root);

    // The machine's offset from UTC now, daylight time included.
    static double InterfaceOffsetMinutes();
    // The Tidewell zone's offset at `now` from its zumtimezone_bias row of that year; 0 when
    // there is no row or it cannot be read.
    static double CollectorOffsetMinutes(qint32 zoneId, DbConnection& root, const OleDate& now);
};
