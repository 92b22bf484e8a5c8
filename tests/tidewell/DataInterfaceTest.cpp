// The data interfaces against the stand-in Tidewell facility, on SQLite and on PostgreSQL.

#include "core/ProcessObjects.h"
#include "sql/DbConnection.h"
#include "sql/DbRecordset.h"
#include "support/PostgresTestDatabase.h"
#include "support/StandInDatabases.h"
#include "tidewell/DailyComments.h"
#include "tidewell/DailyData.h"
#include "tidewell/IntervalData.h"
#include "util/CodedError.h"
#include "util/OleDatePrint.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Every at() timestamp falls on this fixed day, so the expected slot starts can be written out.
const QDate Day(2026, 3, 14);

// Builds an OleDate on Day, or dayOffset days later, down to the millisecond, so tests can probe
// rounding at slot edges.
OleDate at(int hour, int minute, int second = 0, int ms = 0, int dayOffset = 0) {
    return OleDate::fromDateTime(QDateTime(Day.addDays(dayOffset), QTime(hour, minute, second, ms)));
}

// ---------------------------------------------------------------------------------------------
// Slot arithmetic needs no database.

struct SlotCase {
    // One row gives the intervals per day, a raw time, the slot start expected for it, the
    // procedure suffix and the slot length in minutes.
    qint32 intervals;
    OleDate time;
    OleDate slotStart;
    const char* suffix;
    qint32 minutes;
};

TEST(IntervalDataSlotTest, SlotStartsSuffixesAndSlotLengths) {
    // The time is rounded to the nearest second and then floored to the slot length: 23:59:59.800
    // rounds into the next day's midnight, 23:59:59.400 stays in the 23:00 slot, and .500 rounds
    // up. The counts 1, 7 and 2 use H and start at the day's midnight; their minutes are 1440
    // divided by the count and rounded, so 7 gives 205.7, which becomes 206.
    const SlotCase cases[] = {
        {24, at(10, 59, 59), at(10, 0), "H", 60},
        {24, at(23, 59, 59, 800), at(0, 0, 0, 0, 1), "H", 60}, // rounds into the next day
        {24, at(23, 59, 59, 400), at(23, 0), "H", 60},
        {96, at(10, 44, 59, 600), at(10, 45), "F", 15}, // the minute is read after rounding
        {96, at(10, 44, 59, 400), at(10, 30), "F", 15},
        {6, at(3, 59), at(0, 0), "4", 240},
        {6, at(4, 0), at(4, 0), "4", 240},
        {6, at(23, 59, 59, 500), at(0, 0, 0, 0, 1), "4", 240},
        {48, at(10, 47, 31), at(10, 30), "3", 30},
        {48, at(0, 0), at(0, 0), "3", 30},
        {288, at(10, 47, 31), at(10, 45), "5", 5},
        {1440, at(10, 47, 31), at(10, 47), "1", 1},
        {1440, at(10, 47, 59, 700), at(10, 48), "1", 1},
        {1, at(10, 47), at(0, 0), "H", 1440},
        {7, at(10, 47), at(0, 0), "H", 206}, // 1440 / 7 = 205.7
        {2, at(18, 0), at(0, 0), "H", 720},
    };
    // A connection that was never opened is enough here, because ConnectTo with a valid count and
    // the slot arithmetic issue no query.
    DbConnection unopened;
    IntervalData dd;
    for (const SlotCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.intervals << " per day at " << c.time.format(OleDate::Sql).toStdString());
        dd.ConnectTo(unopened, c.intervals);
        EXPECT_EQ(dd.GetSlotStartDateTime(c.time), c.slotStart);
        EXPECT_EQ(dd.ProcedureSuffix(), QLatin1StringView(c.suffix));
        EXPECT_EQ(dd.GetMinutesPerInterval(), c.minutes);
        EXPECT_EQ(dd.GetCurrentIntervalsInDay(), c.intervals);
    }
}

