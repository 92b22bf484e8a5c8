/*
 * Checks ZumDate, a count of days from 1899-12-30 held as a double with the time of day in the
 * fraction, against QDateTime in local time. Negative values keep the day in the integer part and
 * the time in the fraction's size, so arithmetic, comparison and parts are tested on both sides of
 * zero. Conversions through daylight changes run under ZumDateInZone, fixed to New York. The rest
 * covers rounding to the second, each text layout both ways, malformed and lenient parsing,
 * general date text and the process locale.
 */
#include "util/ZumDate.h"

#include "ScopedTimeZone.h"
#include "ZumDatePrint.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// With no spec given QDateTime is in local time, so every expected value follows the process zone.
QDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

// 2026-03-14 15:04:05
const ZumDate PiDay(46095.0 + (15 * 3600 + 4 * 60 + 5) / 86400.0);

// The member is built before each test body and destroyed after it, so TZ is changed only while
// the test runs.
class ZumDateInZone : public ::testing::Test {
protected:
    ScopedTimeZone zone{"America/New_York"};
};

TEST(ZumDate, DaysMatchTheOleCalendar) {
    struct Case {
        double days;
        QDateTime dateTime;
    };
    // -1.25: the integer part -1 gives 1899-12-29 and 0.25 gives 06:00; -18079.75 is likewise
    // 18079 days back at 18:00.
    const Case cases[] = {
        {0.0, local(1899, 12, 30)},
        {1.0, local(1899, 12, 31)},
        {2.5, local(1900, 1, 1, 12)},
        {46095.0, local(2026, 3, 14)},
        {PiDay.days(), local(2026, 3, 14, 15, 4, 5)},
        // Negative values: the integer part is the day, the fraction's size the time.
        {-1.25, local(1899, 12, 29, 6)},
        {-0.5, local(1899, 12, 30, 12)},
        {-18079.75, local(1850, 7, 1, 18)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dateTime.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(ZumDate(c.days).toDateTime(), c.dateTime);
        // -0.5 is the same moment as +0.5, which is what comes back.
        if (c.days != -0.5) {
            EXPECT_EQ(ZumDate::fromDateTime(c.dateTime).days(), c.days);
        }
    }
    // From a date-time the positive half is the one produced.
    EXPECT_EQ(ZumDate::fromDateTime(local(1899, 12, 30, 12)).days(), 0.5);
    EXPECT_EQ(ZumDate::fromDate(QDate(2026, 3, 14)).days(), 46095.0);
    EXPECT_EQ(ZumDate().days(), 0.0);
}

// Each date-time must survive fromDateTime then toDateTime with its milliseconds, including
// 9999-12-31, days before 1899-12-30 and the minutes around both New York changes.
TEST_F(ZumDateInZone, RoundTripsToTheMillisecond) {
    const QDateTime cases[] = {
        local(2026, 3, 14, 15, 4, 5, 678),
        local(2026, 3, 14, 23, 59, 59, 999),
        local(9999, 12, 31, 23, 59, 59, 999),
        local(1850, 7, 1, 13, 14, 15, 678),
        local(1899, 12, 29, 0, 0, 0, 1),
        // Spring forward in New York: 02:00 to 02:59 do not exist on 2026-03-08.
        local(2026, 3, 8, 1, 59, 59, 999),
        local(2026, 3, 8, 3, 0, 0, 0),
        local(2026, 3, 8, 12, 0, 0, 1),
        // Fall back: a 25-hour day.
        local(2026, 11, 1, 0, 59, 59, 999),
        local(2026, 11, 1, 2, 0, 0, 0),
        local(2026, 11, 1, 23, 59, 59, 999),
    };
    for (const QDateTime& dt : cases) {
        SCOPED_TRACE(dt.toString(Qt::ISODateWithMs).toStdString());
        ASSERT_TRUE(dt.isValid());
        EXPECT_EQ(ZumDate::fromDateTime(dt).toDateTime(), dt);
    }
    // A UTC date-time counts in local wall-clock time.
    const QDateTime utc(QDate(2026, 7, 1), QTime(16, 0), Qt::UTC);
    // July in New York is UTC-4, so 16:00 UTC reads 12:00; the value keeps wall-clock time, not
    // the UTC reading.
    EXPECT_EQ(ZumDate::fromDateTime(utc).format(ZumDate::Format::Sql), u"2026-07-01 12:00:00"_s);
}

TEST_F(ZumDateInZone, WallClockTimeInADaylightGapMovesForward) {
    // 02:30 is held as a wall-clock value; only toDateTime meets the gap and moves forward by the
    // skipped hour, to 03:30.
    const ZumDate skipped = *ZumDate::parse(u"2026-03-08 02:30:00"_s, ZumDate::Format::Sql);
    const QDateTime dt = skipped.toDateTime();
    ASSERT_TRUE(dt.isValid());
    EXPECT_EQ(dt, local(2026, 3, 8, 3, 30));
}

TEST_F(ZumDateInZone, AmbiguousWallClockTimeKeepsItsReading) {
    // 01:30 on 2026-11-01 happens twice; the time read back is still 01:30 and the round trip
    // gives the same days.
    const ZumDate twice = *ZumDate::parse(u"2026-11-01 01:30:00"_s, ZumDate::Format::Sql);
    EXPECT_EQ(twice.toDateTime().time(), QTime(1, 30));
    EXPECT_EQ(ZumDate::fromDateTime(twice.toDateTime()), twice);
}

TEST(ZumDate, PartsAndRounding) {
    struct Case {
        ZumDate value;
        QString datePart;
        QString rounded;
        QString truncated; // never later than the value
        int hour, minute, second;
    };
    const ZumDate day = ZumDate::fromDate(QDate(2026, 3, 14));
    // 5.5 s rounds up to 15:04:06 while truncating keeps :05; hour, minute and second follow the
    // rounded value, as the 23:59:59.6 row shows with 0, 0, 0 while its date part stays on the
    // 14th.
    const Case cases[] = {
        {PiDay, u"2026-03-14 00:00:00"_s, u"2026-03-14 15:04:05"_s, u"2026-03-14 15:04:05"_s, 15, 4, 5},
        {day.addDays((15 * 3600 + 4 * 60 + 5.5) / 86400.0), u"2026-03-14 00:00:00"_s,
         u"2026-03-14 15:04:06"_s, u"2026-03-14 15:04:05"_s, 15, 4, 6},
        {day.addDays((15 * 3600 + 4 * 60 + 5.4) / 86400.0), u"2026-03-14 00:00:00"_s,
         u"2026-03-14 15:04:05"_s, u"2026-03-14 15:04:05"_s, 15, 4, 5},
        // Rounding a moment before midnight reaches the next day; truncating stays on the day.
        {day.addDays((86400 - 0.4) / 86400.0), u"2026-03-14 00:00:00"_s, u"2026-03-15 00:00:00"_s,
         u"2026-03-14 23:59:59"_s, 0, 0, 0},
        {ZumDate(-1.25), u"1899-12-29 00:00:00"_s, u"1899-12-29 06:00:00"_s, u"1899-12-29 06:00:00"_s, 6, 0,
         0},
        {ZumDate(-0.5), u"1899-12-30 00:00:00"_s, u"1899-12-30 12:00:00"_s, u"1899-12-30 12:00:00"_s, 12, 0,
         0},
        {ZumDate(-1.25).addSeconds(-1).addDays(0.3 / 86400.0), u"1899-12-29 00:00:00"_s,
         u"1899-12-29 05:59:59"_s, u"1899-12-29 05:59:59"_s, 5, 59, 59},
    };
    // -1.25 less a second plus 0.3 s is 05:59:59.3, which both rounds and truncates to 05:59:59,
    // so adding time to a negative value still moves the time of day forward.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rounded.toStdString());
        EXPECT_EQ(c.value.datePart().format(ZumDate::Format::Sql), c.datePart);
        EXPECT_EQ(c.value.roundedToSecond().format(ZumDate::Format::Sql), c.rounded);
        EXPECT_EQ(c.value.truncatedToSecond().format(ZumDate::Format::Sql), c.truncated);
        EXPECT_LE(c.value.truncatedToSecond(), c.value);
        EXPECT_EQ(c.value.hour(), c.hour);
        EXPECT_EQ(c.value.minute(), c.minute);
        EXPECT_EQ(c.value.second(), c.second);
    }
    // The date part of -1.25 is -1.0, 1899-12-29, not -2.0.
    EXPECT_EQ(ZumDate(-1.25).datePart().days(), -1.0);
    // PiDay is built from whole seconds, so rounding leaves it unchanged.
    EXPECT_EQ(PiDay.roundedToSecond(), PiDay);
}

