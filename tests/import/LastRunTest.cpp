/*
 * Checks how LastRunDates builds each facility's import window from stored last-run dates and lock
 * dates, and how it stores a new last-run date and queues a calculation request. LastRunFixture
 * starts the program, creates a StandInTidewell database set, points the global configuration at
 * it and keeps a root connection. Its helpers insert r7_server_run rows and LockDate settings
 * through one short-lived connection per statement, so Start must run before any of them.
 * LastRunPeriodTest uses SQLite only, while LastRunPersistTest runs once per backend. Most tests
 * also check the lines the logger wrote to its current file.
 */
#include "config/Configuration.h"
#include "core/ProcessObjects.h"
#include "logging/LogWriter.h"
#include "model/LastRunDates.h"
#include "sql/DbConnection.h"
#include "sql/DbRecordset.h"
#include "support/PgCommitAnswerDropper.h"
#include "support/PostgresTestDatabase.h"
#include "support/StandInDatabases.h"
#include "support/StartedProgram.h"
#include "support/TestSupport.h"
#include "util/NetInfo.h"
#include "util/OleDatePrint.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Interface id the tests read and write under. Rows stored under any other id, such as 8 in SetUp
// or Collector + 1, must not be picked up by ReadTidewell.
constexpr qint32 Collector = 7;

// Turns a SQL-form literal such as "2009-05-01 10:00:00" into an OleDate, so expected values are
// written the same way as the stored ones.
OleDate at(const QString& sql) {
    return *OleDate::parse(sql, OleDate::Sql);
}

// A started process (interactive until a test says otherwise) using a stand-in Tidewell.
class LastRunFixture {
protected:
    // ASSERT failures here return only from Start, but gtest records them as fatal, so the test
    // body of a failed SetUp does not run.
    void Start(std::unique_ptr<StandInTidewell> set) {
        ASSERT_TRUE(program.Ready());
        tidewell = std::move(set);
        ASSERT_TRUE(tidewell->IsReady());
        // Points gConfig at this database set. Calls that take no connection, such as
        // PersistLastRunDate and ReadTidewellFacilLockDates, reach it only through this
        // configuration, which is why tests that edit TIDEWELL keys change where those calls go.
        tidewell->Configure(*gConfig);
        // Root connection under the key as it stands. Tests read r7_server_run and CALCQUEUE
        // through it and pass it to ReadTidewell.
        root = tidewell->Connect(u"RIROZIR"_s);
        ASSERT_TRUE(root);
    }
    // Called from TearDown so the root connection closes while the database set it belongs to
    // still exists.
    void Stop() { root.reset(); }
    // The key picks the database: a facility name such as "P3" or the root key. The connection is
    // released when the call returns.
    void Sql(const QString& key, const QString& sql) {
        const auto connection = tidewell->Connect(key);
        ASSERT_TRUE(connection);
        DbRecordset::Execute(*connection, sql);
    }
    // The value is spliced into the SQL as it is, so callers pass a quoted literal such as
    // "'2009-04-30 00:00:00'" or the bare word NULL.
    void LockDateSetting(const QString& key, const QString& value) {
        Sql(key, u"INSERT INTO Settings (Setting, curvalue) VALUES ('LockDate', "_s + value + u")"_s);
    }
    // Always writes to the root database. The file name is placed between quotes unescaped and
    // lastRun is spliced raw, so callers quote the date themselves.
    void LastRunRow(qint32 interfaceId, const QString& fileName, const QString& lastRun) {
        Sql(u"RIROZIR"_s, u"INSERT INTO r7_server_run (interface_id, FileName, LASTRUN) VALUES ("_s +
                              QString::number(interfaceId) + u", '"_s + fileName + u"', "_s + lastRun +
                              u")"_s);
    }
    // The facility key the database set reports for a name. Persist tests store and look up rows
    // under this key rather than the bare name.
    QString Key(const QString& key) const { return tidewell->FacilityKey(key); }
    // Drops the first 11 characters of each line, the fixed-width lead before the message text, so
    // tests can compare whole messages with contains().
    QStringList LogMessages() const {
        QStringList messages;
        for (const QString& line : TestSupport::ReadLines(gLogger->CurrentFile()))
            messages << line.mid(11);
        return messages;
    }

