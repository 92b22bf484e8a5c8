/*
 * Answers per date whether local midnight exists and the day lasts exactly 86,400,000 ms, caching
 * each answer by Julian day number.
 */
#include "util/LocalClockDays.h"

#include <QDateTime>

namespace {

constexpr qint64 MsPerDay = 86'400'000;
constexpr std::size_t MostDays = 4096;

} // namespace

bool LocalClockDays::IsSteady(const QDate& day) {
    const auto known = mSteadyByJulianDay.find(day.toJulianDay());
    if (known != mSteadyByJulianDay.end())
        return known->second;
    // Dropping the whole map at 4096 entries bounds its memory; later answers are simply
    // recomputed.
    if (mSteadyByJulianDay.size() >= MostDays)
        mSteadyByJulianDay.clear();
    const QDateTime start = day.startOfDay();
    const QDateTime end = day.addDays(1).startOfDay();
    const bool steady =
        start.isValid() && end.isValid() && start.time() == QTime(0, 0) && start.msecsTo(end) == MsPerDay;
    mSteadyByJulianDay.emplace(day.toJulianDay(), steady);
    return steady;
}