TEST(ZumDate, ArithmeticFollowsTheCalendar) {
    EXPECT_EQ(PiDay.addDays(1).format(ZumDate::Format::Sql), u"2026-03-15 15:04:05"_s);
    EXPECT_EQ(PiDay.addDays(-0.5).format(ZumDate::Format::Sql), u"2026-03-14 03:04:05"_s);
    EXPECT_EQ(PiDay.addSeconds(3600 * 9).format(ZumDate::Format::Sql), u"2026-03-15 00:04:05"_s);
    EXPECT_EQ(PiDay.addMinutes(-15 * 60 - 5).format(ZumDate::Format::Sql), u"2026-03-13 23:59:05"_s);
    // Whole seconds added to whole seconds give the exact double of the result.
    EXPECT_EQ(ZumDate(46095.0).addSeconds(15 * 3600 + 4 * 60 + 5), PiDay);

    // Before the zero date an hour later is a larger time of day, not a smaller number.
    const ZumDate early(-1.25); // 1899-12-29 06:00
    // 06:00 plus an hour is 07:00, -1 - 7/24, about -1.2917: a number further from zero.
    EXPECT_EQ(early.addSeconds(3600).format(ZumDate::Format::Sql), u"1899-12-29 07:00:00"_s);
    // Seven hours back from 06:00 crosses to 23:00 of 1899-12-28, day -2 with a fraction of 23/24.
    EXPECT_EQ(early.addMinutes(-7 * 60).format(ZumDate::Format::Sql), u"1899-12-28 23:00:00"_s);
    // 1899-12-30 06:00 is day zero plus 0.25, so crossing zero flips the sign.
    EXPECT_EQ(early.addDays(1).days(), 0.25);
    // -1.75 is 1899-12-29 18:00; six hours later is midnight of day zero, 0.0.
    EXPECT_EQ(ZumDate(-1.75).addMinutes(6 * 60).days(), 0.0);
    EXPECT_EQ(ZumDate(0.25).addDays(-1).days(), -1.25);
}