    // Declared first so it is constructed before the database set and destroyed after it.
    StartedProgram program;
    std::unique_ptr<StandInTidewell> tidewell;
    std::unique_ptr<DbConnection> root;
};

// --- Start, end and lock dates (SQLite) ---

class LastRunPeriodTest : public ::testing::Test, protected LastRunFixture {
protected:
    // Five facilities, each covering one case. P1 and P2 have rows for Collector. The "p4" row
    // differs only in case. P3's only row belongs to interface 8, and P5 has no row at all. Lock
    // dates: P1's is before its last run, P2's is after it, P4's is NULL, P5's is in June, and P3
    // has none.
    void SetUp() override {
        Start(std::make_unique<SqliteTidewell>(QStringList{u"P1"_s, u"P2"_s, u"P3"_s, u"P4"_s, u"P5"_s}));
        LastRunRow(Collector, u"P1"_s, u"'2009-05-01 10:00:00'"_s);
        LastRunRow(Collector, u"P2"_s, u"'2009-05-01 10:00:00'"_s);
        LastRunRow(Collector, u"p4"_s, u"'2009-05-03 00:00:00'"_s); // differs in case: not found
        LastRunRow(8, u"P3"_s, u"'2009-05-04 00:00:00'"_s);         // another collector's
        LockDateSetting(u"P1"_s, u"'2009-04-30 00:00:00'"_s);
        LockDateSetting(u"P2"_s, u"'2009-05-02 00:00:00'"_s);
        LockDateSetting(u"P4"_s, u"NULL"_s);
        LockDateSetting(u"P5"_s, u"'2009-06-01 00:00:00'"_s);
    }
    void TearDown() override { Stop(); }

    // The defaults are set before reading, so any facility without a usable row falls back to
    // them. The checks use EXPECT, so the object is returned even when a read fails.
    std::unique_ptr<LastRunDates> ReadAll(bool serviceRun) {
        auto lastRun = std::make_unique<LastRunDates>();
        lastRun->DefaultStart(defaultStart);
        lastRun->DefaultEnd(defaultEnd);
        EXPECT_TRUE(lastRun->ReadTidewell(Collector, *root, serviceRun));
        EXPECT_TRUE(lastRun->ReadTidewellFacilLockDates(u"P1~P2~P3~P4~P5"_s));
        return lastRun;
    }

    // Default window from 2009-04-01 to 2009-05-10. No lock date shortens the end, so every
    // facility's end is defaultEnd.
    const OleDate defaultStart = at(u"2009-04-01 00:00:00"_s);
    const OleDate defaultEnd = at(u"2009-05-10 00:00:00"_s);
};

// Trace for P1: last run 05-01 10:00 is later than its lock 04-30, so it starts at the last run.
// For P2: last run 05-01 10:00 is earlier than its lock 05-02, so the start is raised to the lock.
// For P5: defaultStart 04-01 is raised to the lock 06-01, which lies past the end 05-10, and P5 is
// the only case reported as violating.
TEST_F(LastRunPeriodTest, ServiceRunsContinueFromTheLastRunButNotBeforeTheLockDate) {
    const auto lastRun = ReadAll(true);
    struct Case {
        QString facility;
        OleDate start;
        OleDate lock;
        bool violates;
    };
    // Read but without a usable lock date (P3 has no setting, P4's is NULL) gives this 1970 date.
    // A facility that was never read gives an empty OleDate instead.
    const OleDate none = at(u"1970-01-01 00:00:00"_s);
    const QList<Case> cases{
        {u"P1"_s, at(u"2009-05-01 10:00:00"_s), at(u"2009-04-30 00:00:00"_s), false},
        {u"P2"_s, at(u"2009-05-02 00:00:00"_s), at(u"2009-05-02 00:00:00"_s), false},
        {u"p1"_s, at(u"2009-05-01 10:00:00"_s), at(u"2009-04-30 00:00:00"_s), false},
        {u"P3"_s, defaultStart, none, false}, // no row of this collector, no lock-date setting
        {u"P4"_s, defaultStart, none, false}, // row stored as p4; null lock date
        {u"P5"_s, at(u"2009-06-01 00:00:00"_s), at(u"2009-06-01 00:00:00"_s), true},
        {u"PX"_s, defaultStart, OleDate(), false}, // never read: lock date 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.facility.toStdString());
        EXPECT_EQ(lastRun->startdate(c.facility), c.start);
        EXPECT_EQ(lastRun->LockDate(c.facility), c.lock);
        EXPECT_EQ(lastRun->enddate(c.facility), defaultEnd);
        EXPECT_EQ(lastRun->ViolatesLockDate(c.facility), c.violates);
    }
    // The p4 message keeps the stored case and shows a midnight time as the date alone. P3 is not
    // logged because its only row belongs to interface 8.
    const QStringList log = LogMessages();
    EXPECT_TRUE(log.contains(u"Last Run Date for facility P1 was detected to be 5/1/2009 10:00:00 AM"_s));
    EXPECT_TRUE(log.contains(u"Last Run Date for facility p4 was detected to be 5/3/2009"_s));
    EXPECT_FALSE(log.filter(u"facility P3 was detected"_s).size());
}

