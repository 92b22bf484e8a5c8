/*
 * Checks VarTypeFunctions against a table of one-character type codes, each naming a kind
 * (parameter, calculated, text parameter) and an interval with its data table and slots per day.
 * One test compares the name, table and count lookups row by row, and another checks that every
 * known code passes exactly one kind test and one interval test. Two more check that
 * VarTypeSlotStart moves a time back to the start of its interval, reading the time to the nearest
 * second. Unknown, lowercase, non-ASCII, NUL, two-character and empty codes pin down the
 * fallbacks.
 */
#include "util/VarTypeFunctions.h"

#include "OleDatePrint.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>

using namespace Qt::StringLiterals;
using namespace VarTypeFunctions;

namespace {

// One row per code of the type table, plus an unknown and the empty code.
struct TypeRow {
    QString code;
    QString kind;
    QString interval;
    QString table;
    // Slots per day, 86400 seconds over the interval's length: 24 for an hour, 288 for 5 minutes.
    qint32 perDay;
};

// Rows run interval by interval from Day to Second, three codes each in kind order; a code of no
// interval falls back to Parameter, Day, DATATBL and 1.
const TypeRow TypeTable[] = {
    {u"P"_s, u"Parameter"_s, u"Day"_s, u"DATATBL"_s, 1},
    {u"C"_s, u"Calculated"_s, u"Day"_s, u"DATATBL"_s, 1},
    {u"T"_s, u"Text Parameter"_s, u"Day"_s, u"DATATBL"_s, 1},
    {u"4"_s, u"Parameter"_s, u"4 Hours"_s, u"DATADD4"_s, 6},
    {u"G"_s, u"Calculated"_s, u"4 Hours"_s, u"DATADD4"_s, 6},
    {u"E"_s, u"Text Parameter"_s, u"4 Hours"_s, u"DATADD4"_s, 6},
    {u"H"_s, u"Parameter"_s, u"Hour"_s, u"DATADDH"_s, 24},
    {u"N"_s, u"Calculated"_s, u"Hour"_s, u"DATADDH"_s, 24},
    {u"B"_s, u"Text Parameter"_s, u"Hour"_s, u"DATADDH"_s, 24},
    {u"3"_s, u"Parameter"_s, u"30 Minutes"_s, u"DATADD3"_s, 48},
    {u"W"_s, u"Calculated"_s, u"30 Minutes"_s, u"DATADD3"_s, 48},
    {u"Q"_s, u"Text Parameter"_s, u"30 Minutes"_s, u"DATADD3"_s, 48},
    {u"F"_s, u"Parameter"_s, u"15 Minutes"_s, u"DATADDF"_s, 96},
    {u"V"_s, u"Calculated"_s, u"15 Minutes"_s, u"DATADDF"_s, 96},
    {u"X"_s, u"Text Parameter"_s, u"15 Minutes"_s, u"DATADDF"_s, 96},
    {u"5"_s, u"Parameter"_s, u"5 Minutes"_s, u"DATADD5"_s, 288},
    {u"Y"_s, u"Calculated"_s, u"5 Minutes"_s, u"DATADD5"_s, 288},
    {u"R"_s, u"Text Parameter"_s, u"5 Minutes"_s, u"DATADD5"_s, 288},
    {u"1"_s, u"Parameter"_s, u"Minute"_s, u"DATADD1"_s, 1440},
    {u"S"_s, u"Calculated"_s, u"Minute"_s, u"DATADD1"_s, 1440},
    {u"A"_s, u"Text Parameter"_s, u"Minute"_s, u"DATADD1"_s, 1440},
    {u"9"_s, u"Parameter"_s, u"Second"_s, u"DATADDX"_s, 86400},
    {u"0"_s, u"Calculated"_s, u"Second"_s, u"DATADDX"_s, 86400},
    {u"8"_s, u"Text Parameter"_s, u"Second"_s, u"DATADDX"_s, 86400},
    {u"Z"_s, u"Parameter"_s, u"Day"_s, u"DATATBL"_s, 1},
    {u"p"_s, u"Parameter"_s, u"Day"_s, u"DATATBL"_s, 1},
    {u"\u00e9"_s, u"Parameter"_s, u"Day"_s, u"DATATBL"_s, 1},
    {QString(QChar(u'\0')), u"Parameter"_s, u"Day"_s, u"DATATBL"_s, 1},
    // A longer code is looked for in each set's text.
    {u"CT"_s, u"Parameter"_s, u"Day"_s, u"DATATBL"_s, 1},
    {u"NB"_s, u"Parameter"_s, u"Hour"_s, u"DATADDH"_s, 24},
    // The empty code is in every set: the first test of each order decides.
    {QString(), u"Parameter"_s, u"Day"_s, u"DATADDH"_s, 24},
};

TEST(VarTypeFunctions, NamesTablesAndCountsFollowTheTypeTable) {
    for (const TypeRow& row : TypeTable) {
        // Names the code in each failure, since the loop otherwise reports only the values
        // compared.
        SCOPED_TRACE("code '" + row.code.toStdString() + "'");
        EXPECT_EQ(VarTypeKindName(row.code), row.kind);
        EXPECT_EQ(VarTypeIntervalName(row.code), row.interval);
        EXPECT_EQ(VarTypeDataTable(row.code), row.table);
        EXPECT_EQ(VarTypeIntervalsPerDay(row.code), row.perDay);
    }
}

TEST(VarTypeFunctions, EachCodeIsInExactlyOneKindAndOneInterval) {
    using Test = bool (*)(const QString&);
    const Test kinds[] = {IsParameterType, IsCalculatedType, IsTextParameterType};
    const Test intervals[] = {IsDailyType,    Is4HourType,   IsHourlyType, Is30MinuteType,
                              Is15MinuteType, Is5MinuteType, IsMinuteType, IsSecondType};
    // The same 24 codes in TypeTable's order, so i / 3 is the interval's index: W at i = 10 gives
    // 10 / 3 = 3, Is30MinuteType.
    const QString codes = u"PCT4GEHNB3WQFVX5YR1SA908"_s;
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const QString code(codes[i]);
        SCOPED_TRACE(code.toStdString());
        EXPECT_EQ(std::count_if(std::begin(kinds), std::end(kinds), [&](Test t) { return t(code); }), 1);
        // The table lists each interval's three codes side by side.
        for (qsizetype k = 0; k < 8; ++k)
            EXPECT_EQ(intervals[k](code), k == i / 3) << "interval " << k;
    }
    EXPECT_TRUE(IsParameterType(u"P"_s));
    EXPECT_TRUE(IsCalculatedType(u"0"_s));
    EXPECT_TRUE(IsTextParameterType(u"8"_s));
    // Z falls back to Day for its name and table, yet no interval test accepts it.
    EXPECT_FALSE(IsDailyType(u"Z"_s));
    // Codes are case-sensitive: lowercase p is no parameter code.
    EXPECT_FALSE(IsParameterType(u"p"_s));
    // In table order the calculated codes run C, G, N and on, so GN occurs in that run while GC
    // does not.
    EXPECT_TRUE(IsCalculatedType(u"GN"_s));
    EXPECT_FALSE(IsCalculatedType(u"GC"_s));
    // The empty string occurs in every run of codes, so each test accepts it.
    EXPECT_TRUE(IsDailyType(QString()));
    EXPECT_TRUE(IsTextParameterType(QString()));
}

