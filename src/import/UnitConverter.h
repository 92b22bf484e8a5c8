#pragma once

#include "util/HashTable.h"

#include <QString>
#include <memory>

// Converts a laboratory result from the unit the laboratory reported into the unit of its
// variable, by the conversion slots of the configuration (TARGET\UNITCONVERT\UNITn).
class UnitConverter {
public:
    // Negative factors select a temperature formula instead of a multiplication.
    static constexpr double FahrenheitToCelsius = -1;
    static constexpr double CelsiusToFahrenheit = -2;
    static constexpr int SlotCount = 100;

    // Defines the unit-conversion keys with their defaults; once, at start-up.
    static void DefineTree();
    // Lower case, trimmed and without spaces, so "Deg F" and "degf" are one unit.
    static QString NormalizeUnit(const QString& unit);

    // Reloads the conversions from the configuration; every import run calls it first.
    void Init();
    bool Active() const { return mActive; }
    // The value in the target unit; unchanged when no conversion applies.
    double GetConvertedResult(double value, const QString& fromUnit, const QString& toUnit) const;

private:
    using SourceTable = HashTable<double>;

    // The first slot for a pair of units wins; an unknown negative factor is not loaded.
    void registerConversion(const QString& from, const QString& to, double factor);

    bool mActive = false;
    // normalised target unit -> normalised source unit -> factor
    HashTable<std::shared_ptr<SourceTable>> mTable;
};