// Interactive runs ignore stored last-run dates. P1 still starts at its lock date 04-30, because
// that is later than defaultStart 04-01.
TEST_F(LastRunPeriodTest, InteractiveRunsStartAtTheDefaultStart) {
    const auto lastRun = ReadAll(false);
    EXPECT_EQ(lastRun->startdate(u"P1"_s), at(u"2009-04-30 00:00:00"_s)); // the lock date is later
    EXPECT_EQ(lastRun->startdate(u"P3"_s), defaultStart);
    EXPECT_TRUE(LogMessages().filter(u"Last Run Date for facility"_s).isEmpty());

    // before is taken after construction, so a start set to the present time can only be earlier
    // or equal.
    LastRunDates fresh; // both defaults are the present time
    const OleDate before = OleDate::now();
    EXPECT_LE(fresh.startdate(u"P1"_s), before);
    EXPECT_EQ(fresh.startdate(u"P1"_s), fresh.enddate(u"P1"_s));
}

// One unreadable facility is left without a lock date, with the reason; the others keep theirs.
TEST_F(LastRunPeriodTest, AnUnreadableLockDateLeavesOnlyItsFacilityWithout) {
    // An empty list succeeds. A list naming a facility with no database fails as a whole, yet the
    // readable facilities around it still get their dates, and only GHOST records a failure
    // reason.
    LastRunDates lastRun;
    EXPECT_TRUE(lastRun.ReadTidewellFacilLockDates(QString())); // no facilities
    EXPECT_FALSE(lastRun.ReadTidewellFacilLockDates(u"P1~GHOST~P2"_s));
    EXPECT_EQ(lastRun.LockDate(u"P1"_s), at(u"2009-04-30 00:00:00"_s));
    EXPECT_EQ(lastRun.LockDate(u"P2"_s), at(u"2009-05-02 00:00:00"_s));
    EXPECT_TRUE(lastRun.HasLockDate(u"P2"_s));
    EXPECT_FALSE(lastRun.HasLockDate(u"GHOST"_s));
    EXPECT_EQ(lastRun.LockDate(u"GHOST"_s), OleDate());
    EXPECT_FALSE(lastRun.LockDateFailure(u"GHOST"_s).isEmpty());
    EXPECT_TRUE(lastRun.LockDateFailure(u"P1"_s).isEmpty());

    // An unparsable lock-date value fails the read just as a missing database does.
    Sql(u"P3"_s, u"INSERT INTO Settings (Setting, curvalue) VALUES ('LockDate', 'soon')"_s);
    EXPECT_FALSE(lastRun.ReadTidewellFacilLockDates(u"P3"_s));

    // An unknown database type in the configuration makes even an already-read facility fail.
    gConfig->item(u"TIDEWELL\\TIDEWELL_CONNECTION_DBTYPE"_s, u"x"_s);
    EXPECT_FALSE(lastRun.ReadTidewellFacilLockDates(u"P2"_s));
}

// --- Storing the last-run date and the calculation request (both stand-ins) ---

