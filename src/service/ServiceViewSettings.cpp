/*
 * Turns the refresh settings' configuration texts into whole numbers for the service windows. Each
 * setting passes its own range and fallback to one shared helper, which rounds and clamps the
 * number.
 */
#include "service/ServiceViewSettings.h"

#include "util/NumberText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

qint32 roundedWithin(const QString& text, double low, double high, qint32 fallback) {
    const std::optional<double> number = NumberText::ToNumber(text);
    if (!number || std::isnan(*number))
        return fallback;
    // Clamping before the cast keeps every result within qint32. nearbyint rounds halves to even
    // under the default rounding mode, so "2.5" gives 2 and "3.5" gives 4.
    return static_cast<qint32>(std::nearbyint(std::clamp(*number, low, high)));
}

constexpr double MaxInt32 = std::numeric_limits<qint32>::max();

} // namespace

namespace ServiceViewSettings {

qint32 StatusRefreshSeconds(const QString& text) {
    return roundedWithin(text, 1, 99, 99);
}

qint32 LogRefreshSeconds(const QString& text) {
    return roundedWithin(text, 0, MaxInt32, 2);
}

qint32 LogRefreshBytes(const QString& text) {
    return roundedWithin(text, 0, MaxInt32, 4096);
}

} // namespace ServiceViewSettings
