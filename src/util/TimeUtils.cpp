/*
 * Converts local OLE dates to UTC by subtracting the system zone's current UTC offset. The offset
 * includes daylight time and is taken for the present moment, not for the date being converted.
 */
#include "util/TimeUtils.h"

namespace TimeUtils {

qint32 UtcOffsetSeconds() {
    return UtcOffsetSeconds(QTimeZone::systemTimeZone(), QDateTime::currentDateTimeUtc());
}

qint32 UtcOffsetSeconds(const QTimeZone& zone, const QDateTime& moment) {
    return zone.offsetFromUtc(moment);
}

OleDate LocalToUtc(std::optional<OleDate> local) {
    return LocalToUtc(local.value_or(OleDate::now()), UtcOffsetSeconds());
}

OleDate LocalToUtc(const OleDate& local, qint32 offsetSeconds) {
    return local.addSeconds(-qint64(offsetSeconds));
}

} // namespace TimeUtils