// Before ConnectTo there is no match, the interval count is -1 and every slot start is the day's
// midnight. Seeks and writes throw CodedError, and so do a zero interval count and DailyData or
// DailyComments used before Connect.
TEST(IntervalDataSlotTest, UnusableBeforeConnectingAndWithoutIntervals) {
    IntervalData dd;
    EXPECT_TRUE(dd.NoMatch());
    EXPECT_EQ(dd.GetCurrentIntervalsInDay(), -1);
    EXPECT_EQ(dd.GetSlotStartDateTime(at(10, 47)), at(0, 0));
    EXPECT_THROW(dd.SeekData(at(10, 0), 1), CodedError);
    EXPECT_THROW(dd.WriteData(at(10, 0), at(10, 0), 1, 1.0, u"1"_s, 0), CodedError);
    DbConnection unopened;
    EXPECT_THROW(dd.ConnectTo(unopened, 0), CodedError);
    EXPECT_THROW(DailyData().SeekDateVarId(at(0, 0), 1), CodedError);
    EXPECT_THROW(DailyComments().WriteData(at(0, 0), 1, u"x"_s), CodedError);
}

// ---------------------------------------------------------------------------------------------
// Against the stand-in facility.

class DataInterfaceTest : public testing::TestWithParam<DbBackend> {
protected:
    void SetUp() override {
        // The PostgreSQL instance depends on a test server, which K47105_REQUIRE_TEST_PG checks
        // first.
        if (GetParam() == DbBackend::Postgres)
            K47105_REQUIRE_TEST_PG();
        // These tests never touch the root, so PostgreSQL sets need not hold it.
        mSet = MakeStandInTidewell(GetParam(), {u"PLANT1"_s}, {}, false);
        ASSERT_TRUE(mSet->IsReady());
        // Every test works through this one connection to the PLANT1 facility.
        mDb = mSet->Connect(u"PLANT1"_s);
        ASSERT_TRUE(mDb);
    }

    // Counts one variable's rows in a table, to show that writes replace rows rather than add
    // them.
    qint64 rowCount(const QString& table, qint32 varId) {
        DbRecordset rows =
            DbRecordset::Open(*mDb, u"SELECT * FROM "_s + table + u" WHERE VARID = ?"_s, {varId});
        return rows.RecordCount();
    }
    // Inserts a row directly, around the interfaces, so a test can store a NULL CURVALUE.
    void insertRow(const QString& table, const OleDate& dateStamp, qint32 varId, const QVariant& value) {
        DbRecordset::Execute(
            *mDb,
            u"INSERT INTO "_s + table +
                u" (DATESTAMP, VARID, CURVALUE, TEXTVALUE, STATUS, FORCED) VALUES (?, ?, ?, ?, 0, 0)"_s,
            {QVariant::fromValue(dateStamp), varId, value, u"text"_s});
    }

    std::unique_ptr<StandInTidewell> mSet;
    std::unique_ptr<DbConnection> mDb;
};

// Gives an interval count, the table its slots live in, and a raw time inside a slot.
struct IntervalCase {
    qint32 intervals;
    const char* table;
    OleDate time;
};

TEST_P(DataInterfaceTest, EveryIntervalWritesSeeksAndDeletesItsOwnSlot) {
    // Each count has its own table: 6 uses DATADD4, 24 and 1 use DATADDH, 48 uses DATADD3, 96 uses
    // DATADDF, 288 uses DATADD5 and 1440 uses DATADD1. A fresh VARID per case keeps the row counts
    // apart.
    const IntervalCase cases[] = {
        {6, "DATADD4", at(10, 47, 31)},  {24, "DATADDH", at(10, 47, 31)},  {48, "DATADD3", at(10, 47, 31)},
        {96, "DATADDF", at(10, 47, 31)}, {288, "DATADD5", at(10, 47, 31)}, {1440, "DATADD1", at(10, 47, 31)},
        {1, "DATADDH", at(10, 47, 31)}, // unsupported: one slot from midnight, hourly procedures
    };
    IntervalData dd;
    qint32 varId = 100;
    for (const IntervalCase& c : cases) {
        SCOPED_TRACE(c.intervals);
        const QString table = QLatin1StringView(c.table);
        ++varId;
        // Reconnecting with each count rebuilds the commands for that count's table.
        dd.ConnectTo(*mDb, c.intervals);
        const OleDate slot = dd.GetSlotStartDateTime(c.time);
        const OleDate nextSlot = slot.addMinutes(dd.GetMinutesPerInterval());

        // The slot start finds the row and the raw time becomes its DATESTAMP; the text is stored
        // trimmed, and the audit user is VIA_K47105 unless WriteAsUser set another.
        dd.WriteData(slot, c.time, varId, 1.5, u"  1.5 "_s, 2);
        std::optional<DataValue> found = dd.SeekData(slot, varId);
        ASSERT_TRUE(found);
        EXPECT_FALSE(dd.NoMatch());
        EXPECT_EQ(found->dateStamp, c.time);
        EXPECT_EQ(found->value, 1.5);
        EXPECT_EQ(found->text, u"1.5"_s);
        EXPECT_EQ(found->status, 2);
        EXPECT_EQ(found->forced, 0);
        EXPECT_EQ(found->auditUser, u"VIA_K47105"_s);
        EXPECT_GT(found->auditTimestamp.days(), 0.0);
        EXPECT_EQ(rowCount(table, varId), 1);

        // The next slot holds nothing, and the failed seek sets NoMatch.
        EXPECT_FALSE(dd.SeekData(nextSlot, varId));
        EXPECT_TRUE(dd.NoMatch());

        // A second write into the slot replaces the first, wherever in the slot it is dated.
        dd.WriteData(slot, slot, varId, -2.25, QString(), 3);
        found = dd.SeekData(slot, varId);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->dateStamp, slot);
        EXPECT_EQ(found->value, -2.25);
        EXPECT_EQ(found->text, QString());
        EXPECT_EQ(rowCount(table, varId), 1);

        // DeleteData finds the row by slot start, so the count drops to zero.
        dd.DeleteData(slot, varId);
        EXPECT_FALSE(dd.SeekData(slot, varId));
        EXPECT_EQ(rowCount(table, varId), 0);
    }
}

