// The facility writer against a stand-in Tidewell facility, on SQLite and on PostgreSQL.

#include "import/FacilityWriter.h"

#include "config/Configuration.h"
#include "core/ProcessObjects.h"
#include "logging/LogWriter.h"
#include "sql/DbConnection.h"
#include "sql/DbRecordset.h"
#include "support/PostgresTestDatabase.h"
#include "support/StandInDatabases.h"
#include "support/StartedProgram.h"
#include "support/TestSupport.h"
#include "util/CodedError.h"
#include "util/OleDatePrint.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The fixed day that all test times hang from. dayOffset moves to a neighbouring day, so at(23,
// 59, 59, -1) is one second before this day's midnight.
const QDate Day(2026, 3, 14);

// Builds an OleDate from local wall-clock time on Day.
OleDate at(int hour, int minute, int second = 0, int dayOffset = 0) {
    return OleDate::fromDateTime(QDateTime(Day.addDays(dayOffset), QTime(hour, minute, second)));
}

// Where a value collected between 10:00 and 10:59 goes: its day for the daily type P, 10:00 for
// the hourly type H.
OleDate slotOf(const QString& type) {
    return type == u"P"_s ? at(0, 0) : at(10, 0);
}

// Builds an additional-info table of column/value pairs, calling SetSize before any Add. An empty
// list gives a table with no entries, which the writer treats like nullptr.
std::shared_ptr<FacilityWriter::AdditionalInfo> fields(const QList<QPair<QString, QString>>& entries) {
    auto table = std::make_shared<FacilityWriter::AdditionalInfo>();
    table->SetSize(16, 16, 16);
    for (const auto& [column, value] : entries)
        table->Add(column, value);
    return table;
}

// A started interactive process whose Tidewell settings point at a stand-in set with one facility.
class FacilityWriterTest : public ::testing::TestWithParam<DbBackend> {
protected:
    void SetUp() override {
        // K47105_REQUIRE_TEST_PG guards the PostgreSQL runs; SQLite runs need nothing extra.
        if (GetParam() == DbBackend::Postgres)
            K47105_REQUIRE_TEST_PG();
        ASSERT_TRUE(program.Ready());
        // The writer never touches the root, so PostgreSQL sets need not hold it.
        tidewell = MakeStandInTidewell(GetParam(), {u"PLANT1"_s}, {}, false);
        ASSERT_TRUE(tidewell->IsReady());
        // Writes the facility set's connection settings into gConfig, so writers created later
        // reach it through the program settings.
        tidewell->Configure(*gConfig);
        facility = tidewell->FacilityKey(u"PLANT1"_s);
        // The test's own connection, used only to read rows back and to alter tables underneath
        // the writer.
        db = tidewell->Connect(u"PLANT1"_s);
        ASSERT_TRUE(db);
    }
    void TearDown() override {
        // The connection is dropped before the facility set it points into.
        db.reset();
        tidewell.reset();
    }

    // The default lock date is 30 days before Day, so ordinary writes are never refused for the
    // lock.
    std::unique_ptr<FacilityWriter> Writer(const OleDate& lockDate = at(0, 0, 0, -30)) const {
        auto writer = std::make_unique<FacilityWriter>();
        writer->FacilID(facility);
        writer->LockDate(lockDate);
        return writer;
    }
    DbRecordset Rows(const QString& table, qint32 varId) const {
        // Returns one variable's rows in DATESTAMP order; table is concatenated and varId is
        // bound.
        return DbRecordset::Open(*db, u"SELECT * FROM "_s + table + u" WHERE VARID = ? ORDER BY DATESTAMP"_s,
                                 {varId});
    }
    qint64 RowCount(const QString& table, qint32 varId) const { return Rows(table, varId).RecordCount(); }
    void Sql(const QString& sql) const { DbRecordset::Execute(*db, sql); }
    QStringList LogMessages() const {
        QStringList messages;
        for (const QString& line : TestSupport::ReadLines(gLogger->CurrentFile()))
            messages << line.mid(11);
        return messages;
    }
    // Log lines written from here on.
    qsizetype LogMark() const { return LogMessages().size(); }
    QStringList LogSince(qsizetype mark) const { return LogMessages().mid(mark); }

    // Started at verbosity 9 so that the writer's detailed log lines are written for LogSince to
    // find.
    StartedProgram program{{.verbosity = 9}};
    std::unique_ptr<StandInTidewell> tidewell;
    std::unique_ptr<DbConnection> db;
    // The key of PLANT1 in the set, handed to every writer by Writer().
    QString facility;
};

