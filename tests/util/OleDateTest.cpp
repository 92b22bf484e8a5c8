/*
 * Tests OleDate, a moment stored as a double count of days from a zero date at midnight, with the
 * time of day as the fraction. It checks conversion to and from QDateTime in local wall-clock
 * time, including negative values before the zero date and daylight-saving gaps and overlaps in a
 * fixed zone. It then checks splitting into parts, rounding, calendar arithmetic, ordering, and
 * formatting and parsing in each named layout. PiDay, a day number plus 15:04:05 as a fraction of
 * 86400 seconds, is the shared sample moment, and local builds a QDateTime in the process zone.
 */
#include "util/OleDate.h"

#include "OleDatePrint.h"
#include "ScopedTimeZone.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

// 2026-03-14 15:04:05
const OleDate PiDay(46095.0 + (15 * 3600 + 4 * 60 + 5) / 86400.0);

// Each test in this fixture holds a ScopedTimeZone for the New York zone, and the gap and overlap
// cases are built around that zone's daylight-saving switches.
class OleDateInZone : public ::testing::Test {
protected:
    ScopedTimeZone zone{"America/New_York"};
};

TEST(OleDate, DaysMatchTheOleCalendar) {
    struct Case {
        double days;
        QDateTime dateTime;
    };
    // Each whole day adds 1 and 12:00 adds 0.5, so 2.5 is noon two days after the zero date. For
    // -18079.75 the day is -18079, and 0.75 of a day is 18:00.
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
        EXPECT_EQ(OleDate(c.days).toDateTime(), c.dateTime);
        // -0.5 is the same moment as +0.5, which is what comes back.
        if (c.days != -0.5) {
            EXPECT_EQ(OleDate::fromDateTime(c.dateTime).days(), c.days);
        }
    }
    EXPECT_EQ(OleDate::fromDateTime(local(1899, 12, 30, 12)).days(), 0.5);
    // fromDate yields a whole day number with no time fraction, and a default OleDate is day 0.
    EXPECT_EQ(OleDate::fromDate(QDate(2026, 3, 14)).days(), 46095.0);
    EXPECT_EQ(OleDate().days(), 0.0);
}

TEST_F(OleDateInZone, RoundTripsToTheMillisecond) {
    // The cases cover milliseconds just before midnight, the largest four-digit year, moments
    // before the zero date and times on both sides of each daylight switch.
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
        EXPECT_EQ(OleDate::fromDateTime(dt).toDateTime(), dt);
    }
    // A UTC date-time counts in local wall-clock time.
    const QDateTime utc(QDate(2026, 7, 1), QTime(16, 0), Qt::UTC);
    // 16:00 UTC in summer is 12:00 in New York, which is four hours behind.
    EXPECT_EQ(OleDate::fromDateTime(utc).format(OleDate::Format::Sql), u"2026-07-01 12:00:00"_s);
}

TEST_F(OleDateInZone, WallClockTimeInADaylightGapMovesForward) {
    // 02:30 does not exist that night, so converting moves it one hour forward to 03:30 instead of
    // giving an invalid QDateTime.
    const OleDate skipped = *OleDate::parse(u"2026-03-08 02:30:00"_s, OleDate::Format::Sql);
    const QDateTime dt = skipped.toDateTime();
    ASSERT_TRUE(dt.isValid());
    EXPECT_EQ(dt, local(2026, 3, 8, 3, 30));
}

TEST_F(OleDateInZone, AmbiguousWallClockTimeKeepsItsReading) {
    // 01:30 happens twice that night. The test asks only that the time reads back as 01:30 and
    // that the round trip returns the same days value.
    const OleDate twice = *OleDate::parse(u"2026-11-01 01:30:00"_s, OleDate::Format::Sql);
    EXPECT_EQ(twice.toDateTime().time(), QTime(1, 30));
    EXPECT_EQ(OleDate::fromDateTime(twice.toDateTime()), twice);
}