// SeekNext returns the n-th value of one variable within [start, end), in time order, and treats n
// below 1 as 1; values of other variables are not counted.
TEST_P(DataInterfaceTest, SeekNextCountsValuesWithinTheWindow) {
    IntervalData dd;
    dd.ConnectTo(*mDb, 24);
    const qint32 varId = 7;
    dd.WriteData(at(8, 0), at(8, 0), varId, 8.0, u"eight"_s, 1);
    dd.WriteData(at(9, 0), at(9, 15), varId, 9.0, u"nine"_s, 2);
    dd.WriteData(at(11, 0), at(11, 30), varId, 11.0, u"eleven"_s, 3);
    dd.WriteData(at(9, 0), at(9, 0), varId + 1, 99.0, u"other variable"_s, 0);
    // With hourly slots, 9:40 falls in the 9:00 slot, so this flags the 9:15 value that is read
    // back below.
    dd.SetForced(at(9, 40), varId, 1);

    struct Case {
        OleDate start;
        OleDate end;
        qint32 n;
        std::optional<double> value;
    };
    const Case cases[] = {
        {at(8, 0), at(12, 0), 0, 8.0}, // n below 1 asks for the first
        {at(8, 0), at(12, 0), -3, 8.0},
        {at(8, 0), at(12, 0), 1, 8.0},
        {at(8, 0), at(12, 0), 2, 9.0},
        {at(8, 0), at(12, 0), 3, 11.0},
        {at(8, 0), at(12, 0), 4, std::nullopt},
        {at(8, 0, 1), at(12, 0), 1, 9.0},       // the start is included, nothing before it
        {at(8, 0), at(9, 15), 2, std::nullopt}, // the end is excluded
        {at(12, 0), at(13, 0), 1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start.format(OleDate::Sql).toStdString() << " n=" << c.n);
        const std::optional<DataValue> found = dd.SeekNext(c.start, c.end, varId, c.n);
        EXPECT_EQ(dd.NoMatch(), !c.value.has_value());
        ASSERT_EQ(found.has_value(), c.value.has_value());
        if (found) {
            EXPECT_EQ(found->value, *c.value);
        }
    }

    // The returned value carries the row's own DATESTAMP of 9:15, not the 9:00 slot start.
    const std::optional<DataValue> second = dd.SeekNext(at(8, 0), at(12, 0), varId, 2);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->dateStamp, at(9, 15));
    EXPECT_EQ(second->text, u"nine"_s);
    EXPECT_EQ(second->status, 2);
    EXPECT_EQ(second->forced, 1);
    EXPECT_EQ(second->auditUser, u"VIA_K47105"_s);
    EXPECT_GT(second->auditTimestamp.days(), 0.0);
}