class LastRunPersistTest : public ::testing::TestWithParam<DbBackend>, protected LastRunFixture {
protected:
    void SetUp() override {
        if (GetParam() == DbBackend::Postgres)
            K47105_REQUIRE_TEST_PG();
        Start(MakeStandInTidewell(GetParam(), {u"P1"_s}));
        // All rows in this suite are stored and looked up under P1's key.
        facility = Key(u"P1"_s);
    }
    void TearDown() override { Stop(); }

    // Reads through the root connection, so the rows seen are the ones PersistLastRunDate
    // committed.
    DbRecordset Rows(const QString& sql) { return DbRecordset::Open(*root, sql); }

    QString facility;
};

// First call inserts the row. DefaultStart 05-01 10:00 gives the request a datestart of 05-01
// 00:00.
TEST_P(LastRunPersistTest, StoresOneRowPerFacilityAndQueuesACalculation) {
    LastRunDates lastRun;
    lastRun.DefaultStart(at(u"2009-05-01 10:00:00"_s));
    const OleDate first = at(u"2009-05-10 06:00:00"_s);
    ASSERT_TRUE(lastRun.PersistLastRunDate(Collector, facility, first));

    DbRecordset run = Rows(u"select * from r7_server_run"_s);
    ASSERT_EQ(run.RecordCount(), 1);
    // The row records this machine's workstation, user and addresses, so a fresh NetInfo gives the
    // expected values.
    NetInfo workstation;
    workstation.GetNetInfo();
    EXPECT_EQ(run.Field(u"AUDITUSER"_s).toString(), u"VIA_K47105"_s);
    // AUDITTIMESTAMP is compared in days: 120 / 86400 days allows two minutes of drift from now.
    EXPECT_LT(std::abs(run.DateField(u"AUDITTIMESTAMP"_s)->days() - OleDate::now().days()), 120.0 / 86400);
    EXPECT_EQ(run.Field(u"interface_id"_s).toInt(), Collector);
    EXPECT_EQ(run.Field(u"FileName"_s).toString(), facility);
    EXPECT_EQ(run.DateField(u"LASTRUN"_s), first);
    EXPECT_EQ(run.Field(u"WorkStation"_s).toString(), workstation.WorkStation());
    EXPECT_EQ(run.Field(u"NetUser"_s).toString(), workstation.NetUser());
    EXPECT_EQ(run.Field(u"IP"_s).toString(), workstation.IPAddrs());
    EXPECT_EQ(run.Field(u"LOCALPATH"_s).toString(), program.Home());

    DbRecordset calc = Rows(u"select * from CALCQUEUE"_s);
    ASSERT_EQ(calc.RecordCount(), 1);
    // A new request has status 0 and an empty but non-null vlist.
    EXPECT_EQ(calc.Field(u"status"_s).toInt(), 0);
    EXPECT_FALSE(calc.Field(u"vlist"_s).isNull());
    EXPECT_EQ(calc.Field(u"vlist"_s).toString(), QString());
    EXPECT_EQ(calc.DateField(u"datestart"_s), at(u"2009-05-01 00:00:00"_s)); // the start's date part
    EXPECT_EQ(calc.DateField(u"dateend"_s), first);
    EXPECT_EQ(calc.Field(u"facility"_s).toString(), facility);
    EXPECT_EQ(calc.Field(u"audituser"_s).toString(), u"VIA_K47105"_s);
    const QStringList log = LogMessages();
    // The two messages use different date formats: "5/10/2009 6:00:00 AM" for the last run and
    // "05/10/2009 06:00:00" for the request.
    EXPECT_TRUE(
        log.contains(u"Updated Last Run Date for facility "_s + facility + u" to 5/10/2009 6:00:00 AM"_s));
    EXPECT_TRUE(log.contains(u"Submitted Calc Request for facility "_s + facility +
                             u" for dates from 05/01/2009 00:00:00 to 05/10/2009 06:00:00"_s));

    // The next run updates the same row; the shifted request starts the evening before.
    lastRun.WriteAsUser(u"LABUSER"_s);
    gConfig->item(u"OPTIONS\\AUTOMATED_IMPORT\\STARTDATE_SHIFT_MINUTE"_s, u"-60"_s);
    const OleDate second = at(u"2009-05-11 06:00:00"_s);
    ASSERT_TRUE(lastRun.PersistLastRunDate(Collector, facility, second));
    run = Rows(u"select * from r7_server_run"_s);
    // Still one row, so the second call updated the existing row instead of adding one, now under
    // the WriteAsUser name.
    ASSERT_EQ(run.RecordCount(), 1);
    EXPECT_EQ(run.DateField(u"LASTRUN"_s), second);
    EXPECT_EQ(run.Field(u"AUDITUSER"_s).toString(), u"LABUSER"_s);
    calc = Rows(u"select * from CALCQUEUE order by ID"_s);
    ASSERT_EQ(calc.RecordCount(), 2);
    // Each call queues its own request, so the two IDs must differ.
    const QVariant firstId = calc.Field(u"ID"_s);
    calc.MoveNext();
    EXPECT_NE(calc.Field(u"ID"_s), firstId);
    EXPECT_EQ(calc.DateField(u"datestart"_s), at(u"2009-04-30 23:00:00"_s));
    EXPECT_EQ(calc.Field(u"audituser"_s).toString(), u"LABUSER"_s);
}

