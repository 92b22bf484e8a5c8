// The preparation of an import through ImportAll: refusals before anything is written, and the
// last-run dates that move a service run's range.

#include "import/ImportFixture.h"
#include "util/OleDatePrint.h"

#include <functional>
#include <vector>

using namespace Qt::StringLiterals;
using namespace ImportFixtureData;

namespace {

class ImportStartupTest : public ImportFixture {
protected:
    // The facility's one r7_server_run date; none when there is no row (or more than one).
    std::optional<OleDate> StoredLastRun() const {
        // Each call opens its own RIROZIR connection; a failed connect returns nullopt, the same
        // as a missing row, so a test that expects a date fails in either case.
        std::unique_ptr<DbConnection> root = tidewell->Connect(u"RIROZIR"_s);
        if (!root)
            return std::nullopt;
        const DbRecordset row = DbRecordset::Open(
            *root, u"SELECT LASTRUN FROM r7_server_run WHERE interface_id = ? AND FileName = ?"_s,
            {Collector, facility});
        root->Close();
        // Zero rows and several rows both give nullopt, so a duplicated run row for the same
        // interface and facility also makes an equality check against a date fail.
        return row.RecordCount() == 1 ? row.DateField(u"LASTRUN"_s) : std::nullopt;
    }
    // Takes the request by value so one base request can be reused with different ranges; only
    // `range` is replaced, and `mode` and everything else carry over.
    static ImportRequest withRange(ImportRequest request, const OleDate& start, const OleDate& end) {
        request.range = ImportDateRange{start, end};
        return request;
    }
    // Builds the exact line the import logs for its effective range; callers pass dates already in
    // MM/dd/yyyy HH:mm:ss form, such as "03/14/2026 00:00:00".
    QString RangeLine(const QString& from, const QString& to) const {
        return u"Date Range for import into "_s + facility + u" is set to "_s + from + u" to "_s + to;
    }
};

// Each case puts the collector into one bad state and checks that the import returns NotStarted,
// reports its lines in order at the end, and never logs that it started.
TEST_P(ImportStartupTest, RefusalsStopBeforeTheImport) {
    struct Case {
        const char* name;
        QString collectorId;
        // Empty means the reset alone is the state under test.
        QString rootSql;   // run on RIROZIR before the import
        QStringList lines; // reported one after the other
        // When false, no message box may appear at all.
        bool messageBox;   // showing the first line
    };
    const QString unknown = u"Collector (id=99) does not exist or has been deleted. Use 'Configuration \\ "
                            u"Collector Configuration' to select a collector."_s;
    const QString disabled =
        u"Collector 'K47105 collector 7' was marked as DISABLED by Tidewell user 'LABADMIN' "
        u"on '3/1/2026 8:30:00 AM'"_s;
    const QString unableNow = u"Unable to import at this time"_s;
    const QString reset =
        u"UPDATE r7_server SET enabled = -1, collector_zumtimezoneid = 1, audituser = NULL, "
        u"audittimestamp = NULL WHERE interface_id = 7"_s;
    const QList<Case> cases{
        {"no such collector", u"99"_s, {}, {unknown, unableNow}, true},
        {"collector row incomplete",
         u"7"_s,
         u"UPDATE r7_server SET collector_zumtimezoneid = NULL WHERE interface_id = 7"_s,
         {u"Cannot import without valid collector information."_s},
         true},
        {"disabled collector",
         u"7"_s,
         u"UPDATE r7_server SET enabled = 0, audituser = 'LABADMIN', audittimestamp = '2026-03-01 08:30:00' "
         u"WHERE interface_id = 7"_s,
         {disabled, unableNow},
         true},
        {"nothing linked", u"7"_s, {}, {u"Nothing to import into at this time."_s}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reset comes first so that a previous case's change (disabled flag, null time zone
        // id, audit values) does not carry into this case on the shared database.
        Tidewell(u"RIROZIR"_s, reset);
        if (!c.rootSql.isEmpty())
            Tidewell(u"RIROZIR"_s, c.rootSql);
        // Points the configuration at the collector id under test; id 99 has no row.
        gConfig->item(u"TIDEWELL\\R7_SERVER_INTERFACE_ID"_s, c.collectorId);
        windows.lines.clear();
        windows.boxes.clear();

        // The dates do not matter here, because each refusal comes before any range is used.
        EXPECT_EQ(Import(false, u"2026-03-14 00:00:00"_s, u"2026-03-15 00:00:00"_s),
                  ImportOutcome::NotStarted);
        const QStringList& lines = windows.lines;
        // Other output may come earlier, so the check starts at the first expected line and
        // requires everything from there on to equal the expected list: the refusal lines must be
        // the last ones reported.
        const qsizetype first = lines.indexOf(c.lines.first());
        ASSERT_GE(first, 0) << lines.join(u'\n').toStdString();
        EXPECT_EQ(lines.mid(first), c.lines);
        // With messageBox set there is exactly one box, holding only the first line. For "disabled
        // collector" that is the disabled text, not "Unable to import at this time".
        EXPECT_EQ(windows.boxes, c.messageBox ? QStringList{c.lines.first()} : QStringList());
        EXPECT_FALSE(lines.contains(u"Import started."_s));
    }
}

// The three imports share one database, so each run's expected range depends on the last-run date
// that the previous run stored.
TEST_P(ImportStartupTest, ServiceRunContinuesFromTheStoredLastRun) {
    AddVariables({{107, u"P"_s, u"mg/l"_s, 2, u"DAILY"_s}});
    AddLims({{1, u"L-1"_s, u"2026-03-14 10:47:31"_s}, {2, u"L-2"_s, u"2026-03-15 05:00:00"_s}},
            {{1, u"DAILY"_s, u"250"_s, u"mg/l"_s, {}, {}, {}, u"2026-03-14 12:00:00"_s},
             {2, u"DAILY"_s, u"260"_s, u"mg/l"_s, {}, {}, {}, u"2026-03-15 06:00:00"_s}});
    const auto lastRun = [this] { return StoredLastRun(); };
    // Used while building the table below, before the loop.
    const auto range = [this](const QString& from, const QString& to) { return RangeLine(from, to); };

    struct Run {
        bool service;
        QString start; // given
        QString end;
        QString rangeLine;
        int loaded;
        std::optional<OleDate> storedAfter;
    };
    // Trace: run one finds no row, reads 03/14 to 03/15, loads the 03/14 12:00 result and stores
    // 03/15. Run two's given start of 03/10 is replaced by 03/15, so only the 03/15 06:00 result
    // loads, and 03/16 is stored. Run three is interactive: it reads 03/10 to 03/16, loads both
    // results and leaves 03/16 in place.
    const QList<Run> runs{
        {true, u"2026-03-14 00:00:00"_s, u"2026-03-15 00:00:00"_s,
         range(u"03/14/2026 00:00:00"_s, u"03/15/2026 00:00:00"_s), 1, At(u"2026-03-15 00:00:00"_s)},
        // The stored end, not the given start, begins the next service run.
        {true, u"2026-03-10 00:00:00"_s, u"2026-03-16 00:00:00"_s,
         range(u"03/15/2026 00:00:00"_s, u"03/16/2026 00:00:00"_s), 1, At(u"2026-03-16 00:00:00"_s)},
        // Interactive imports start where they are told and store nothing.
        {false, u"2026-03-10 00:00:00"_s, u"2026-03-16 00:00:00"_s,
         range(u"03/10/2026 00:00:00"_s, u"03/16/2026 00:00:00"_s), 2, At(u"2026-03-16 00:00:00"_s)},
    };
    // No row exists before the first service run, which is why that run keeps its given start.
    EXPECT_EQ(lastRun(), std::nullopt);
    for (const Run& run : runs) {
        SCOPED_TRACE(run.rangeLine.toStdString());
        logLines.clear();
        ASSERT_EQ(
            Import(false, run.start, run.end, run.service ? ImportMode::Service : ImportMode::Interactive),
            ImportOutcome::Succeeded);
        // Exactly one range line per run, so a service run must not also log its given range.
        EXPECT_EQ(Matching(logLines, u"Date Range for import into "_s), QStringList{run.rangeLine});
        EXPECT_TRUE(
            logLines.contains(u"Loaded "_s + QString::number(run.loaded) + u" record(s) from source."_s));
        EXPECT_EQ(lastRun(), run.storedAfter);
    }
    // The interactive run reports its range to the window output as well as to the log.
    EXPECT_TRUE(windows.lines.contains(range(u"03/10/2026 00:00:00"_s, u"03/16/2026 00:00:00"_s)));
}

// A service window ends at the whole second before "now" and the stored last run is exactly that
// end, so a result approved in the rest of that second is read by the next run.
TEST_P(ImportStartupTest, ServiceWindowsMeetAtWholeSeconds) {
    AddVariables({{107, u"P"_s, u"mg/l"_s, 2, u"DAILY"_s}});
    AddLims({{1, u"L-1"_s, u"2026-03-14 10:00:00"_s}, {2, u"L-2"_s, u"2026-03-15 10:00:00"_s}},
            {{1, u"DAILY"_s, u"250"_s, u"mg/l"_s, {}, {}, {}, u"2026-03-16 05:00:00"_s},
             // Approved after the first run read the source, within its last second.
             {2, u"DAILY"_s, u"260"_s, u"mg/l"_s, {}, {}, {}, u"2026-03-16 06:00:00.900"_s}});
    ImportRequest request;
    request.mode = ImportMode::Service;
    // 0.7 / 86400 of a day is 0.7 seconds, so this end is 06:00:00.7. The range line and the
    // stored date below show it cut back to 06:00:00.
    const OleDate firstEnd = At(u"2026-03-16 06:00:00"_s).addDays(0.7 / 86400);
    // 07:00:00.2 is likewise cut back to 07:00:00.
    const OleDate secondEnd = At(u"2026-03-16 07:00:00"_s).addDays(0.2 / 86400);

    // Both calls pass a 00:00 start. Service mode moves the second call's start to the stored
    // date.
    ASSERT_EQ(ImportAll(withRange(request, At(u"2026-03-16 00:00:00"_s), firstEnd)),
              ImportOutcome::Succeeded);
    EXPECT_EQ(Matching(logLines, u"Date Range for import into "_s),
              QStringList{RangeLine(u"03/16/2026 00:00:00"_s, u"03/16/2026 06:00:00"_s)});
    // The stored value is the cut-back end, not the 06:00:00.7 that was passed in.
    EXPECT_EQ(StoredLastRun(), At(u"2026-03-16 06:00:00"_s));

    logLines.clear();
    ASSERT_EQ(ImportAll(withRange(request, At(u"2026-03-16 00:00:00"_s), secondEnd)),
              ImportOutcome::Succeeded);
    EXPECT_EQ(Matching(logLines, u"Date Range for import into "_s),
              QStringList{RangeLine(u"03/16/2026 06:00:00"_s, u"03/16/2026 07:00:00"_s)});
    // Only the result approved at 06:00:00.900 lies in the second window; the 05:00 result fell
    // inside the first window.
    EXPECT_TRUE(logLines.contains(u"Loaded 1 record(s) from source."_s));
    EXPECT_EQ(StoredLastRun(), At(u"2026-03-16 07:00:00"_s));
}

// The collector's write-as user names what its run writes and the last run it stores; a run of a
// collector without one writes under the interface's own name.
TEST_P(ImportStartupTest, TheCollectorsWriteAsUserIsTheRunsAuditUser) {
    AddVariables({{107, u"P"_s, u"mg/l"_s, 2, u"DAILY"_s}});
    AddLims({{1, u"L-1"_s, u"2026-03-14 10:00:00"_s}, {2, u"L-2"_s, u"2026-03-15 10:00:00"_s}},
            {{1, u"DAILY"_s, u"250"_s, u"mg/l"_s, {}, {}, {}, u"2026-03-16 05:00:00"_s},
             {2, u"DAILY"_s, u"260"_s, u"mg/l"_s, {}, {}, {}, u"2026-03-16 06:30:00"_s}});
    // Collects AUDITUSER from each DATATBL row that Rows returns for 107, in that order, then adds
    // the AUDITUSER of the first r7_server_run row read.
    const auto auditUsers = [this] {
        QStringList users;
        for (DbRecordset rows = Rows(u"DATATBL"_s, 107); !rows.EOF_(); rows.MoveNext())
            users << rows.Field(u"AUDITUSER"_s).toString();
        std::unique_ptr<DbConnection> root = tidewell->Connect(u"RIROZIR"_s);
        users << DbRecordset::Open(*root, u"SELECT AUDITUSER FROM r7_server_run"_s)
                     .Field(u"AUDITUSER"_s)
                     .toString();
        return users;
    };
    // Set before the first run, so both the written value and the stored run row carry LABUSER.
    Tidewell(u"RIROZIR"_s, u"UPDATE r7_server SET override_audituser = 'LABUSER' WHERE interface_id = ?"_s,
             {Collector});
    ASSERT_EQ(Import(false, u"2026-03-16 00:00:00"_s, u"2026-03-16 06:00:00"_s, ImportMode::Service),
              ImportOutcome::Succeeded);
    // The first run's window ends at 06:00, so it writes only the 05:00 result, plus the run row.
    EXPECT_EQ(auditUsers(), (QStringList{u"LABUSER"_s, u"LABUSER"_s}));

    Tidewell(u"RIROZIR"_s, u"UPDATE r7_server SET override_audituser = NULL WHERE interface_id = ?"_s,
             {Collector});
    ASSERT_EQ(Import(false, u"2026-03-16 00:00:00"_s, u"2026-03-16 07:00:00"_s, ImportMode::Service),
              ImportOutcome::Succeeded);
    // The earlier data row keeps LABUSER, while the new 06:30 row and the rewritten run row show
    // VIA_K47105.
    EXPECT_EQ(auditUsers(), (QStringList{u"LABUSER"_s, u"VIA_K47105"_s, u"VIA_K47105"_s}));
}

// A service run whose last-run dates cannot be read tries again on the Tidewell recovery schedule;
// dates that stay unreadable stop it before it imports or stores anything (starting at the
// default start instead would move the last-run date past what was never imported).
TEST_P(ImportStartupTest, AServiceRunNeedsItsLastRunDates) {
    AddVariables({{107, u"P"_s, u"mg/l"_s, 2, u"DAILY"_s}});
    AddLims({{1, u"L-1"_s, u"2026-03-14 10:47:31"_s}, {2, u"L-2"_s, u"2026-03-15 05:00:00"_s}},
            {{1, u"DAILY"_s, u"250"_s, u"mg/l"_s, {}, {}, {}, u"2026-03-14 12:00:00"_s},
             {2, u"DAILY"_s, u"260"_s, u"mg/l"_s, {}, {}, {}, u"2026-03-15 06:00:00"_s}});
    // Seeds a stored last run of 03/15, so a run that fell back to the given start of 03/10 would
    // show up in the range line.
    Tidewell(u"RIROZIR"_s, u"INSERT INTO r7_server_run (interface_id, FileName, LASTRUN) VALUES (?, ?, ?)"_s,
             {Collector, facility, u"2026-03-15 00:00:00"_s});
    // Three attempts with no wait between them; a run that fails every attempt logs the retry line
    // twice.
    gConfig->item(u"TARGET\\RECOVERY\\ATTEMPTS"_s, u"3"_s);
    gConfig->item(u"TARGET\\RECOVERY\\SECONDS"_s, u"0"_s);
    const QString retry = u"Unable to read Last Run Settings from Tidewell ("_s;
    // Renaming makes every read of the table fail until `show` renames it back; the rows
    // themselves are kept.
    const auto hide = [this] {
        Tidewell(u"RIROZIR"_s, u"ALTER TABLE r7_server_run RENAME TO r7_server_run_away"_s);
    };
    const auto show = [this] {
        Tidewell(u"RIROZIR"_s, u"ALTER TABLE r7_server_run_away RENAME TO r7_server_run"_s);
    };
    const QString start = u"2026-03-10 00:00:00"_s;

    hide();
    EXPECT_EQ(Import(false, start, u"2026-03-16 00:00:00"_s, ImportMode::Service), ImportOutcome::Failed);
    // Restored only after the failed run, so the stored row can be checked; the import never saw
    // the table.
    show();
    EXPECT_EQ(Matching(logLines, retry).size(), 2) << logLines.join(u'\n').toStdString();
    EXPECT_TRUE(logLines.contains(u"WARNING : Unable to read Last Run Settings from Tidewell"_s));
    EXPECT_EQ(logLines.last(), u"Import terminated with error(s)."_s);
    EXPECT_FALSE(logLines.contains(u"Import started."_s));
    // Nothing was written and the seeded date is unchanged, so the next run still starts at 03/15.
    EXPECT_EQ(RowCount(u"DATATBL"_s), 0);
    EXPECT_EQ(StoredLastRun(), At(u"2026-03-15 00:00:00"_s));

    // Readable again at the next attempt: the run goes on from the stored date.
    struct Fault {
        const char* name;
        std::function<void()> make;
        // Called from the log listener at the first retry line, so the fault lasts exactly one
        // attempt.
        std::function<void()> mendAtRetry;
        QString end;
    };
    std::vector<Fault> faults{{"table renamed", hide, show, u"2026-03-17 00:00:00"_s}};
    // Postgres only: a view whose first read terminates the reading session. The sequence counts
    // reads, so every later read passes.
    if (GetParam() == DbBackend::Postgres) {
        const auto endFirstSession = [this] {
            Tidewell(u"RIROZIR"_s, u"ALTER TABLE r7_server_run RENAME TO r7_server_run_rows"_s);
            Tidewell(u"RIROZIR"_s, u"CREATE SEQUENCE run_reads"_s);
            Tidewell(u"RIROZIR"_s,
                     u"CREATE FUNCTION first_read_ends_session() RETURNS boolean LANGUAGE sql AS "
                     u"$$ SELECT CASE WHEN nextval('run_reads') = 1 THEN "
                     u"pg_terminate_backend(pg_backend_pid()) ELSE true END $$"_s);
            Tidewell(u"RIROZIR"_s, u"CREATE VIEW r7_server_run AS SELECT * FROM r7_server_run_rows "
                                   u"WHERE first_read_ends_session()"_s);
        };
        // Nothing to mend, because the sequence already lets the second read through.
        faults.push_back({"session ended", endFirstSession, [] {}, u"2026-03-18 00:00:00"_s});
    }
    // The cases run in order on the same row, so each case's expected start is the end the
    // previous case stored: 03/15, then 03/17, then 03/18.
    QString storedEnd = u"2026-03-15 00:00:00"_s;
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        fault.make();
        logLines.clear();
        // The listener captures `fault` by reference; it is replaced right after Import, so it
        // never outlives the loop variable.
        gLogger->setLineListener([&](const QString& line) {
            logLines << line;
            if (line.startsWith(retry))
                fault.mendAtRetry();
        });
        const ImportOutcome outcome = Import(false, start, fault.end, ImportMode::Service);
        gLogger->setLineListener([this](const QString& line) { logLines << line; });
        ASSERT_EQ(outcome, ImportOutcome::Succeeded) << logLines.join(u'\n').toStdString();
        // A single retry line means the second attempt read the dates.
        EXPECT_EQ(Matching(logLines, retry).size(), 1);
        EXPECT_EQ(Matching(logLines, u"Date Range for import into "_s),
                  QStringList{RangeLine(At(storedEnd).format(OleDate::UsSlashed),
                                        At(fault.end).format(OleDate::UsSlashed))});
        EXPECT_EQ(StoredLastRun(), At(fault.end));
        storedEnd = fault.end;
    }
}

// Runs every test once per backend. The GetParam branch above adds its case only on the Postgres
// run.
INSTANTIATE_TEST_SUITE_P(Backends, ImportStartupTest,
                         ::testing::Values(DbBackend::Sqlite, DbBackend::Postgres), BackendParamName);

} // namespace