TEST(OleDate, PartsAndRounding) {
    struct Case {
        OleDate value;
        QString datePart;
        QString rounded;
        QString truncated; // never later than the value
        int hour, minute, second;
    };
    const OleDate day = OleDate::fromDate(QDate(2026, 3, 14));
    // hour, minute and second read the moment rounded to the second. So 5.5 seconds reads as 6,
    // and 23:59:59.6 reads as 0:0:0 because its rounded time reaches the next day. The last case
    // is 05:59:59.3 on a negative day: both subtracting a second and adding 0.3 seconds move the
    // time of day, not the raw number.
    const Case cases[] = {
        {PiDay, u"2026-03-14 00:00:00"_s, u"2026-03-14 15:04:05"_s, u"2026-03-14 15:04:05"_s, 15, 4, 5},
        {day.addDays((15 * 3600 + 4 * 60 + 5.5) / 86400.0), u"2026-03-14 00:00:00"_s,
         u"2026-03-14 15:04:06"_s, u"2026-03-14 15:04:05"_s, 15, 4, 6},
        {day.addDays((15 * 3600 + 4 * 60 + 5.4) / 86400.0), u"2026-03-14 00:00:00"_s,
         u"2026-03-14 15:04:05"_s, u"2026-03-14 15:04:05"_s, 15, 4, 5},
        // Rounding a moment before midnight reaches the next day; truncating stays on the day.
        {day.addDays((86400 - 0.4) / 86400.0), u"2026-03-14 00:00:00"_s, u"2026-03-15 00:00:00"_s,
         u"2026-03-14 23:59:59"_s, 0, 0, 0},
        {OleDate(-1.25), u"1899-12-29 00:00:00"_s, u"1899-12-29 06:00:00"_s, u"1899-12-29 06:00:00"_s, 6, 0,
         0},
        {OleDate(-0.5), u"1899-12-30 00:00:00"_s, u"1899-12-30 12:00:00"_s, u"1899-12-30 12:00:00"_s, 12, 0,
         0},
        {OleDate(-1.25).addSeconds(-1).addDays(0.3 / 86400.0), u"1899-12-29 00:00:00"_s,
         u"1899-12-29 05:59:59"_s, u"1899-12-29 05:59:59"_s, 5, 59, 59},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rounded.toStdString());
        EXPECT_EQ(c.value.datePart().format(OleDate::Format::Sql), c.datePart);
        EXPECT_EQ(c.value.roundedToSecond().format(OleDate::Format::Sql), c.rounded);
        EXPECT_EQ(c.value.truncatedToSecond().format(OleDate::Format::Sql), c.truncated);
        EXPECT_LE(c.value.truncatedToSecond(), c.value);
        EXPECT_EQ(c.value.hour(), c.hour);
        EXPECT_EQ(c.value.minute(), c.minute);
        EXPECT_EQ(c.value.second(), c.second);
    }
    // datePart of a negative moment drops the fraction toward zero, keeping day -1 rather than
    // going down to -2.
    EXPECT_EQ(OleDate(-1.25).datePart().days(), -1.0);
    // PiDay is built from whole seconds, so rounding it leaves the double unchanged.
    EXPECT_EQ(PiDay.roundedToSecond(), PiDay);
}

TEST(OleDate, ArithmeticFollowsTheCalendar) {
    // Minus half a day moves back 12 hours to 03:04:05, and 9 hours from 15:04:05 passes midnight.
    // Minus 905 minutes is 55 seconds before midnight, which is 23:59:05 on the day before.
    EXPECT_EQ(PiDay.addDays(1).format(OleDate::Format::Sql), u"2026-03-15 15:04:05"_s);
    EXPECT_EQ(PiDay.addDays(-0.5).format(OleDate::Format::Sql), u"2026-03-14 03:04:05"_s);
    EXPECT_EQ(PiDay.addSeconds(3600 * 9).format(OleDate::Format::Sql), u"2026-03-15 00:04:05"_s);
    EXPECT_EQ(PiDay.addMinutes(-15 * 60 - 5).format(OleDate::Format::Sql), u"2026-03-13 23:59:05"_s);
    // Whole seconds added to whole seconds give the exact double of the result.
    EXPECT_EQ(OleDate(46095.0).addSeconds(15 * 3600 + 4 * 60 + 5), PiDay);

    // Before the zero date an hour later is a larger time of day, not a smaller number.
    const OleDate early(-1.25); // 1899-12-29 06:00
    EXPECT_EQ(early.addSeconds(3600).format(OleDate::Format::Sql), u"1899-12-29 07:00:00"_s);
    EXPECT_EQ(early.addMinutes(-7 * 60).format(OleDate::Format::Sql), u"1899-12-28 23:00:00"_s);
    // One day after 06:00 on day -1 is 06:00 on day 0, stored as 0.25. -1.75 is 18:00 on day -1,
    // so six hours later is midnight of day 0.
    EXPECT_EQ(early.addDays(1).days(), 0.25);
    EXPECT_EQ(OleDate(-1.75).addMinutes(6 * 60).days(), 0.0);
    EXPECT_EQ(OleDate(0.25).addDays(-1).days(), -1.25);
}