// A shift that is not a number counts as none, said in the log: the request is not dropped.
TEST_P(LastRunPersistTest, OnlyAnExactYesSubmitsARequestAndAnUnusableShiftCountsAsNone) {
    // Lower-case "yes" queues nothing, yet the last-run date is still stored and the call returns
    // true. Only "YES" queues a request.
    LastRunDates lastRun;
    lastRun.DefaultStart(at(u"2009-05-01 10:00:00"_s));
    gConfig->item(u"OPTIONS\\AUTOMATED_IMPORT\\SUBMIT_CALC_REQUEST"_s, u"yes"_s);
    ASSERT_TRUE(lastRun.PersistLastRunDate(Collector, facility, at(u"2009-05-10 06:00:00"_s)));
    EXPECT_EQ(Rows(u"select * from CALCQUEUE"_s).RecordCount(), 0);
    gConfig->item(u"OPTIONS\\AUTOMATED_IMPORT\\SUBMIT_CALC_REQUEST"_s, u"YES"_s);
    gConfig->item(u"OPTIONS\\AUTOMATED_IMPORT\\STARTDATE_SHIFT_MINUTE"_s, u"an hour"_s);
    ASSERT_TRUE(lastRun.PersistLastRunDate(Collector, facility, at(u"2009-05-11 06:00:00"_s)));
    const DbRecordset calc = Rows(u"select * from CALCQUEUE"_s);
    ASSERT_EQ(calc.RecordCount(), 1);
    // With the shift ignored, datestart is the unshifted date part 05-01 00:00.
    EXPECT_EQ(calc.DateField(u"datestart"_s), at(u"2009-05-01 00:00:00"_s));
    EXPECT_TRUE(LogMessages().contains(
        u"OPTIONS\\AUTOMATED_IMPORT\\STARTDATE_SHIFT_MINUTE = 'an hour' is not a number: 0 is used."_s));
    EXPECT_EQ(Rows(u"select * from r7_server_run"_s).DateField(u"LASTRUN"_s), at(u"2009-05-11 06:00:00"_s));
}

// The quote in O'HARA must be escaped in SQL and kept as it is in the stored key. Three calls
// leave two r7_server_run rows, because the second updates the first and the third belongs to
// Collector + 1. They leave two CALCQUEUE rows for O'HARA, one per call.
TEST_P(LastRunPersistTest, AQuotedFacilityKeyIsStoredAndFoundAsItIs) {
    const QString quoted = u"O'HARA"_s;
    LastRunDates writer;
    ASSERT_TRUE(writer.PersistLastRunDate(Collector, quoted, at(u"2009-05-10 06:00:00"_s)));
    ASSERT_TRUE(writer.PersistLastRunDate(Collector, quoted, at(u"2009-05-12 06:00:00"_s)));
    ASSERT_TRUE(writer.PersistLastRunDate(Collector + 1, facility, at(u"2009-05-13 06:00:00"_s)));
    EXPECT_EQ(Rows(u"select * from r7_server_run"_s).RecordCount(), 2);
    EXPECT_EQ(Rows(u"select * from CALCQUEUE where facility = 'O''HARA'"_s).RecordCount(), 2);

    // No defaults are set, so a facility whose only row belongs to Collector + 1 falls back to the
    // present time for both start and end.
    LastRunDates reader;
    ASSERT_TRUE(reader.ReadTidewell(Collector, *root, true));
    EXPECT_EQ(reader.startdate(quoted), at(u"2009-05-12 06:00:00"_s));
    EXPECT_EQ(reader.startdate(facility), reader.enddate(facility)); // the other collector's row
}