TEST(VarTypeFunctions, SlotStartIsTheStartOfTheIntervalHoldingTheTime) {
    struct Case {
        QString time;
        QString code;
        QString start;
    };
    // The code sets the slot length: F is 15 minutes, so 10:47:31 falls in the slot from 10:45; 4
    // gives 4-hour slots at 00, 04, 08 and on, so 08:00; 9 keeps the second as it is.
    const Case cases[] = {
        {u"2026-03-14 10:47:31"_s, u"F"_s, u"2026-03-14 10:45:00"_s},
        {u"2026-03-14 10:47:31"_s, u"4"_s, u"2026-03-14 08:00:00"_s},
        {u"2026-03-14 10:47:31"_s, u"9"_s, u"2026-03-14 10:47:31"_s},
        {u"2026-03-14 10:47:31"_s, u"P"_s, u"2026-03-14 00:00:00"_s},
        {u"2026-03-14 10:47:31"_s, u"N"_s, u"2026-03-14 10:00:00"_s},
        {u"2026-03-14 10:47:31"_s, u"Q"_s, u"2026-03-14 10:30:00"_s},
        {u"2026-03-14 10:47:31"_s, u"Y"_s, u"2026-03-14 10:45:00"_s},
        {u"2026-03-14 10:47:31"_s, u"A"_s, u"2026-03-14 10:47:00"_s},
        {u"2026-03-14 23:59:59"_s, u"G"_s, u"2026-03-14 20:00:00"_s},
        {u"2026-03-14 03:59:59"_s, u"E"_s, u"2026-03-14 00:00:00"_s},
        {u"2026-03-14 10:30:00"_s, u"W"_s, u"2026-03-14 10:30:00"_s},
        // The empty code is tested as a 4-hour code first.
        {u"2026-03-14 10:47:31"_s, QString(), u"2026-03-14 08:00:00"_s},
        // A code of no interval keeps the day, like its name and table.
        {u"2026-03-14 10:47:31"_s, u"Z"_s, u"2026-03-14 00:00:00"_s},
        // Before the zero date the slots still follow the clock.
        {u"1850-07-01 10:47:31"_s, u"F"_s, u"1850-07-01 10:45:00"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time.toStdString() + " '" + c.code.toStdString() + "'");
        const OleDate time = *OleDate::parse(c.time, OleDate::Format::Sql);
        EXPECT_EQ(VarTypeSlotStart(time, c.code), *OleDate::parse(c.start, OleDate::Format::Sql));
    }
}

TEST(VarTypeFunctions, SlotStartReadsTheTimeToTheNearestSecond) {
    const OleDate day = *OleDate::parse(u"2026-03-14 00:00:00"_s, OleDate::Format::Sql);
    // 10:45 as a sum of day fractions, a hair short of the exact minute.
    const OleDate quarter(day.days() + 10.0 / 24 + 45.0 / 1440 - 1e-11);
    EXPECT_EQ(VarTypeSlotStart(quarter, u"F"_s), day.addSeconds((10 * 60 + 45) * 60));
    // 23:59:59.7 reads as the next day's 00:00:00, so its slots are the next day's.
    const OleDate late = day.addDays((86400 - 0.3) / 86400.0);
    EXPECT_EQ(VarTypeSlotStart(late, u"P"_s), day.addDays(1));
    EXPECT_EQ(VarTypeSlotStart(late, u"9"_s), day.addDays(1));
}

} // namespace