TEST(OleDate, ComparesChronologically) {
    EXPECT_LT(OleDate(1.0), OleDate(2.0));
    EXPECT_GT(PiDay, PiDay.addSeconds(-1));
    EXPECT_EQ(OleDate(2.5), OleDate(2.5));
    EXPECT_NE(OleDate(2.5), OleDate(2.75));
    // 1899-12-29 06:00 comes after 1899-12-29 00:00 and before 1899-12-30.
    EXPECT_GT(OleDate(-1.25), OleDate(-1.0));
    EXPECT_LT(OleDate(-1.25), OleDate(0.0));
    // -2.0 is midnight of day -2, which comes before 18:00 on day -1 (-1.75).
    EXPECT_LT(OleDate(-2.0), OleDate(-1.75));
}

TEST(OleDate, FormatsAndParsesEachLayout) {
    struct Case {
        OleDate::Format format;
        QString text;
        OleDate parsed; // what the text reads back as
    };
    // TimeOfDay reads back as that time on day 0 and ShortDate as midnight of the date, so their
    // expected values differ from PiDay.
    const OleDate day = PiDay.datePart();
    const OleDate time((15 * 3600 + 4 * 60 + 5) / 86400.0);
    const Case cases[] = {
        {OleDate::Format::UsSlashed, u"03/14/2026 15:04:05"_s, PiDay},
        {OleDate::Format::Config, u"03-14-2026 15:04:05"_s, PiDay},
        {OleDate::Format::Sql, u"2026-03-14 15:04:05"_s, PiDay},
        {OleDate::Format::Oracle12h, u"14-Mar-2026 03:04:05 PM"_s, PiDay},
        {OleDate::Format::LogFileStamp, u"03_14_2026__15_04_05"_s, PiDay},
        {OleDate::Format::TimeOfDay, u"15:04:05"_s, time},
        {OleDate::Format::ShortDate, u"3/14/2026"_s, day},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(PiDay.format(c.format), c.text);
        const std::optional<OleDate> parsed = OleDate::parse(c.text, c.format);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(*parsed, c.parsed);
    }
}