// After a stored write all three flags agree, and PerformedWriteDateStamp is the slot rather than
// the collection time; physical is false in test mode.
void ExpectWritten(const FacilityWriter& writer, const OleDate& date, bool physical = true) {
    EXPECT_TRUE(writer.PerformedLogicalWrite);
    EXPECT_EQ(writer.PerformedPhysicalWrite, physical);
    EXPECT_FALSE(writer.ApprovalLevelDisabledWrite);
    EXPECT_EQ(writer.PerformedWriteDateStamp, date);
}

// A refusal still sets the date stamp to the slot the write would have used.
void ExpectRefused(const FacilityWriter& writer, const OleDate& date) {
    EXPECT_FALSE(writer.PerformedLogicalWrite);
    EXPECT_FALSE(writer.PerformedPhysicalWrite);
    EXPECT_TRUE(writer.ApprovalLevelDisabledWrite);
    EXPECT_EQ(writer.PerformedWriteDateStamp, date);
}

// One interval type, the table its values go to, and its slot start.
struct SlotCase {
    const char* type;
    const char* table;
    OleDate slot; // of a value collected at 10:47:31
};

TEST_P(FacilityWriterTest, ValuesLandInTheSlotOfTheirInterval) {
    // Worked slots for 10:47:31: P and T go to midnight, 4 to 08:00, H and B to 10:00, 3 to 10:30,
    // F and 5 to 10:45, and 1 to 10:47.
    const SlotCase cases[] = {
        {"P", "DATATBL", at(0, 0)},   {"T", "DATATBL", at(0, 0)},   {"4", "DATADD4", at(8, 0)},
        {"H", "DATADDH", at(10, 0)},  {"B", "DATADDH", at(10, 0)},  {"3", "DATADD3", at(10, 30)},
        {"F", "DATADDF", at(10, 45)}, {"5", "DATADD5", at(10, 45)}, {"1", "DATADD1", at(10, 47)},
    };
    const auto writer = Writer();
    // Each case takes a fresh varId, so rows from earlier cases never mix in.
    qint32 varId = 100;
    for (const SlotCase& c : cases) {
        const QString type = QLatin1StringView(c.type);
        const QString table = QLatin1StringView(c.table);
        SCOPED_TRACE(c.type);
        ++varId;
        const qsizetype mark = LogMark();
        ASSERT_TRUE(writer->WriteToTidewell(type, varId, at(10, 47, 31), 1.5, u"1.5"_s, 2));
        ExpectWritten(*writer, c.slot);
        // Only the non-daily tables log Writing DD Value to database.; DATATBL writes do not.
        EXPECT_EQ(LogSince(mark).contains(u"Writing DD Value to database."_s), table != u"DATATBL"_s);

        // Another moment of the same slot replaces the value; the next slot is a row of its own.
        ASSERT_TRUE(writer->WriteToTidewell(type, varId, c.slot, 2.5, u"abc"_s, 3));
        // dayOffset 1 lands in the same time-of-day slot on the next day, which makes a second
        // row.
        ASSERT_TRUE(writer->WriteToTidewell(type, varId, at(10, 47, 31, 1), 3.5, u"next"_s, 3));
        DbRecordset rows = Rows(table, varId);
        ASSERT_EQ(rows.RecordCount(), 2);
        EXPECT_EQ(rows.DateField(u"DATESTAMP"_s), c.slot);
        // The slot row holds the second write's values, so the replacement overwrote CURVALUE,
        // TEXTVALUE and STATUS together.
        EXPECT_EQ(rows.Field(u"CURVALUE"_s).toDouble(), 2.5);
        EXPECT_EQ(rows.Field(u"TEXTVALUE"_s).toString(), u"abc"_s);
        EXPECT_EQ(rows.Field(u"STATUS"_s).toInt(), 3);
        // AUDITUSER falls back to VIA_K47105 because WriteAsUser was never called.
        EXPECT_EQ(rows.Field(u"AUDITUSER"_s).toString(), u"VIA_K47105"_s);
        rows.MoveNext();
        EXPECT_EQ(rows.Field(u"CURVALUE"_s).toDouble(), 3.5);
    }
}

// Lock date, collection time, the slot written or refused, and whether it is refused.
struct LockCase {
    const char* type;
    const char* table;
    OleDate lockDate;
    OleDate collected;
    OleDate date; // the date written or refused
    bool refused;
};