// With 96 slots per day, the 10:15 slot covers 10:15 up to 10:30. SetForced and SetStatus round
// the raw time to the second before finding the slot, so 10:29:59 and 10:14:59.600 reach it, but
// 10:14:59 falls in the empty 10:00 slot.
TEST_P(DataInterfaceTest, ForcedFlagAndStatusFindTheSlotOfARawTimestamp) {
    IntervalData dd;
    dd.ConnectTo(*mDb, 96);
    const qint32 varId = 11;
    const OleDate slot = at(10, 15);
    dd.WriteData(slot, at(10, 17), varId, 4.5, u"4.5"_s, 1);

    dd.SetForced(at(10, 29, 59), varId, 1);
    EXPECT_EQ(dd.SeekData(slot, varId)->forced, 1);
    dd.SetForced(at(10, 14, 59, 600), varId, 0); // rounds into the slot
    EXPECT_EQ(dd.SeekData(slot, varId)->forced, 0);
    dd.SetForced(at(10, 14, 59), varId, 1); // the slot before: nothing there
    EXPECT_EQ(dd.SeekData(slot, varId)->forced, 0);
    EXPECT_FALSE(dd.SeekData(at(10, 0), varId));

    // SetStatus changes only STATUS; the value, the text and the raw timestamp stay as they were
    // written.
    EXPECT_TRUE(dd.SetStatus(at(10, 22, 3), varId, 3));
    std::optional<DataValue> found = dd.SeekData(slot, varId);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->status, 3);
    EXPECT_EQ(found->value, 4.5);
    EXPECT_EQ(found->text, u"4.5"_s);
    EXPECT_EQ(found->dateStamp, at(10, 17));

    // The same status again writes nothing: the other write-as user never reaches the row.
    dd.WriteAsUser(u"SOMEONE_ELSE"_s);
    EXPECT_TRUE(dd.SetStatus(at(10, 16), varId, 3));
    EXPECT_EQ(dd.SeekData(slot, varId)->auditUser, u"VIA_K47105"_s);
    // A changed status is written, and the row then carries the new audit user.
    EXPECT_TRUE(dd.SetStatus(at(10, 16), varId, 4));
    found = dd.SeekData(slot, varId);
    EXPECT_EQ(found->status, 4);
    EXPECT_EQ(found->auditUser, u"SOMEONE_ELSE"_s);

    // A slot without a value stays empty.
    EXPECT_TRUE(dd.SetStatus(at(11, 0), varId, 2));
    EXPECT_FALSE(dd.SeekData(at(11, 0), varId));
    // Still one row for this variable: SetStatus created none at 11:00.
    EXPECT_EQ(rowCount(u"DATADDF"_s, varId), 1);

    // A database failure stops it quietly.
    mDb->Close();
    // On the closed connection SetStatus only returns false, while SetForced throws CodedError.
    EXPECT_FALSE(dd.SetStatus(at(10, 16), varId, 1));
    EXPECT_THROW(dd.SetForced(at(10, 16), varId, 1), CodedError);
}

// With 48 slots per day, comments live in DATADD3_C, keyed by slot and VARID; unlike value text, a
// comment keeps its trailing space.
TEST_P(DataInterfaceTest, CommentsOfASlot) {
    IntervalData dd;
    dd.ConnectTo(*mDb, 48);
    const qint32 varId = 21;
    const OleDate slot = at(14, 30);
    EXPECT_FALSE(dd.SeekComment(slot, varId));
    EXPECT_TRUE(dd.NoMatch());

    dd.WriteComment(slot, at(14, 42), varId, u"Sample re-run "_s);
    std::optional<IntervalData::Comment> found = dd.SeekComment(slot, varId);
    ASSERT_TRUE(found);
    EXPECT_FALSE(dd.NoMatch());
    EXPECT_EQ(found->comment, u"Sample re-run "_s);
    EXPECT_EQ(found->auditUser, u"VIA_K47105"_s);
    EXPECT_GT(found->auditTimestamp.days(), 0.0);
    EXPECT_FALSE(dd.SeekComment(at(15, 0), varId));
    EXPECT_FALSE(dd.SeekComment(slot, varId + 1));

    // 2000 characters is the longest comment accepted; one more throws CodedError.
    const QString longest(2000, u'x');
    dd.WriteComment(slot, slot, varId, longest);
    EXPECT_EQ(dd.SeekComment(slot, varId)->comment, longest);
    EXPECT_THROW(dd.WriteComment(slot, slot, varId, longest + u'x'), CodedError);

    dd.WriteComment(slot, slot, varId, QString());
    EXPECT_FALSE(dd.SeekComment(slot, varId)); // an empty comment is no comment
    EXPECT_TRUE(dd.NoMatch());

    dd.WriteComment(slot, slot, varId, u"again"_s);
    // DeleteComment removes the row, as the count in DATADD3_C confirms.
    dd.DeleteComment(slot, varId);
    EXPECT_FALSE(dd.SeekComment(slot, varId));
    EXPECT_EQ(rowCount(u"DATADD3_C"_s, varId), 0);
}

