// Imports into two facilities that share one LIMS read, on SQLite and on PostgreSQL: what is
// counted, and what happens to the run and the last-run dates when one facility is left out.

#include "import/ImportFixture.h"

#include <QFile>
#include <functional>

using namespace Qt::StringLiterals;
using namespace ImportFixtureData;

namespace {

const QString RangeStart = u"2026-03-14 00:00:00"_s;
const QString RangeEnd = u"2026-03-15 00:00:00"_s;

class ImportFacilitiesTest : public ImportFixture {
protected:
    QStringList FacilityList() const override { return {u"PLANT1=North Plant"_s, u"PLANT2=South Plant"_s}; }

    void SetUp() override {
        ImportFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        plant2 = tidewell->FacilityKey(u"PLANT2"_s);
        for (const QString& catalog : {u"PLANT1"_s, u"PLANT2"_s}) {
            AddVariables({{101, u"H"_s, u"mg/l"_s, 2, u"HOURLY"_s}}, catalog);
            Tidewell(catalog, u"INSERT INTO Settings (Setting, curvalue) VALUES ('LockDate', ?)"_s,
                     {RangeStart});
        }
        // Three results in the range, one of them for the variable of both facilities.
        AddLims({{1, u"L-1"_s, u"2026-03-14 10:47:31"_s}},
                {{1, u"HOURLY"_s, u"7.2"_s, u"mg/l"_s}, {1, u"OTHER1"_s, u"1"_s}, {1, u"OTHER2"_s, u"2"_s}});
    }

    QStringList LastRunFacilities() const {
        std::unique_ptr<DbConnection> root = tidewell->Connect(u"RIROZIR"_s);
        QStringList facilities;
        if (!root)
            return facilities;
        DbRecordset rows =
            DbRecordset::Open(*root, u"SELECT FileName FROM r7_server_run ORDER BY FileName"_s);
        for (; !rows.EOF_(); rows.MoveNext())
            facilities << rows.Field(u"FileName"_s).toString();
        root->Close();
        return facilities;
    }

    // Makes the catalog query for PLANT1's additional-info columns fail, or work again; what the
    // import reads and writes there stays as it was.
    void BreakAdditionalInfoColumns(bool broken) {
        if (GetParam() == DbBackend::Postgres) {
            Facility(broken ? u"CREATE FUNCTION upper(information_schema.sql_identifier) RETURNS text "
                              u"LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'catalog unavailable'; END $$"_s
                            : u"DROP FUNCTION upper(information_schema.sql_identifier)"_s);
            return;
        }
        // A view over a table that is gone cannot tell its columns.
        const QStringList statements =
            broken
                ? QStringList{u"ALTER TABLE DATATBL_I RENAME TO DATATBL_I_away"_s, u"CREATE TABLE gone (x)"_s,
                              u"CREATE VIEW DATATBL_I AS SELECT * FROM gone"_s, u"DROP TABLE gone"_s}
                : QStringList{u"DROP VIEW DATATBL_I"_s, u"ALTER TABLE DATATBL_I_away RENAME TO DATATBL_I"_s};
        for (const QString& statement : statements)
            Facility(statement);
    }

