#pragma once

#include "util/OleDate.h"

#include <QDateTime>
#include <QTimeZone>
#include <QtGlobal>
#include <optional>

namespace TimeUtils {

// Local time minus UTC in seconds, daylight time included, for the system zone now.
qint32 UtcOffsetSeconds();
qint32 UtcOffsetSeconds(const QTimeZone& zone, const QDateTime& moment);

// The local date-time (default: now) minus the present UTC offset.
OleDate LocalToUtc(std::optional<OleDate> local = {});
OleDate LocalToUtc(const OleDate& local, qint32 offsetSeconds);

} // namespace TimeUtils