// A NULL CURVALUE makes SeekData, SeekNext and DailyData's seek throw CodedError instead of
// returning a number.
TEST_P(DataInterfaceTest, ARowWithoutAValueIsAnErrorNotANumber) {
    insertRow(u"DATADDH"_s, at(6, 10), 31, QVariant());
    insertRow(u"DATATBL"_s, at(0, 0), 31, QVariant());
    IntervalData dd;
    dd.ConnectTo(*mDb, 24);
    EXPECT_THROW(dd.SeekData(at(6, 0), 31), CodedError);
    EXPECT_THROW(dd.SeekNext(at(6, 0), at(7, 0), 31, 1), CodedError);
    DailyData daily;
    daily.Connect(*mDb);
    EXPECT_THROW(daily.SeekDateVarId(at(0, 0), 31), CodedError);
}

// Reconnecting with a new count switches tables: the hourly row at 10:00 is not seen through the
// 15-minute table, and the next write lands in DATADDF, so each table holds one row.
TEST_P(DataInterfaceTest, ReconnectingRebuildsTheCommandsForTheNewInterval) {
    IntervalData dd;
    dd.ConnectTo(*mDb, 24);
    dd.WriteData(at(10, 0), at(10, 0), 41, 1.0, u"1"_s, 0);
    dd.ConnectTo(*mDb, 96);
    EXPECT_EQ(dd.GetCurrentIntervalsInDay(), 96);
    EXPECT_EQ(dd.GetMinutesPerInterval(), 15);
    EXPECT_FALSE(dd.SeekData(at(10, 0), 41));
    dd.WriteData(at(10, 0), at(10, 0), 41, 2.0, u"2"_s, 0);
    EXPECT_EQ(rowCount(u"DATADDH"_s, 41), 1);
    EXPECT_EQ(rowCount(u"DATADDF"_s, 41), 1);

    // A second connection of its own: the first one's commands are gone with it.
    std::unique_ptr<DbConnection> other = mSet->Connect(u"PLANT1"_s);
    ASSERT_TRUE(other);
    // Commands built on the other connection stop working once that connection is destroyed, so
    // the seek throws.
    dd.ConnectTo(*other, 24);
    other.reset();
    EXPECT_THROW(dd.SeekData(at(10, 0), 41), CodedError);
}

// DailyData keeps one value per day and variable in DATATBL, with the same text trimming, forced
// flag, unchanged-status rule and audit user as the interval data.
TEST_P(DataInterfaceTest, DailyValuesThroughDailyData) {
    DailyData daily;
    daily.Connect(*mDb);
    const qint32 varId = 51;
    const OleDate day = at(0, 0);
    EXPECT_FALSE(daily.SeekDateVarId(day, varId));
    EXPECT_TRUE(daily.NoMatch());

    daily.WriteData(day, varId, 2.5, u" 2.5  "_s, 1);
    std::optional<DataValue> found = daily.SeekDateVarId(day, varId);
    ASSERT_TRUE(found);
    EXPECT_FALSE(daily.NoMatch());
    EXPECT_EQ(found->dateStamp, day);
    EXPECT_EQ(found->value, 2.5);
    EXPECT_EQ(found->text, u"2.5"_s);
    EXPECT_EQ(found->status, 1);
    EXPECT_EQ(found->forced, 0);
    EXPECT_EQ(found->auditUser, u"VIA_K47105"_s);
    EXPECT_GT(found->auditTimestamp.days(), 0.0);
    EXPECT_FALSE(daily.SeekDateVarId(day.addDays(1), varId));

    daily.SetForced(day, varId, 1);
    EXPECT_EQ(daily.SeekDateVarId(day, varId)->forced, 1);

    daily.WriteAsUser(u"SOMEONE_ELSE"_s);
    daily.SetStatus(day, varId, 1); // already 1: nothing written
    EXPECT_EQ(daily.SeekDateVarId(day, varId)->auditUser, u"VIA_K47105"_s);
    daily.SetStatus(day, varId, 4);
    found = daily.SeekDateVarId(day, varId);
    EXPECT_EQ(found->status, 4);
    EXPECT_EQ(found->value, 2.5);
    EXPECT_EQ(found->text, u"2.5"_s);
    EXPECT_EQ(found->forced, 1);
    EXPECT_EQ(found->auditUser, u"SOMEONE_ELSE"_s);

    daily.SetStatus(day.addDays(1), varId, 4); // no value that day: stays empty
    EXPECT_FALSE(daily.SeekDateVarId(day.addDays(1), varId));

    // deletedtbl removes the day's row for this variable.
    daily.deletedtbl(day, varId);
    EXPECT_FALSE(daily.SeekDateVarId(day, varId));
    EXPECT_EQ(rowCount(u"DATATBL"_s, varId), 0);
}