TEST_P(FacilityWriterTest, NothingIsWrittenBeforeTheLockDate) {
    // Worked: an hourly value at 09:59:59 with the lock at 10:00 has slot 09:00, which is earlier,
    // so it is refused. At 10:20 the slot 10:00 equals the lock, so it is written.
    const LockCase cases[] = {
        {"P", "DATATBL", at(0, 0), at(9, 0), at(0, 0), false}, // on the lock date
        {"P", "DATATBL", at(0, 0), at(23, 59, 59, -1), at(0, 0, 0, -1), true},
        {"H", "DATADDH", at(10, 0), at(10, 20), at(10, 0), false},
        {"H", "DATADDH", at(10, 0), at(9, 59, 59), at(9, 0), true},
        {"H", "DATADDH", at(10, 30), at(10, 40), at(10, 0), true}, // its slot starts before the lock
    };
    qint32 varId = 200;
    for (const LockCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.type << " at " << c.collected.format(OleDate::Sql).toStdString());
        const QString type = QLatin1StringView(c.type);
        const QString table = QLatin1StringView(c.table);
        ++varId;
        // The lock date belongs to a writer, so each case gets a new one.
        const auto writer = Writer(c.lockDate);
        // A refusal is a finished call, not a failure.
        ASSERT_TRUE(writer->WriteToTidewell(type, varId, c.collected, 7.0, u"7"_s, 4));
        if (c.refused)
            ExpectRefused(*writer, c.date);
        else
            ExpectWritten(*writer, c.date);
        // The row count shows that a refusal stores nothing.
        EXPECT_EQ(RowCount(table, varId), c.refused ? 0 : 1);

        // Comments follow the same lock rule and slot, going into the _C table.
        ASSERT_TRUE(writer->WriteCOMtoTidewell(type, varId, c.collected, u"note"_s));
        if (c.refused)
            ExpectRefused(*writer, c.date);
        else
            ExpectWritten(*writer, c.date);
        EXPECT_EQ(RowCount(table + u"_C"_s, varId), c.refused ? 0 : 1);
    }
}

TEST_P(FacilityWriterTest, AValueApprovedAboveTheWritersLevelStays) {
    for (const QString& type : {u"P"_s, u"H"_s}) {
        SCOPED_TRACE(type.toStdString());
        const qint32 varId = type == u"P"_s ? 301 : 302;
        const QString table = type == u"P"_s ? u"DATATBL"_s : u"DATADDH"_s;
        const OleDate date = slotOf(type);
        const auto writer = Writer();
        // Stores status 3 first; a later write with a lower status is refused.
        ASSERT_TRUE(writer->WriteToTidewell(type, varId, at(10, 5), 3.0, u"3"_s, 3));

        // Status 2 is below the stored 3, so the write is refused and 3.0 stays.
        ASSERT_TRUE(writer->WriteToTidewell(type, varId, at(10, 5), 2.0, u"2"_s, 2));
        ExpectRefused(*writer, date);
        EXPECT_EQ(Rows(table, varId).Field(u"CURVALUE"_s).toDouble(), 3.0);

        // An equal status 3 is accepted and status 4 then raises it, still within one row.
        ASSERT_TRUE(writer->WriteToTidewell(type, varId, at(10, 5), 3.5, u"3.5"_s, 3));
        ExpectWritten(*writer, date);
        ASSERT_TRUE(writer->WriteToTidewell(type, varId, at(10, 5), 4.0, u"4"_s, 4));
        ExpectWritten(*writer, date);
        DbRecordset stored = Rows(table, varId);
        ASSERT_EQ(stored.RecordCount(), 1);
        EXPECT_EQ(stored.Field(u"CURVALUE"_s).toDouble(), 4.0);
        EXPECT_EQ(stored.Field(u"STATUS"_s).toInt(), 4);

        // Comments only know the lock date.
        ASSERT_TRUE(writer->WriteCOMtoTidewell(type, varId, at(10, 5), u"after approval"_s));
        ExpectWritten(*writer, date);
        // The _C row of the slot holds the comment, even over status 4.
        EXPECT_EQ(Rows(table + u"_C"_s, varId).Field(u"COMMENTS"_s).toString(), u"after approval"_s);
    }
}