TEST(ZumDate, ComparesChronologically) {
    EXPECT_LT(ZumDate(1.0), ZumDate(2.0));
    EXPECT_GT(PiDay, PiDay.addSeconds(-1));
    EXPECT_EQ(ZumDate(2.5), ZumDate(2.5));
    EXPECT_NE(ZumDate(2.5), ZumDate(2.75));
    // 1899-12-29 06:00 comes after 1899-12-29 00:00 and before 1899-12-30.
    EXPECT_GT(ZumDate(-1.25), ZumDate(-1.0));
    EXPECT_LT(ZumDate(-1.25), ZumDate(0.0));
    EXPECT_LT(ZumDate(-2.0), ZumDate(-1.75));
}

TEST(ZumDate, FormatsAndParsesEachLayout) {
    struct Case {
        ZumDate::Format format;
        QString text;
        ZumDate parsed; // what the text reads back as
    };
    const ZumDate day = PiDay.datePart();
    // ShortDate and TimeOfDay carry only part of the value, so their text reads back as the day
    // alone or as the time on day zero.
    const ZumDate time((15 * 3600 + 4 * 60 + 5) / 86400.0);
    const Case cases[] = {
        {ZumDate::Format::UsSlashed, u"03/14/2026 15:04:05"_s, PiDay},
        {ZumDate::Format::Config, u"03-14-2026 15:04:05"_s, PiDay},
        {ZumDate::Format::Sql, u"2026-03-14 15:04:05"_s, PiDay},
        {ZumDate::Format::Oracle12h, u"14-Mar-2026 03:04:05 PM"_s, PiDay},
        {ZumDate::Format::LogFileStamp, u"03_14_2026__15_04_05"_s, PiDay},
        {ZumDate::Format::TimeOfDay, u"15:04:05"_s, time},
        {ZumDate::Format::ShortDate, u"3/14/2026"_s, day},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(PiDay.format(c.format), c.text);
        const std::optional<ZumDate> parsed = ZumDate::parse(c.text, c.format);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(*parsed, c.parsed);
    }
}