// Each case fails before anything is written: type "x", type "9", then a valid type restored by
// Configure but with a data source that cannot be reached.
TEST_P(LastRunPersistTest, NothingIsStoredWithoutAUsableConnection) {
    LastRunDates lastRun;
    gConfig->item(u"TIDEWELL\\TIDEWELL_CONNECTION_DBTYPE"_s, u"x"_s);
    EXPECT_FALSE(lastRun.PersistLastRunDate(Collector, facility, at(u"2009-05-10 06:00:00"_s)));
    gConfig->item(u"TIDEWELL\\TIDEWELL_CONNECTION_DBTYPE"_s, u"9"_s);
    EXPECT_FALSE(lastRun.PersistLastRunDate(Collector, facility, at(u"2009-05-10 06:00:00"_s)));
    tidewell->Configure(*gConfig);
    gConfig->item(u"TIDEWELL\\TIDEWELL_CONNECTION_DATASOURCE"_s, program.Home() + u"/nowhere:1"_s);
    EXPECT_FALSE(lastRun.PersistLastRunDate(Collector, facility, at(u"2009-05-10 06:00:00"_s)));
    EXPECT_EQ(Rows(u"select * from r7_server_run"_s).RecordCount(), 0);
    EXPECT_TRUE(LogMessages().filter(u"Updated Last Run Date"_s).isEmpty());
}

// The commit of the last-run row reaches the server, which commits, but its answer is lost with
// the connection: the row read again holds the date, so it is stored, and the request goes in.
TEST_P(LastRunPersistTest, ACommitWhoseAnswerIsLostCountsWhenTheRowHoldsTheDate) {
    // The dropper works on a server connection, so the SQLite run is skipped.
    if (GetParam() != DbBackend::Postgres)
        GTEST_SKIP() << "only a server's answer can be lost on the way";
    // The data source has the form host:port. Splitting at the last colon gives the dropper the
    // server's address. The dropper drops the answer to the commit that follows a statement
    // containing the given text, and the configuration is redirected to the dropper's folder with
    // the same port suffix.
    const QString source = tidewell->DataSource();
    const qsizetype colon = source.lastIndexOf(u':');
    PgCommitAnswerDropper dropper(source.left(colon), source.mid(colon + 1).toInt(),
                                  "FROM r7_server_run WHERE");
    ASSERT_TRUE(dropper.IsListening());
    gConfig->item(u"TIDEWELL\\TIDEWELL_CONNECTION_DATASOURCE"_s, dropper.Folder() + source.mid(colon));
    LastRunDates lastRun;
    lastRun.DefaultStart(at(u"2009-05-01 10:00:00"_s));
    const OleDate end = at(u"2009-05-10 06:00:00"_s);

    // The call succeeds although the commit's answer never arrived: the row read again holds end,
    // and exactly one answer was dropped.
    EXPECT_TRUE(lastRun.PersistLastRunDate(Collector, facility, end));
    EXPECT_EQ(dropper.DroppedAnswers(), 1);
    EXPECT_EQ(Rows(u"select LASTRUN from r7_server_run"_s).DateField(u"LASTRUN"_s), end);
    EXPECT_EQ(Rows(u"select * from CALCQUEUE"_s).RecordCount(), 1);
    EXPECT_TRUE(LogMessages().contains(u"Updated Last Run Date for facility "_s + facility +
                                       u" to 5/10/2009 6:00:00 AM"_s));
}