TEST_P(FacilityWriterTest, TestModeChecksAndCountsButStoresNothing) {
    const auto approved = Writer();
    // A separate, non-test writer stores status 4 at 10:00 for 402, so the test-mode writer has a
    // real row to be refused against.
    ASSERT_TRUE(approved->WriteToTidewell(u"H"_s, 402, at(10, 0), 4.0, u"4"_s, 4));

    const auto writer = Writer();
    // Test mode runs every check and sets every counter but stores no row.
    writer->TestMode(true);
    const auto info = fields({{u"SAMPLE_NOTE"_s, u"n1"_s}, {u"LAB_NUMBER"_s, u"L-7"_s}});
    const qsizetype mark = LogMark();
    for (const QString& type : {u"P"_s, u"H"_s}) {
        SCOPED_TRACE(type.toStdString());
        ASSERT_TRUE(writer->WriteToTidewell(type, 401, at(10, 5), 1.0, u"1"_s, 2, info.get()));
        ExpectWritten(*writer, slotOf(type), false);
        // Both entries count as logical additional-info writes and none as physical.
        EXPECT_EQ(writer->PerformedAINFOfieldsLogicalWrite, 2);
        EXPECT_EQ(writer->PerformedAINFOfieldsPhysicalWrite, 0);
        ASSERT_TRUE(writer->WriteCOMtoTidewell(type, 401, at(10, 5), u"c"_s));
        ExpectWritten(*writer, slotOf(type), false);
    }
    // Approval is still checked against the stored row: status 2 under the stored 4 is refused.
    ASSERT_TRUE(writer->WriteToTidewell(u"H"_s, 402, at(10, 0), 1.0, u"1"_s, 2));
    ExpectRefused(*writer, at(10, 0));

    // Nothing for 401 reached the value, _C or _I tables of either type.
    for (const QString& table : {u"DATATBL"_s, u"DATADDH"_s}) {
        EXPECT_EQ(RowCount(table, 401), 0) << table.toStdString();
        EXPECT_EQ(RowCount(table + u"_C"_s, 401), 0) << table.toStdString();
        EXPECT_EQ(RowCount(table + u"_I"_s, 401), 0) << table.toStdString();
    }
    const QStringList log = LogSince(mark);
    // Each field is logged with the (Test) prefix once per type, hence 2.
    EXPECT_EQ(log.count(u"(Test) Wrote Additional Info [Field] Value : [SAMPLE_NOTE] n1"_s), 2);
    EXPECT_EQ(log.count(u"(Test) Wrote Additional Info [Field] Value : [LAB_NUMBER] L-7"_s), 2);
    EXPECT_FALSE(log.contains(u"Writing DD Value to database."_s));
}

TEST_P(FacilityWriterTest, CommentsAreCutTo2000Characters) {
    QString comment;
    // The 26-letter cycle makes a cut at any point visible in the compared text.
    for (int i = 0; i < 2500; ++i)
        comment += QChar(u'a' + i % 26);
    ASSERT_EQ(comment.size(), 2500);
    const auto writer = Writer();
    for (const QString& type : {u"P"_s, u"H"_s}) {
        SCOPED_TRACE(type.toStdString());
        const QString table = type == u"P"_s ? u"DATATBL_C"_s : u"DATADDH_C"_s;
        ASSERT_TRUE(writer->WriteCOMtoTidewell(type, 501, at(10, 20), comment));
        // A comment longer than 2000 characters is cut and stored, not refused.
        ExpectWritten(*writer, slotOf(type));
        DbRecordset stored = Rows(table, 501);
        ASSERT_EQ(stored.RecordCount(), 1);
        EXPECT_EQ(stored.DateField(u"DATESTAMP"_s), slotOf(type));
        EXPECT_EQ(stored.Field(u"COMMENTS"_s).toString(), comment.left(2000));
        EXPECT_EQ(stored.Field(u"AUDITUSER"_s).toString(), u"VIA_K47105"_s);
    }

    // A character beyond the basic plane is not split at the cut.
    const QString wide = QString(1999, u'x') + QString::fromUcs4(U"\U0001F600") + u"tail"_s;
    ASSERT_TRUE(writer->WriteCOMtoTidewell(u"P"_s, 502, at(10, 20), wide));
    // Characters 1999 and 2000 are one surrogate pair, so the cut drops the whole pair and the
    // tail, leaving 1999 characters.
    EXPECT_EQ(Rows(u"DATATBL_C"_s, 502).Field(u"COMMENTS"_s).toString(), QString(1999, u'x'));
}

