/*
 * Checks that TimeUtils reads a zone's UTC offset in seconds, daylight saving included, and turns
 * a local OleDate into UTC by subtracting an offset. The overloads that take no zone or offset run
 * under ScopedTimeZone, so their expected values come from the same zone asked through QTimeZone.
 */
#include "util/TimeUtils.h"

#include "OleDatePrint.h"
#include "ScopedTimeZone.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(TimeUtils, OffsetIncludesDaylightTime) {
    const QTimeZone newYork("America/New_York");
    ASSERT_TRUE(newYork.isValid());
    struct Case {
        QDateTime moment;
        qint32 offset;
    };
    const Case cases[] = {
        {QDateTime(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC), -18000},
        {QDateTime(QDate(2026, 7, 15), QTime(12, 0), Qt::UTC), -14400},
        // Either side of the spring change at 07:00 UTC.
        {QDateTime(QDate(2026, 3, 8), QTime(6, 59, 59), Qt::UTC), -18000},
        {QDateTime(QDate(2026, 3, 8), QTime(7, 0), Qt::UTC), -14400},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimeUtils::UtcOffsetSeconds(newYork, c.moment), c.offset);
    // Kolkata is five and a half hours ahead: 5 * 3600 + 1800 = 19800.
    EXPECT_EQ(TimeUtils::UtcOffsetSeconds(QTimeZone("Asia/Kolkata"), cases[0].moment), 19800);
}

TEST(TimeUtils, LocalToUtcSubtractsTheOffset) {
    const OleDate seven = *OleDate::parse(u"2026-01-15 07:00:00"_s, OleDate::Format::Sql);
    // UTC is local minus offset: 07:00 minus -5 hours is 12:00, and 07:00 minus +9 hours crosses
    // back to 22:00 of the day before.
    EXPECT_EQ(TimeUtils::LocalToUtc(seven, -18000).format(OleDate::Format::Sql), u"2026-01-15 12:00:00"_s);
    EXPECT_EQ(TimeUtils::LocalToUtc(seven, 9 * 3600).format(OleDate::Format::Sql), u"2026-01-14 22:00:00"_s);
}

TEST(TimeUtils, UsesTheSystemZone) {
    const ScopedTimeZone zone("America/New_York");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const qint32 expected = QTimeZone("America/New_York").offsetFromUtc(now);
    EXPECT_EQ(TimeUtils::UtcOffsetSeconds(), expected);

    const OleDate local = *OleDate::parse(u"2026-01-15 07:00:00"_s, OleDate::Format::Sql);
    // The expected value applies the zone's offset at the current moment, not the offset on
    // 2026-01-15.
    EXPECT_EQ(TimeUtils::LocalToUtc(local), local.addSeconds(-expected));

    // Now in UTC is the UTC clock, to within the time the test takes.
    const OleDate utcNow = TimeUtils::LocalToUtc();
    const OleDate clock = OleDate::fromDate(now.date()).addSeconds(now.time().msecsSinceStartOfDay() / 1000);
    // Days are scaled to seconds, so the two readings may differ by at most five seconds; clock
    // drops the milliseconds of now.
    EXPECT_LE(std::abs(utcNow.days() - clock.days()) * 86400, 5.0);
}

} // namespace