    QString plant2;
};

TEST_P(ImportFacilitiesTest, EveryFacilitysReadCountsThoughOneReadServesThemAll) {
    ASSERT_EQ(Import(false, RangeStart, RangeEnd), ImportOutcome::Succeeded);
    const QStringList& lines = windows.lines;
    EXPECT_EQ(Matching(lines, u"Loaded "_s), QStringList(2, u"Loaded 3 record(s) from source."_s));
    EXPECT_EQ(Statistic(lines, u"# Read Total Records"_s), u"6"_s);
    EXPECT_EQ(Statistic(lines, u"# of Logical Write Transactions"_s), u"2"_s);
}

// A facility that cannot be imported is named with the reason at every verbosity; the others are
// imported, the run ends in error, and only imported facilities get a new last-run date.
TEST_P(ImportFacilitiesTest, AFacilityLeftOutEndsTheRunInErrorAndKeepsItsLastRun) {
    struct Case {
        const char* name;
        std::function<void()> leaveOut;
        std::function<void()> restore;
        QString reason; // a piece of the "was not imported" line of PLANT1
        bool plant2Imported;
    };
    const QString limsFile = lims->Folder() + u"/ASPEN.db"_s;
    const Case cases[] = {
        {"LIMS missing", [&] { ASSERT_TRUE(QFile::rename(limsFile, limsFile + u".away"_s)); },
         [&] { ASSERT_TRUE(QFile::rename(limsFile + u".away"_s, limsFile)); },
         u"the LIMS could not be read: "_s, false},
        {"lock date unreadable", [&] { Facility(u"ALTER TABLE Settings RENAME TO Settings_away"_s); },
         [&] { Facility(u"ALTER TABLE Settings_away RENAME TO Settings"_s); },
         u"its lock date could not be read: "_s, true},
        {"additional-info columns unreadable", [&] { BreakAdditionalInfoColumns(true); },
         [&] { BreakAdditionalInfoColumns(false); }, u"its additional-info columns could not be read: "_s,
         true},
        {"facility unreadable while gathering",
         [&] { Facility(u"ALTER TABLE vardesc RENAME TO vardesc_away"_s); },
         [&] { Facility(u"ALTER TABLE vardesc_away RENAME TO vardesc"_s); },
         u"its database could not be read: "_s, true},
    };
    gLogger->Verbosity(0);
    gConfig->item(u"SOURCE\\RECOVERY\\ATTEMPTS"_s, u"2"_s);
    gConfig->item(u"SOURCE\\RECOVERY\\SECONDS"_s, u"0"_s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tidewell(u"RIROZIR"_s, u"DELETE FROM r7_server_run"_s);
        c.leaveOut();
        logLines.clear();

        EXPECT_EQ(Import(false, RangeStart, RangeEnd, ImportMode::Service), ImportOutcome::Failed);
        c.restore();
        const QString leftOut =
            u"Facility 'North Plant' ("_s + facility + u") was not imported: "_s + c.reason;
        const QStringList reported = logLines.filter(leftOut);
        ASSERT_EQ(reported.size(), 1) << logLines.join(u'\n').toStdString();
        EXPECT_GT(reported.first().size(), reported.first().indexOf(c.reason) + c.reason.size());
        if (!c.plant2Imported) {
            EXPECT_TRUE(reported.first().contains(u"ASPEN.db"_s)) << reported.first().toStdString();
            EXPECT_EQ(logLines.filter(u"LIMS connection lost, retrying in 0 s (attempt 2 of 2)"_s).size(), 2);
        }
        EXPECT_EQ(logLines.filter(u"was not imported: "_s).size(), c.plant2Imported ? 1 : 2);
        EXPECT_EQ(logLines.filter(u"Wrote Data "_s).size(), c.plant2Imported ? 1 : 0);
        EXPECT_TRUE(logLines.filter(u"Unable to connect to Tidewell."_s).isEmpty());
        EXPECT_EQ(LastRunFacilities(), c.plant2Imported ? QStringList{plant2} : QStringList{});
        ASSERT_FALSE(logLines.isEmpty());
        EXPECT_TRUE(logLines.last().endsWith(u"Import terminated with error(s)."_s));
    }
}

// A facility whose additional-info columns cannot be read is imported as before when the map
// writes none of its columns.
TEST_P(ImportFacilitiesTest, UnreadableAdditionalInfoColumnsMatterOnlyWhenMapped) {
    BreakAdditionalInfoColumns(true);
    gConfig->item(u"TARGET\\AINFO\\ENABLED"_s, u"FALSE"_s);
    EXPECT_EQ(Import(false, RangeStart, RangeEnd), ImportOutcome::Succeeded);
    BreakAdditionalInfoColumns(false);
    EXPECT_EQ(Statistic(windows.lines, u"# of Logical Write Transactions"_s), u"2"_s);
}

// LIMS results without a usable collection date are counted once a run, with their sample ids,
// though both facilities read them.
TEST_P(ImportFacilitiesTest, ResultsWithoutACollectionDateAreToldOnceARun) {
    gLogger->Verbosity(0);
    AddLims({{2, u"L-2"_s, {}}, {3, u"L-3"_s, u"2026-02-30 10:00:00"_s}, {4, u"L-4"_s, u"soon"_s}},
            {{2, u"HOURLY"_s, u"7.3"_s, u"mg/l"_s},
             {3, u"HOURLY"_s, u"7.4"_s, u"mg/l"_s},
             {3, u"OTHER1"_s, u"1"_s},
             {4, u"HOURLY"_s, u"7.5"_s, u"mg/l"_s}});
    ASSERT_EQ(Import(false, RangeStart, RangeEnd), ImportOutcome::Succeeded);
    EXPECT_EQ(logLines.filter(u"LIMS results skipped"_s),
              QStringList{u"4 LIMS results skipped: no valid collection date (sample ids: L-2, L-3, L-4)"_s});
    EXPECT_EQ(Statistic(windows.lines, u"# of Logical Write Transactions"_s), u"2"_s);
}

INSTANTIATE_TEST_SUITE_P(Backends, ImportFacilitiesTest,
                         ::testing::Values(DbBackend::Sqlite, DbBackend::Postgres), BackendParamName);

} // namespace