TEST_P(FacilityWriterTest, AdditionalInfoGoesIntoTheRowOfTheValueWithNullsForEmptyValues) {
    const auto writer = Writer();
    // Sets the user recorded in AUDITUSER for rows written from here on.
    writer->WriteAsUser(u"LABWRITER"_s);
    for (const QString& type : {u"P"_s, u"H"_s}) {
        SCOPED_TRACE(type.toStdString());
        const QString table = type == u"P"_s ? u"DATATBL_I"_s : u"DATADDH_I"_s;
        const qsizetype mark = LogMark();
        // Three fields, one of them empty: all three count as logical and physical writes, and the
        // empty one is stored as NULL.
        ASSERT_TRUE(writer->WriteToTidewell(type, 601, at(10, 20), 1.0, u"1"_s, 2,
                                            fields({{u"SAMPLE_NOTE"_s, u"turbid"_s},
                                                    {u"DATA_QUALIFIER"_s, QString()},
                                                    {u"LAB_NUMBER"_s, u"L-1"_s}})
                                                .get()));
        EXPECT_EQ(writer->PerformedAINFOfieldsLogicalWrite, 3);
        EXPECT_EQ(writer->PerformedAINFOfieldsPhysicalWrite, 3);
        EXPECT_TRUE(LogSince(mark).contains(u"Wrote Additional Info [Field] Value : [SAMPLE_NOTE] turbid"_s));
        // The empty value still logs its field, with nothing after the bracket.
        EXPECT_TRUE(LogSince(mark).contains(u"Wrote Additional Info [Field] Value : [DATA_QUALIFIER] "_s));

        // A later value of the slot updates the same row; an empty value clears its column.
        ASSERT_TRUE(writer->WriteToTidewell(
            type, 601, slotOf(type), 2.0, u"2"_s, 2,
            fields({{u"SAMPLE_NOTE"_s, QString()}, {u"TEST_COMMENT"_s, u"rerun"_s}}).get()));
        // Only this call's two fields are written, and LAB_NUMBER from the first call is left as
        // it was.
        EXPECT_EQ(writer->PerformedAINFOfieldsPhysicalWrite, 2);
        DbRecordset row = Rows(table, 601);
        ASSERT_EQ(row.RecordCount(), 1);
        EXPECT_EQ(row.DateField(u"DATESTAMP"_s), slotOf(type));
        // SAMPLE_NOTE was cleared by the empty value, and DATA_QUALIFIER stayed NULL from the
        // first write.
        EXPECT_TRUE(row.Field(u"SAMPLE_NOTE"_s).isNull());
        EXPECT_TRUE(row.Field(u"DATA_QUALIFIER"_s).isNull());
        EXPECT_EQ(row.Field(u"LAB_NUMBER"_s).toString(), u"L-1"_s);
        EXPECT_EQ(row.Field(u"TEST_COMMENT"_s).toString(), u"rerun"_s);
        EXPECT_TRUE(row.Field(u"APPROVED_DATE"_s).isNull());
        EXPECT_EQ(row.Field(u"AUDITUSER"_s).toString(), u"LABWRITER"_s);
        // days() is counted in days, so 120.0 / 86400 allows AUDITTIMESTAMP to be at most 120
        // seconds from now.
        EXPECT_LT(std::abs(row.DateField(u"AUDITTIMESTAMP"_s)->days() - OleDate::now().days()),
                  120.0 / 86400);

        // A comment leaves the counts of the value alone.
        ASSERT_TRUE(writer->WriteCOMtoTidewell(type, 601, at(10, 20), u"c"_s));
        // Still 2 from the previous value write, because WriteCOMtoTidewell leaves the count
        // untouched.
        EXPECT_EQ(writer->PerformedAINFOfieldsLogicalWrite, 2);
    }
}

