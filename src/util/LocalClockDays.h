#pragma once

#include <QDate>
#include <QtGlobal>
#include <unordered_map>

// Whether the local clock shows every wall-clock time of a day, remembered per day: binding a
// date checks it, and a local-time conversion per date costs more than the rest of a written
// value's parameters together. An import binds dates of a handful of days.
class LocalClockDays {
public:
    // True when the day is 24 hours long locally, so that daylight saving skips none of its times.
    bool IsSteady(const QDate& day);

private:
    std::unordered_map<qint64, bool> mSteadyByJulianDay;
};