TEST(ZumDate, TwelveHourClockAroundMidnightAndNoon) {
    struct Case {
        QString sql;
        QString oracle;
        QString general;
    };
    // The midnight hour shows as 12 AM and noon as 12 PM; the Oracle layout pads day and hour to
    // two digits, while generalDate pads only minutes and seconds.
    const Case cases[] = {
        {u"2026-03-14 00:04:05"_s, u"14-Mar-2026 12:04:05 AM"_s, u"3/14/2026 12:04:05 AM"_s},
        {u"2026-03-14 12:00:00"_s, u"14-Mar-2026 12:00:00 PM"_s, u"3/14/2026 12:00:00 PM"_s},
        {u"2026-12-01 23:59:59"_s, u"01-Dec-2026 11:59:59 PM"_s, u"12/1/2026 11:59:59 PM"_s},
        {u"2026-01-09 09:08:07"_s, u"09-Jan-2026 09:08:07 AM"_s, u"1/9/2026 9:08:07 AM"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        const ZumDate value = *ZumDate::parse(c.sql, ZumDate::Format::Sql);
        EXPECT_EQ(value.format(ZumDate::Format::Oracle12h), c.oracle);
        EXPECT_EQ(value.generalDate(), c.general);
        EXPECT_EQ(ZumDate::parse(c.oracle, ZumDate::Format::Oracle12h), value);
    }
}

TEST(ZumDate, ParseRefusesMalformedText) {
    struct Case {
        ZumDate::Format format;
        QString text;
    };
    // Each row breaks one rule: blank text, an impossible month or day, an unpadded field, a
    // missing or extra part, the wrong separator, a two- or three-digit year, hour 24 or minute
    // 60, a 12-hour clock hour of 00 or 13, an unknown month or meridiem, or a negative time.
    const Case cases[] = {
        {ZumDate::Format::UsSlashed, QString()},
        {ZumDate::Format::UsSlashed, u"13/14/2026 15:04:05"_s},
        {ZumDate::Format::UsSlashed, u"02/30/2026 15:04:05"_s},
        {ZumDate::Format::UsSlashed, u"3/14/2026 15:04:05"_s},
        {ZumDate::Format::UsSlashed, u"03/14/2026"_s},
        {ZumDate::Format::UsSlashed, u"03/14/2026 15:04:05 x"_s},
        {ZumDate::Format::Config, u"03/14/2026 15:04:05"_s},
        {ZumDate::Format::Config, u"03-14-26 15:04:05"_s},
        {ZumDate::Format::Sql, u"2026-03-14 24:00:00"_s},
        {ZumDate::Format::Sql, u"2026-03-14 23:60:00"_s},
        {ZumDate::Format::Sql, u"2026-03-14T15:04:05"_s},
        {ZumDate::Format::Oracle12h, u"14-Xyz-2026 03:04:05 PM"_s},
        {ZumDate::Format::Oracle12h, u"14-Mar-2026 00:04:05 AM"_s},
        {ZumDate::Format::Oracle12h, u"14-Mar-2026 13:04:05 PM"_s},
        {ZumDate::Format::Oracle12h, u"14-Mar-2026 03:04:05 XM"_s},
        {ZumDate::Format::TimeOfDay, u"15:04"_s},
        {ZumDate::Format::TimeOfDay, u"-5:04:05"_s},
        {ZumDate::Format::ShortDate, u"3/14/202"_s},
        {ZumDate::Format::ShortDate, u"123/1/2026"_s},
        {ZumDate::Format::ShortDate, u"0/14/2026"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_FALSE(ZumDate::parse(c.text, c.format));
    }
}

TEST(ZumDate, ParseIsLenientWhereUsersTypeFreely) {
    // Month names and AM/PM match in any case, and spaces around the text are dropped.
    EXPECT_EQ(ZumDate::parse(u"14-MAR-2026 03:04:05 pm"_s, ZumDate::Format::Oracle12h), PiDay);
    EXPECT_EQ(ZumDate::parse(u"  2026-03-14 15:04:05 "_s, ZumDate::Format::Sql), PiDay);
    // ShortDate accepts zero-padded fields though it writes them without; 2024 is a leap year, so
    // 02/29 parses.
    EXPECT_EQ(ZumDate::parse(u"03/04/2026"_s, ZumDate::Format::ShortDate),
              ZumDate::fromDate(QDate(2026, 3, 4)));
    EXPECT_EQ(ZumDate::parse(u"02/29/2024 00:00:00"_s, ZumDate::Format::UsSlashed),
              ZumDate::fromDate(QDate(2024, 2, 29)));
}

TEST(ZumDate, FormatRoundsToTheSecondAndHandlesEarlyDates) {
    const ZumDate late = ZumDate::fromDateTime(local(2026, 3, 14, 23, 59, 59, 600));
    // 23:59:59.600 rounds up when formatted, so the stamp shows the next day.
    EXPECT_EQ(late.format(ZumDate::Format::LogFileStamp), u"03_15_2026__00_00_00"_s);
    EXPECT_EQ(ZumDate(-18079.75).format(ZumDate::Format::UsSlashed), u"07/01/1850 18:00:00"_s);
    EXPECT_EQ(ZumDate(-18079.75).generalDate(), u"7/1/1850 6:00:00 PM"_s);
}

TEST(ZumDate, GeneralDateLeavesOutMidnightAndTheZeroDate) {
    EXPECT_EQ(PiDay.generalDate(), u"3/14/2026 3:04:05 PM"_s);
    EXPECT_EQ(PiDay.datePart().generalDate(), u"3/14/2026"_s);
    EXPECT_EQ(ZumDate((15 * 3600 + 4 * 60 + 5) / 86400.0).generalDate(), u"3:04:05 PM"_s);
    // At day zero and midnight both parts would go, and the time is the one kept.
    EXPECT_EQ(ZumDate().generalDate(), u"12:00:00 AM"_s);
    EXPECT_EQ(ZumDate(1.0).generalDate(), u"12/31/1899"_s);
}

TEST(ZumDate, IgnoresTheProcessLocale) {
    const QLocale previous;
    // Restored at the end; a failed EXPECT does not return early, so the reset still runs.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(PiDay.format(ZumDate::Format::Oracle12h), u"14-Mar-2026 03:04:05 PM"_s);
    EXPECT_EQ(PiDay.generalDate(), u"3/14/2026 3:04:05 PM"_s);
    EXPECT_EQ(ZumDate::parse(u"14-Mar-2026 03:04:05 PM"_s, ZumDate::Format::Oracle12h), PiDay);
    QLocale::setDefault(previous);
}

TEST(ZumDate, NowIsTheLocalClock) {
    const QDateTime before = QDateTime::currentDateTime();
    const ZumDate now = ZumDate::now();
    const QDateTime after = QDateTime::currentDateTime();
    // ZumDate::now must fall between two readings of the local clock taken around it.
    EXPECT_LE(before, now.toDateTime());
    EXPECT_GE(after, now.toDateTime());
}

} // namespace
