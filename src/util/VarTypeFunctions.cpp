#include "util/VarTypeFunctions.h"

#include <cstring>
#include <initializer_list>

using namespace Qt::StringLiterals;

namespace {

struct Interval {
    const char* codes;
    const char* name;
    qint32 perDay;
    const char* dataTable;
};

const Interval Day{"PCT", "Day", 1, "DATATBL"};
const Interval FourHours{"4GE", "4 Hours", 6, "DATADD4"};
const Interval Hour{"HNB", "Hour", 24, "DATADDH"};
const Interval ThirtyMinutes{"3WQ", "30 Minutes", 48, "DATADD3"};
const Interval FifteenMinutes{"FVX", "15 Minutes", 96, "DATADDF"};
const Interval FiveMinutes{"5YR", "5 Minutes", 288, "DATADD5"};
const Interval Minute{"1SA", "Minute", 1440, "DATADD1"};
const Interval Second{"908", "Second", 86400, "DATADDX"};

constexpr const char* ParameterCodes = "P4H3F519";
constexpr const char* CalculatedCodes = "CGNWVYS0";
constexpr const char* TextParameterCodes = "TEBQXRA8";

// Whether the set's text holds the code; an empty code is in every set.
bool inSet(const QString& code, const char* set) {
    if (code.size() == 1) { // a type code is one letter: asked several times for every value written
        const char16_t letter = code.front().unicode();
        return letter != 0 && letter < 0x80 && std::strchr(set, char(letter)) != nullptr;
    }
    return QLatin1StringView(set).contains(code);
}

// The first interval, in the given order, whose set holds the code.
const Interval* firstMatch(const QString& code, std::initializer_list<const Interval*> order) {
    for (const Interval* interval : order) {
        if (inSet(code, interval->codes))
            return interval;
    }
    return nullptr;
}

// Tables and counts are looked up in this order.
const Interval* storageInterval(const QString& code) {
    return firstMatch(
        code, {&Hour, &FifteenMinutes, &Minute, &FiveMinutes, &ThirtyMinutes, &FourHours, &Day, &Second});
}

} // namespace

namespace VarTypeFunctions {

bool IsDailyType(const QString& code) {
    return inSet(code, Day.codes);
}

bool Is4HourType(const QString& code) {
    return inSet(code, FourHours.codes);
}

bool IsHourlyType(const QString& code) {
    return inSet(code, Hour.codes);
}

bool Is30MinuteType(const QString& code) {
    return inSet(code, ThirtyMinutes.codes);
}

bool Is15MinuteType(const QString& code) {
    return inSet(code, FifteenMinutes.codes);
}

bool Is5MinuteType(const QString& code) {
    return inSet(code, FiveMinutes.codes);
}

bool IsMinuteType(const QString& code) {
    return inSet(code, Minute.codes);
}

bool IsSecondType(const QString& code) {
    return inSet(code, Second.codes);
}

bool IsParameterType(const QString& code) {
    return inSet(code, ParameterCodes);
}

bool IsCalculatedType(const QString& code) {
    return inSet(code, CalculatedCodes);
}

bool IsTextParameterType(const QString& code) {
    return inSet(code, TextParameterCodes);
}

QString VarTypeKindName(const QString& code) {
    if (IsParameterType(code))
        return u"Parameter"_s;
    if (IsTextParameterType(code))
        return u"Text Parameter"_s;
    if (IsCalculatedType(code))
        return u"Calculated"_s;
    return u"Parameter"_s;
}

QString VarTypeIntervalName(const QString& code) {
    const Interval* interval = firstMatch(
        code, {&Day, &FourHours, &Hour, &ThirtyMinutes, &FifteenMinutes, &FiveMinutes, &Minute, &Second});
    return QLatin1StringView(interval ? interval->name : Day.name);
}

QString VarTypeDataTable(const QString& code) {
    const Interval* interval = storageInterval(code);
    return QLatin1StringView(interval ? interval->dataTable : Day.dataTable);
}

qint32 VarTypeIntervalsPerDay(const QString& code) {
    const Interval* interval = storageInterval(code);
    return interval ? interval->perDay : 1;
}

OleDate VarTypeSlotStart(const OleDate& time, const QString& code) {
    const Interval* interval = firstMatch(
        code, {&FourHours, &Day, &Hour, &ThirtyMinutes, &FifteenMinutes, &FiveMinutes, &Minute, &Second});
    const qint32 secondsPerSlot = 86400 / (interval ? interval->perDay : Day.perDay);
    // Read to the nearest second: a time built from day fractions may lie a hair below its minute.
    const OleDate t = time.roundedToSecond();
    const qint32 secondOfDay = t.timeOfDay().msecsSinceStartOfDay() / 1000;
    // Whole slots are added to the day's start in exact seconds rather than as day fractions.
    return t.datePart().addSeconds(secondOfDay / secondsPerSlot * secondsPerSlot);
}

} // namespace VarTypeFunctions