// A calculation request that cannot be queued is told at level 0; the last-run date stays stored.
TEST_P(LastRunPersistTest, ARequestThatCannotBeQueuedIsLogged) {
    // Verbosity 0 is the lowest level, so the warning must be logged even there. Renaming the
    // table makes the request insert fail after the last-run row is stored.
    gLogger->Verbosity(0);
    Sql(u"RIROZIR"_s, u"ALTER TABLE CALCQUEUE RENAME TO CALCQUEUE_away"_s);
    LastRunDates lastRun;
    const OleDate end = at(u"2009-05-10 06:00:00"_s);
    EXPECT_TRUE(lastRun.PersistLastRunDate(Collector, facility, end));
    EXPECT_EQ(Rows(u"select LASTRUN from r7_server_run"_s).DateField(u"LASTRUN"_s), end);
    const QStringList warnings =
        LogMessages().filter(u"WARNING : Unable to submit Calc Request for facility "_s + facility +
                             u" up to 05/10/2009 06:00:00: "_s);
    // Exactly one warning, and on failure the whole log is printed to help diagnose it.
    EXPECT_EQ(warnings.size(), 1) << LogMessages().join(u'\n').toStdString();
}

// The window has one precision: whole seconds, cut down. A stored date with a fraction starts the
// next run at its whole second, and the stored end is exactly the window's end.
TEST_P(LastRunPersistTest, WindowsAreWholeSecondsAndTheStoredEndIsTheirEnd) {
    // The stored date has 0.6 s, and the default end has 0.7 s added. Both are cut down, not
    // rounded, to 10:00:00 and 10:30:00; rounding 0.7 would have given 10:30:01.
    LastRunRow(Collector, facility, u"'2009-05-01 10:00:00.600'"_s);
    LastRunDates lastRun;
    lastRun.DefaultEnd(at(u"2009-05-01 10:30:00"_s).addDays(0.7 / 86400));
    ASSERT_TRUE(lastRun.ReadTidewell(Collector, *root, true));
    EXPECT_EQ(lastRun.startdate(facility), at(u"2009-05-01 10:00:00"_s));
    const OleDate end = lastRun.enddate(facility);
    EXPECT_EQ(end, at(u"2009-05-01 10:30:00"_s));

    // The stored end reads back exactly, so the next run starts where this window ended, with no
    // gap and no overlap.
    ASSERT_TRUE(lastRun.PersistLastRunDate(Collector, facility, end));
    EXPECT_EQ(Rows(u"select LASTRUN from r7_server_run"_s).DateField(u"LASTRUN"_s), end);
    LastRunDates next;
    ASSERT_TRUE(next.ReadTidewell(Collector, *root, true));
    EXPECT_EQ(next.startdate(facility), end);

    LastRunDates fresh; // both defaults are the present time, to the second
    EXPECT_EQ(fresh.enddate(facility), fresh.enddate(facility).truncatedToSecond());
}

// Overlapping runs of old left two rows for a facility: the latest date counts, with a warning.
TEST_P(LastRunPersistTest, DuplicateRowsGiveTheLatestDate) {
    // Rows arrive as 05-01, 05-05, 05-03. One warning is logged per row after the first, so three
    // rows give two warnings. The last warning names the latest date, 5/5/2009, and that date
    // becomes the start.
    LastRunRow(Collector, facility, u"'2009-05-01 10:00:00'"_s);
    LastRunRow(Collector, facility, u"'2009-05-05 00:00:00'"_s);
    LastRunRow(Collector, facility, u"'2009-05-03 00:00:00'"_s);
    LastRunRow(Collector, u"P9"_s, u"'2009-05-04 00:00:00'"_s);
    LastRunDates lastRun;
    EXPECT_TRUE(lastRun.ReadTidewell(Collector, *root, true));
    EXPECT_EQ(lastRun.startdate(facility), at(u"2009-05-05 00:00:00"_s));
    EXPECT_EQ(lastRun.startdate(u"P9"_s), at(u"2009-05-04 00:00:00"_s));
    const QStringList warnings = LogMessages().filter(
        u"WARNING : More than one Last Run Date is stored for facility "_s + facility + u";"_s);
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_TRUE(warnings.last().endsWith(u"; the latest, 5/5/2009, is used"_s))
        << warnings.last().toStdString();
}

// BackendParamName names each instance after its backend, so filters can pick SQLite or Postgres.
INSTANTIATE_TEST_SUITE_P(StandIns, LastRunPersistTest,
                         ::testing::Values(DbBackend::Sqlite, DbBackend::Postgres), BackendParamName);

} // namespace