// DailyComments keeps one comment per day and variable in DATATBL_C: the second write replaces the
// first, and NoMatch stays true after the writes.
TEST_P(DataInterfaceTest, CommentsThroughDailyComments) {
    DailyComments comments;
    comments.Connect(*mDb);
    const qint32 varId = 61;
    const OleDate day = at(0, 0);
    comments.WriteData(day, varId, u"first"_s);
    comments.WriteData(day, varId, u"second"_s);
    EXPECT_TRUE(comments.NoMatch());
    DbRecordset rows = DbRecordset::Open(*mDb, u"SELECT * FROM DATATBL_C WHERE VARID = ?"_s, {varId});
    ASSERT_EQ(rows.RecordCount(), 1);
    EXPECT_EQ(rows.Field(u"COMMENTS"_s).toString(), u"second"_s);
    EXPECT_EQ(rows.Field(u"AUDITUSER"_s).toString(), u"VIA_K47105"_s);
    EXPECT_EQ(rows.DateField(u"DATESTAMP"_s), day);
    EXPECT_TRUE(comments.NoMatch());

    // deletecmts removes the day's comment row.
    comments.deletecmts(day, varId);
    EXPECT_EQ(rowCount(u"DATATBL_C"_s, varId), 0);
}

// A user name and text full of quotes, semicolons and comment markers are read back unchanged, and
// the row counts show that no extra statement ran.
TEST_P(DataInterfaceTest, QuotesAndSemicolonsStayData) {
    const QString user = u"O'Brien; DROP TABLE DATADDH; --"_s;
    const QString text = u"it's; 5 -- '"_s;
    IntervalData dd;
    dd.ConnectTo(*mDb, 24);
    dd.WriteAsUser(user);
    dd.WriteData(at(10, 0), at(10, 5), 71, 5.0, text, 0);
    dd.WriteComment(at(10, 0), at(10, 5), 71, text);
    const std::optional<DataValue> found = dd.SeekData(at(10, 0), 71);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->text, text);
    EXPECT_EQ(found->auditUser, user);
    const std::optional<IntervalData::Comment> comment = dd.SeekComment(at(10, 0), 71);
    ASSERT_TRUE(comment);
    EXPECT_EQ(comment->comment, text);
    EXPECT_EQ(comment->auditUser, user);

    DailyData daily;
    daily.Connect(*mDb);
    daily.WriteAsUser(user);
    daily.WriteData(at(0, 0), 71, 5.0, text, 0);
    EXPECT_EQ(daily.SeekDateVarId(at(0, 0), 71)->auditUser, user);
    DailyComments comments;
    comments.Connect(*mDb);
    comments.WriteAsUser(user);
    comments.WriteData(at(0, 0), 71, text);
    EXPECT_EQ(rowCount(u"DATATBL_C"_s, 71), 1);
    EXPECT_EQ(rowCount(u"DATADDH"_s, 71), 1);

    // A user name beyond the column's 50 characters is refused before anything is written.
    dd.WriteAsUser(QString(51, u'u'));
    EXPECT_THROW(dd.WriteData(at(11, 0), at(11, 0), 71, 5.0, text, 0), CodedError);
    EXPECT_EQ(rowCount(u"DATADDH"_s, 71), 1);
}

// Each test runs once on SQLite and once on PostgreSQL, with the instance names from
// BackendParamName.
INSTANTIATE_TEST_SUITE_P(Backends, DataInterfaceTest, testing::Values(DbBackend::Sqlite, DbBackend::Postgres),
                         BackendParamName);

} // namespace
