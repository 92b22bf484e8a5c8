/*
 * Loads unit conversions from the configuration into a two-level table, keyed first by normalised
 * target unit and then by normalised source unit, and applies them to single result values. Init
 * clears the table and the active flag and returns early unless the converter is enabled. It then
 * registers each enabled slot from 1 to SlotCount, and only after that does GetConvertedResult
 * convert anything. A stored factor either multiplies the value or, when it is one of the two
 * negative codes, selects a temperature formula. Any case that finds no conversion, or that gives
 * a non-finite result, returns the input value unchanged.
 */
#include "import/UnitConverter.h"

#include "config/ConfigKeyDefinitions.h"
#include "config/Configuration.h"
#include "core/ProcessObjects.h"
#include "logging/LogWriter.h"
#include "util/CodedError.h"
#include "util/NumberText.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// A key that is not defined reads as empty, which leaves its slot (or the converter) off.
QString setting(const QString& key) {
    return gConfig->ItemExists(key) ? gConfig->item(key) : QString();
}

// Every converted value may log a line: it is built only when it is shown.
constexpr qint16 ConversionLogLevel = 5;

void log(const QString& text, qint16 level) {
    if (gLogger)
        gLogger->WriteLog(text, level);
}

} // namespace

void UnitConverter::DefineTree() {
    DefineUnitConvertKeys(*gConfig);
}

QString UnitConverter::NormalizeUnit(const QString& unit) {
    return unit.toLower().trimmed().remove(u' ');
}

void UnitConverter::Init() {
    // The reset comes before the enabled check, so turning the converter off leaves it empty and
    // inactive even after an earlier Init loaded slots.
    mActive = false;
    mTable.RemoveAll();
    if (setting(u"TARGET\\UNITCONVERT\\ENABLED"_s) != u"TRUE"_s)
        return;
    for (int n = 1; n <= SlotCount; ++n) {
        const QString slot = u"TARGET\\UNITCONVERT\\UNIT"_s + QString::number(n) + u'\\';
        if (setting(slot + u"ENABLED"_s) != u"TRUE"_s)
            continue;
        // A missing or unreadable factor falls back to 1.0, so the slot names a unit pair without
        // changing the value.
        const double factor = NumberText::ToNumber(setting(slot + u"FACTOR"_s)).value_or(1.0);
        registerConversion(setting(slot + u"FROMUNIT"_s), setting(slot + u"TOUNIT"_s), factor);
    }
    // This is reached once every slot has been read; an enabled converter with no usable slot is
    // active but converts nothing.
    mActive = true;
}

void UnitConverter::registerConversion(const QString& from, const QString& to, double factor) {
    try {
        const QString source = NormalizeUnit(from);
        const QString target = NormalizeUnit(to);
        // A new table is stored back into mTable only after its source is added, so a rejected
        // factor leaves no empty table behind.
        std::shared_ptr<SourceTable> sources = mTable.item(target);
        if (!sources) {
            sources = std::make_shared<SourceTable>();
            sources->SetSize(64, 32, 32); // a target unit has only a few sources
        }
        if (sources->Exists(source))
            return;
        if (factor < 0) {
            // A negative factor is a formula code, taken as a whole number.
            factor = std::nearbyint(factor);
            if (factor != FahrenheitToCelsius && factor != CelsiusToFahrenheit)
                return;
        }
        sources->Add(source, factor);
        mTable.item(target, sources);
        log(u"UnitConverter : Added '"_s + source + u" -> "_s + NumberText::ToText(factor) + u" -> "_s +
                target + u"' as a valid conversion."_s,
            6);
    } catch (const CodedError&) {
        // An empty unit name makes no key: the slot stays unused.
    }
}

double UnitConverter::GetConvertedResult(double value, const QString& fromUnit, const QString& toUnit) const {
    if (!mActive)
        return value;
    const QString source = NormalizeUnit(fromUnit);
    const QString target = NormalizeUnit(toUnit);
    // Normalising first makes "mg/L" and "MG / l" both "mg/l", which counts as the same unit and
    // returns the value as it is.
    if (source.isEmpty() || target.isEmpty() || source == target)
        return value;
    const std::shared_ptr<SourceTable> sources = mTable.item(target);
    if (!sources || !sources->Exists(source))
        return value;
    const double factor = sources->item(source);
    double result = 0;
    // With FahrenheitToCelsius, 212 gives (212 - 32) / 1.8 = 100; with factor 1000, 0.5 gives 500.
    if (factor == FahrenheitToCelsius)
        result = (value - 32) / 1.8;
    else if (factor == CelsiusToFahrenheit)
        result = value * 1.8 + 32;
    else
        result = value * factor;
    // An overflow to infinity or a NaN falls back to the input value rather than passing on a
    // non-number.
    if (!std::isfinite(result))
        return value;
    if (gLogger && gLogger->Verbosity() >= ConversionLogLevel)
        log(u"UnitConverter: Converted "_s + NumberText::ToText(value) + u" ["_s + source + u"] to "_s +
                NumberText::ToText(result) + u" ["_s + target + u"]"_s,
            ConversionLogLevel);
    return result;
}
