#include "util/TimeUtils.h"

namespace TimeUtils {

qint32 UtcOffsetSeconds() {
    return UtcOffsetSeconds(QTimeZone::systemTimeZone(), QDateTime::currentDateTimeUtc());
}

qint32 UtcOffsetSeconds(const QTimeZone& zone, const QDateTime& moment) {
    return zone.offsetFromUtc(moment);
}

ZumDate LocalToUtc(std::optional<ZumDate> local) {
    return LocalToUtc(local.value_or(ZumDate::now()), UtcOffsetSeconds());
}

ZumDate LocalToUtc(const ZumDate& local, qint32 offsetSeconds) {
    return local.addSeconds(-qint64(offsetSeconds));
}

} // namespace TimeUtils