TEST(OleDate, TwelveHourClockAroundMidnightAndNoon) {
    struct Case {
        QString sql;
        QString oracle;
        QString general;
    };
    // Midnight's hour is 12 AM and noon's is 12 PM. generalDate drops leading zeros from month,
    // day and hour, while the Oracle layout keeps them.
    const Case cases[] = {
        {u"2026-03-14 00:04:05"_s, u"14-Mar-2026 12:04:05 AM"_s, u"3/14/2026 12:04:05 AM"_s},
        {u"2026-03-14 12:00:00"_s, u"14-Mar-2026 12:00:00 PM"_s, u"3/14/2026 12:00:00 PM"_s},
        {u"2026-12-01 23:59:59"_s, u"01-Dec-2026 11:59:59 PM"_s, u"12/1/2026 11:59:59 PM"_s},
        {u"2026-01-09 09:08:07"_s, u"09-Jan-2026 09:08:07 AM"_s, u"1/9/2026 9:08:07 AM"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        const OleDate value = *OleDate::parse(c.sql, OleDate::Format::Sql);
        EXPECT_EQ(value.format(OleDate::Format::Oracle12h), c.oracle);
        EXPECT_EQ(value.generalDate(), c.general);
        EXPECT_EQ(OleDate::parse(c.oracle, OleDate::Format::Oracle12h), value);
    }
}

TEST(OleDate, ParseRefusesMalformedText) {
    struct Case {
        OleDate::Format format;
        QString text;
    };
    // Refused: a month over 12 or a day past the month's end, and in UsSlashed a one-digit month,
    // a missing time or trailing text. Config refuses slashes and a two-digit year. Also refused:
    // hour 24 or minute 60, a T separator, an unknown month name, 12-hour values 0 or 13, an XM
    // marker, a time without seconds, a signed time, a three-digit year, a three-digit month and
    // month 0.
    const Case cases[] = {
        {OleDate::Format::UsSlashed, QString()},
        {OleDate::Format::UsSlashed, u"13/14/2026 15:04:05"_s},
        {OleDate::Format::UsSlashed, u"02/30/2026 15:04:05"_s},
        {OleDate::Format::UsSlashed, u"3/14/2026 15:04:05"_s},
        {OleDate::Format::UsSlashed, u"03/14/2026"_s},
        {OleDate::Format::UsSlashed, u"03/14/2026 15:04:05 x"_s},
        {OleDate::Format::Config, u"03/14/2026 15:04:05"_s},
        {OleDate::Format::Config, u"03-14-26 15:04:05"_s},
        {OleDate::Format::Sql, u"2026-03-14 24:00:00"_s},
        {OleDate::Format::Sql, u"2026-03-14 23:60:00"_s},
        {OleDate::Format::Sql, u"2026-03-14T15:04:05"_s},
        {OleDate::Format::Oracle12h, u"14-Xyz-2026 03:04:05 PM"_s},
        {OleDate::Format::Oracle12h, u"14-Mar-2026 00:04:05 AM"_s},
        {OleDate::Format::Oracle12h, u"14-Mar-2026 13:04:05 PM"_s},
        {OleDate::Format::Oracle12h, u"14-Mar-2026 03:04:05 XM"_s},
        {OleDate::Format::TimeOfDay, u"15:04"_s},
        {OleDate::Format::TimeOfDay, u"-5:04:05"_s},
        {OleDate::Format::ShortDate, u"3/14/202"_s},
        {OleDate::Format::ShortDate, u"123/1/2026"_s},
        {OleDate::Format::ShortDate, u"0/14/2026"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_FALSE(OleDate::parse(c.text, c.format));
    }
}

TEST(OleDate, ParseIsLenientWhereUsersTypeFreely) {
    // Month names and AM/PM match in any case, Sql text is trimmed, ShortDate takes two-digit
    // months, and a leap day in a leap year parses.
    EXPECT_EQ(OleDate::parse(u"14-MAR-2026 03:04:05 pm"_s, OleDate::Format::Oracle12h), PiDay);
    EXPECT_EQ(OleDate::parse(u"  2026-03-14 15:04:05 "_s, OleDate::Format::Sql), PiDay);
    EXPECT_EQ(OleDate::parse(u"03/04/2026"_s, OleDate::Format::ShortDate),
              OleDate::fromDate(QDate(2026, 3, 4)));
    EXPECT_EQ(OleDate::parse(u"02/29/2024 00:00:00"_s, OleDate::Format::UsSlashed),
              OleDate::fromDate(QDate(2024, 2, 29)));
}

TEST(OleDate, FormatRoundsToTheSecondAndHandlesEarlyDates) {
    // 23:59:59.6 rounds up when formatted, so the stamp shows midnight of the next day.
    const OleDate late = OleDate::fromDateTime(local(2026, 3, 14, 23, 59, 59, 600));
    EXPECT_EQ(late.format(OleDate::Format::LogFileStamp), u"03_15_2026__00_00_00"_s);
    EXPECT_EQ(OleDate(-18079.75).format(OleDate::Format::UsSlashed), u"07/01/1850 18:00:00"_s);
    EXPECT_EQ(OleDate(-18079.75).generalDate(), u"7/1/1850 6:00:00 PM"_s);
}

TEST(OleDate, GeneralDateLeavesOutMidnightAndTheZeroDate) {
    // The date is left out on day 0 and the time is left out at midnight. Day 0 at midnight keeps
    // its time, so the zero moment prints as 12:00:00 AM rather than nothing.
    EXPECT_EQ(PiDay.generalDate(), u"3/14/2026 3:04:05 PM"_s);
    EXPECT_EQ(PiDay.datePart().generalDate(), u"3/14/2026"_s);
    EXPECT_EQ(OleDate((15 * 3600 + 4 * 60 + 5) / 86400.0).generalDate(), u"3:04:05 PM"_s);
    EXPECT_EQ(OleDate().generalDate(), u"12:00:00 AM"_s);
    EXPECT_EQ(OleDate(1.0).generalDate(), u"12/31/1899"_s);
}

TEST(OleDate, IgnoresTheProcessLocale) {
    const QLocale previous;
    // Month names, AM/PM and the US order must stay English even under a German default locale.
    // The reset follows only EXPECT checks, so it is still reached after a failure.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(PiDay.format(OleDate::Format::Oracle12h), u"14-Mar-2026 03:04:05 PM"_s);
    EXPECT_EQ(PiDay.generalDate(), u"3/14/2026 3:04:05 PM"_s);
    EXPECT_EQ(OleDate::parse(u"14-Mar-2026 03:04:05 PM"_s, OleDate::Format::Oracle12h), PiDay);
    QLocale::setDefault(previous);
}

TEST(OleDate, NowIsTheLocalClock) {
    // Two readings taken around the call bracket the moment from now, since the clock keeps moving
    // between calls.
    const QDateTime before = QDateTime::currentDateTime();
    const OleDate now = OleDate::now();
    const QDateTime after = QDateTime::currentDateTime();
    EXPECT_LE(before, now.toDateTime());
    EXPECT_GE(after, now.toDateTime());
}

} // namespace