TEST_P(FacilityWriterTest, NoAdditionalInfoRowWithoutFieldsOrForARefusedValue) {
    // The lock is at 00:00 on Day, so 10:00 of the day before is refused.
    const auto writer = Writer(at(0, 0));
    const auto none = fields({});
    // An empty table and nullptr both mean no _I row and no count.
    ASSERT_TRUE(writer->WriteToTidewell(u"H"_s, 701, at(10, 0), 1.0, u"1"_s, 2, none.get()));
    ASSERT_TRUE(writer->WriteToTidewell(u"H"_s, 702, at(10, 0), 1.0, u"1"_s, 2, nullptr));
    EXPECT_EQ(writer->PerformedAINFOfieldsLogicalWrite, 0);

    const auto info = fields({{u"SAMPLE_NOTE"_s, u"x"_s}});
    ASSERT_TRUE(writer->WriteToTidewell(u"H"_s, 703, at(10, 0, 0, -1), 1.0, u"1"_s, 2, info.get()));
    ExpectRefused(*writer, at(10, 0, 0, -1));
    // Stores status 4, so the following status-2 write in the same slot is refused for approval.
    ASSERT_TRUE(writer->WriteToTidewell(u"H"_s, 703, at(11, 0), 4.0, u"4"_s, 4));
    ASSERT_TRUE(writer->WriteToTidewell(u"H"_s, 703, at(11, 0), 1.0, u"1"_s, 2, info.get()));
    ExpectRefused(*writer, at(11, 0));
    // Neither refused write touched the count, which stays 0.
    EXPECT_EQ(writer->PerformedAINFOfieldsLogicalWrite, 0);
    for (const qint32 varId : {701, 702, 703})
        EXPECT_EQ(RowCount(u"DATADDH_I"_s, varId), 0) << varId;
}

TEST_P(FacilityWriterTest, AFailedAdditionalInfoWriteIsDumpedAndTheValueStillCounts) {
    const auto writer = Writer();
    // A column the table lacks makes the additional-info write fail.
    const auto info = fields({{u"NO_SUCH_COLUMN"_s, u"v1"_s}});
    const qsizetype mark = LogMark();
    // The value itself is still stored and reported as written; only the info count stays 0.
    ASSERT_TRUE(writer->WriteToTidewell(u"P"_s, 801, at(10, 0), 1.0, u"1"_s, 2, info.get()));
    ExpectWritten(*writer, at(0, 0));
    EXPECT_EQ(writer->PerformedAINFOfieldsLogicalWrite, 0);
    EXPECT_EQ(RowCount(u"DATATBL"_s, 801), 1);
    EXPECT_EQ(RowCount(u"DATATBL_I"_s, 801), 0);

    // The failure is logged as a dump between BEGIN and END lines, then as a summary line from
    // WriteToTidewell. WHEN_DATESTAMP is the daily slot written as month/day/year without leading
    // zeros.
    const QString prefix = u"CommonFacilityWriter.WriteToTidewellainfo(): "_s;
    const QStringList log = LogSince(mark);
    const QStringList expected{
        prefix + u" Error Handler dump BEGIN --------------------------"_s,
        prefix + u" WHEN_KEY = NO_SUCH_COLUMN, WHEN_VALUE = v1"_s,
        prefix + u" WHEN_FACILID = "_s + facility + u", WHEN_VARID = 801, WHEN_DATESTAMP = 3/14/2026"_s,
        prefix + u"HASH_DUMP :  [NO_SUCH_COLUMN] v1"_s,
        prefix + u" Error Handler dump END   --------------------------"_s,
        u"CommonFacilityWriter.WriteToTidewell() : WriteToTidewellainfo returned failure during write of "
        u"Additional Info Fields"_s,
    };
    for (const QString& line : expected)
        EXPECT_TRUE(log.contains(line)) << line.toStdString();
    // Only the fixed start of the database error line is matched, and it must appear exactly once.
    EXPECT_EQ(log.filter(prefix + u"Generic Error # 3265 - '"_s).size(), 1);

    // The connection stays in use.
    ASSERT_TRUE(writer->WriteToTidewell(u"P"_s, 802, at(10, 0), 1.0, u"1"_s, 2,
                                        fields({{u"LAB_NUMBER"_s, u"L-2"_s}}).get()));
    EXPECT_EQ(writer->PerformedAINFOfieldsPhysicalWrite, 1);
}

// A value or comment the database refuses for what it holds is refused alone: the call is
// finished, the database's text says why, nothing is stored and the connection stays.
TEST_P(FacilityWriterTest, ContentTheDatabaseRefusesIsRefusedAloneOnALiveConnection) {
    const auto writer = Writer();
    // This write opens the writer's connection before the comment table is renamed.
    ASSERT_TRUE(writer->WriteToTidewell(u"H"_s, 901, at(9, 0), 1.0, u"1"_s, 2));
    // Removing DATADDH_C under its own name sets up the last check, a comment whose table cannot
    // be found.
    Sql(u"ALTER TABLE DATADDH_C RENAME TO DATADDH_C_AWAY"_s);
    // 300 characters, long enough for the database to refuse it as TEXTVALUE.
    const QString tooLong(300, u'y');
    struct Case {
        const char* name;
        std::function<bool()> write;
        const char* table; // where nothing may land
        OleDate slot;
    };
    // Type 9 goes to DATADDX and DATADDX_C, and its refusal text names per-second.
    const Case cases[] = {
        {"long text, daily", [&] { return writer->WriteToTidewell(u"P"_s, 902, at(10, 0), 1, tooLong, 2); },
         "DATATBL", at(0, 0)},
        {"long text, hourly", [&] { return writer->WriteToTidewell(u"H"_s, 902, at(10, 7), 1, tooLong, 2); },
         "DATADDH", at(10, 0)},
        {"per-second value", [&] { return writer->WriteToTidewell(u"9"_s, 902, at(10, 0, 5), 1, u"1"_s, 2); },
         "DATADDX", at(10, 0, 5)},
        {"per-second comment", [&] { return writer->WriteCOMtoTidewell(u"9"_s, 902, at(10, 0, 5), u"c"_s); },
         "DATADDX_C", at(10, 0, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype mark = LogMark();
        // Each refused write still returns true, because the call finished.
        EXPECT_TRUE(c.write());
        EXPECT_FALSE(writer->TargetRefusal.isEmpty());
        EXPECT_FALSE(writer->PerformedLogicalWrite);
        EXPECT_FALSE(writer->ApprovalLevelDisabledWrite);
        EXPECT_EQ(writer->PerformedWriteDateStamp, c.slot);
        EXPECT_EQ(RowCount(QString::fromLatin1(c.table), 902), 0);
        EXPECT_TRUE(writer->ConnectionAlive());
        if (QString::fromLatin1(c.name).startsWith(u"per-second"_s))
            EXPECT_TRUE(writer->TargetRefusal.contains(u"per-second"_s));
        else // the database's error, number - description, at level 0
            EXPECT_FALSE(
                LogSince(mark).filter(u" - "_s + writer->TargetRefusal.section(u'\n', 0, 0)).isEmpty())
                << writer->TargetRefusal.toStdString();
    }
    // A table the procedure cannot find is about the database, not the comment: no refusal, the
    // write fails for the caller's recovery.
    EXPECT_FALSE(writer->WriteCOMtoTidewell(u"H"_s, 902, at(10, 0), u"c"_s));
    // A missing table is a failure, so TargetRefusal is left empty rather than set.
    EXPECT_TRUE(writer->TargetRefusal.isEmpty());
    Sql(u"ALTER TABLE DATADDH_C_AWAY RENAME TO DATADDH_C"_s);
    // The table is restored first, then DestroyConnection makes the next write open a new
    // connection.
    writer->DestroyConnection();
    // The next value goes through.
    ASSERT_TRUE(writer->WriteToTidewell(u"H"_s, 902, at(10, 0), 2.0, u"2"_s, 2));
    EXPECT_TRUE(writer->TargetRefusal.isEmpty());
    ExpectWritten(*writer, at(10, 0));
}

// A session the server ends is a lost connection, not a refusal: the write fails for the caller
// to retry, and the fresh connection stores the value.
TEST_P(FacilityWriterTest, AKilledSessionFailsTheWriteUntilAFreshConnection) {
    // SQLite has no server session that could be ended.
    if (GetParam() != DbBackend::Postgres)
        GTEST_SKIP() << "only a server can end a session";
    const auto writer = Writer();
    const auto info = fields({{u"LAB_NUMBER"_s, u"L-1"_s}});
    // Opens the writer's connection and stores the 09:00 row with its info.
    ASSERT_TRUE(writer->WriteToTidewell(u"H"_s, 903, at(9, 0), 1.0, u"1"_s, 2, info.get()));
    // Ends every other session on the database, the writer's included, keeping only db's own.
    Sql(u"SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() "
        u"AND pid <> pg_backend_pid()"_s);

    // The dead session makes the write return false, with no refusal and nothing logically
    // written.
    EXPECT_FALSE(writer->WriteToTidewell(u"H"_s, 903, at(10, 0), 2.0, u"2"_s, 2, info.get()));
    EXPECT_TRUE(writer->TargetRefusal.isEmpty());
    EXPECT_FALSE(writer->PerformedLogicalWrite);
    // DestroyConnection lets the next write open a fresh session.
    writer->DestroyConnection();
    ASSERT_TRUE(writer->WriteToTidewell(u"H"_s, 903, at(10, 0), 2.0, u"2"_s, 2, info.get()));
    ExpectWritten(*writer, at(10, 0));
    // Two rows, at 09:00 and the retried 10:00; the failed attempt left nothing behind, in either
    // table.
    EXPECT_EQ(RowCount(u"DATADDH"_s, 903), 2);
    EXPECT_EQ(RowCount(u"DATADDH_I"_s, 903), 2);
}

TEST_P(FacilityWriterTest, AFacilityThatCannotBeReachedFailsEveryWrite) {
    // True when the log since mark has the open-failure line.
    const auto reportsOpenFailure = [&](qsizetype mark) {
        return !LogSince(mark).filter(u"Unable to Open Connection to Tidewell. Error : "_s).isEmpty();
    };

    auto ghost = Writer();
    // GHOST is not a facility of the set, so no connection can open.
    ghost->FacilID(u"GHOST"_s);
    qsizetype mark = LogMark();
    EXPECT_FALSE(ghost->WriteToTidewell(u"P"_s, 1, at(10, 0), 1.0, u"1"_s, 2));
    EXPECT_FALSE(ghost->WriteCOMtoTidewell(u"P"_s, 1, at(10, 0), u"c"_s));
    EXPECT_FALSE(ghost->ConnectionAlive());
    // One failure line per call, so the second call tries to open again.
    EXPECT_EQ(LogSince(mark).filter(u"Unable to Open Connection to Tidewell. Error : "_s).size(), 2);

    // No facility or no lock date: no database access at all.
    for (const auto& [facilityId, lockDate] :
         {std::pair{QString(), at(0, 0)}, std::pair{facility, OleDate()}}) {
        // Built directly rather than through Writer(), so the facility or the lock date can be
        // left empty.
        FacilityWriter writer;
        writer.FacilID(facilityId);
        writer.LockDate(lockDate);
        EXPECT_FALSE(writer.WriteToTidewell(u"P"_s, 1, at(10, 0), 1.0, u"1"_s, 2));
        EXPECT_FALSE(writer.WriteCOMtoTidewell(u"P"_s, 1, at(10, 0), u"c"_s));
        EXPECT_FALSE(writer.ConnectionAlive());
    }
    EXPECT_FALSE(FacilityWriter().WriteToTidewell(u"P"_s, 1, at(10, 0), 1.0, u"1"_s, 2)); // lock date 0

    // Settings the connection manager refuses: the open fails silently.
    const QString provider = gConfig->item(u"TIDEWELL\\TIDEWELL_CONNECTION_PROVIDER"_s);
    gConfig->item(u"TIDEWELL\\TIDEWELL_CONNECTION_PROVIDER"_s, u" "_s);
    mark = LogMark();
    EXPECT_FALSE(Writer()->WriteToTidewell(u"P"_s, 1, at(10, 0), 1.0, u"1"_s, 2));
    // The write fails, yet no open-failure line is logged.
    EXPECT_FALSE(reportsOpenFailure(mark));
    // Restored so that the rest of the test connects normally.
    gConfig->item(u"TIDEWELL\\TIDEWELL_CONNECTION_PROVIDER"_s, provider);

    // An open connection that fails the probe writes nothing.
    const auto writer = Writer();
    // Opens a working connection before the probe's table is renamed.
    ASSERT_TRUE(writer->WriteToTidewell(u"P"_s, 2, at(10, 0), 1.0, u"1"_s, 2));
    Sql(u"ALTER TABLE approvalini RENAME TO approvalini_away"_s);
    // With approvalini renamed, ConnectionAlive reports the open connection as dead.
    EXPECT_FALSE(writer->ConnectionAlive());
    EXPECT_FALSE(writer->WriteToTidewell(u"P"_s, 3, at(10, 0), 1.0, u"1"_s, 2));
    // Nothing reached DATATBL for variable 3.
    EXPECT_EQ(RowCount(u"DATATBL"_s, 3), 0);
    // Renamed back to leave the schema as it was.
    Sql(u"ALTER TABLE approvalini_away RENAME TO approvalini"_s);
}

// Each test runs once per backend, and PostgreSQL instances pass through K47105_REQUIRE_TEST_PG in
// SetUp.
INSTANTIATE_TEST_SUITE_P(Backends, FacilityWriterTest,
                         ::testing::Values(DbBackend::Sqlite, DbBackend::Postgres), BackendParamName);

} // namespace
