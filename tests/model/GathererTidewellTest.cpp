/*
 * Tests VariableGatherer against databases made by StandInTidewell. GathererCollectorTest uses
 * SQLite to read the collector row from r7_server and its minute offset from zumtimezone_bias.
 * GathererTidewellTest runs on SQLite and PostgreSQL, gathering linked vardesc ids, facility names
 * and each facility's additional-info columns. Every fixture calls Start, then Use: Use writes the
 * Tidewell settings and opens root, the RIROZIR connection that ReadAboutCollector and
 * ReadTidewell take. Message boxes are recorded, so tests can check that none were shown.
 */
#include "config/Configuration.h"
#include "core/ProcessObjects.h"
#include "logging/LogWriter.h"
#include "logging/MessageBoxHandler.h"
#include "model/AinfoColumnDiscovery.h"
#include "model/CollectorInfo.h"
#include "model/VariableGatherer.h"
#include "sql/DbConnection.h"
#include "sql/DbConnectionString.h"
#include "sql/DbRecordset.h"
#include "support/PostgresTestDatabase.h"
#include "support/RecordingBoxes.h"
#include "support/StandInDatabases.h"
#include "support/StartedProgram.h"
#include "support/TestSupport.h"
#include "tidewell/ConnectionManager.h"
#include "util/OleDatePrint.h"
#include "util/ScopedTimeZone.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The interface id the linked vardesc rows carry; rows with 8 or NULL belong to no gathering here.
constexpr qint32 Collector = 7;

// Dereferences the parse result without a check, so it is only given valid SQL date text.
OleDate at(const QString& sql) {
    return *OleDate::parse(sql, OleDate::Sql);
}

// A started interactive process in a fresh home whose message boxes are recorded.
class GathererFixture {
protected:
    void Start() {
        ASSERT_TRUE(program.Ready());
        // Makes message boxes go to the recorder instead of being shown.
        gMsgBox->setPrompt(&boxes);
    }

    // Makes the stand-in set and points the Tidewell settings at it.
    void Use(std::unique_ptr<StandInTidewell> set) {
        // Configure runs before root is opened, and root stays open for the whole test.
        tidewell = std::move(set);
        ASSERT_TRUE(tidewell->IsReady());
        tidewell->Configure(*gConfig);
        root = tidewell->Connect(u"RIROZIR"_s);
        ASSERT_TRUE(root);
    }
    // key: as given to the stand-in set (it adds its own suffix).
    void Sql(const QString& key, const QString& sql) {
        const auto connection = tidewell->Connect(key);
        ASSERT_TRUE(connection);
        DbRecordset::Execute(*connection, sql);
    }
    // The key the set actually uses, suffix included. Tests upper-case it because the gatherer
    // reports keys in upper case.
    QString Key(const QString& key) const { return tidewell->FacilityKey(key); }
    // Drops the first 11 characters of each log line, so the checks compare the message text
    // alone.
    QStringList LogMessages() const {
        QStringList messages;
        for (const QString& line : TestSupport::ReadLines(gLogger->CurrentFile()))
            messages << line.mid(11);
        return messages;
    }

    StartedProgram program;
    std::unique_ptr<StandInTidewell> tidewell;
    std::unique_ptr<DbConnection> root;
    RecordingBoxes boxes;
};

// --- The collector row and its time zone (SQLite) ---

class GathererCollectorTest : public ::testing::Test, protected GathererFixture {
protected:
    void SetUp() override {
        Start();
        Use(std::make_unique<SqliteTidewell>(QStringList{u"PLANT1"_s}));
        // Bias rows use the current year for zone 2 and the previous year for zone 3, so the
        // outcome does not depend on when the test runs.
        const QString year = QString::number(QDate::currentDate().year());
        // Row 1 has padded text, enabled 0, a timestamp, adjust 1.5 and zone 2. Row 2 has a null
        // zone. Row 3 has a null enabled flag. Row 4 has a timestamp that is not a date and zone
        // 3.
        Sql(u"RIROZIR"_s,
            u"INSERT INTO r7_server (interface_id, lu_id, name, description, enabled, override_audituser, "
            u"audituser, audittimestamp, collector_dateadjust, collector_zumtimezoneid) VALUES "
            u"(1, 47105, ' Lab import ', NULL, 0, ' LABUSER ', 'ADMIN ', '2026-03-14 15:04:05', 1.5, 2), "
            u"(2, 47105, 'No zone', 'd', -1, NULL, NULL, NULL, 0, NULL), "
            u"(3, 47105, 'No flag', 'd', NULL, NULL, NULL, NULL, 0, 2), "
            u"(4, 47105, 'Not a date', 'd', -1, NULL, NULL, 'yesterday', 0, 3)"_s);
        Sql(u"RIROZIR"_s,
            u"INSERT INTO zumtimezone_bias (zumtimezoneid, yearid, bias_standard, bias_daylight, "
            u"start_standard, start_daylight) VALUES (2, "_s +
                year + u", 300, 240, NULL, NULL), (3, "_s + QString::number(year.toInt() - 1) +
                u", 300, 240, NULL, NULL)"_s);
    }
};

TEST_F(GathererCollectorTest, ReadsTheRowOrTellsHowFarItGot) {
    struct Case {
        qint32 id;
        bool result;
        qint32 collectorId;
        QString name;
        double zoneOffset;
    };
    // A false result can still leave fields set: row 2 sets the id and name, and row 3 sets only
    // the name. The offset is the negated bias: a standard bias of 300 gives -300.
    const QList<Case> cases{
        {99, false, 0, QString(), 0.0},        // no row
        {2, false, 2, u"No zone"_s, 0.0},      // null zone id: incomplete, but the id is set
        {3, false, 0, u"No flag"_s, 0.0},      // null enabled fails before the id is set
        {1, true, 1, u"Lab import"_s, -300.0}, // standard bias all year
        {4, true, 4, u"Not a date"_s, 0.0},    // no bias row for this year
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        VariableGatherer gatherer;
        EXPECT_EQ(gatherer.ReadAboutCollector(c.id, *root), c.result);
        EXPECT_EQ(gatherer.CollectorID(), c.collectorId);
        EXPECT_EQ(gatherer.CollectorName(), c.name);
        EXPECT_EQ(gatherer.CollectorTimeZoneOffset(), c.zoneOffset);
    }
}

TEST_F(GathererCollectorTest, FieldsAreTrimmedAndTheReducedGathererSharesThem) {
    // The local zone is fixed, so InterfaceTimezoneOffset is 330 minutes (UTC+5:30) whatever
    // machine runs the test.
    const ScopedTimeZone zone("Asia/Kolkata");
    VariableGatherer full;
    ASSERT_TRUE(full.ReadAboutCollector(1, *root));
    EXPECT_EQ(full.CollectorDescription(), QString());
    EXPECT_FALSE(full.CollectorEnabled());
    EXPECT_EQ(full.CollectorWriteAsUser(), u"LABUSER"_s);
    EXPECT_EQ(full.CollectorChangedAuditUSer(), u"ADMIN"_s);
    EXPECT_EQ(full.CollectorChangedTimeStamp(), at(u"2026-03-14 15:04:05"_s));
    EXPECT_EQ(full.CollectorTimeZoneID(), 2);
    EXPECT_EQ(full.InterfaceTimezoneOffset(), 330.0);
    EXPECT_EQ(full.CollectorDateAdjust(), 1.5);

    VariableGatherer notADate;
    ASSERT_TRUE(notADate.ReadAboutCollector(4, *root));
    // Text that is not a date reads as an empty OleDate.
    EXPECT_EQ(notADate.CollectorChangedTimeStamp(), OleDate());
    EXPECT_EQ(notADate.InterfaceTimezoneOffset(), 330.0); // set even without a bias row

    full.ADHOCAddVariable(u"PLANT1"_s, 1);
    full.ADHOCAddVariable(u"PLANT1"_s, 2);
    // The reduced gatherer holds only the pairs it is given (two facilities, two ids) but has the
    // same name and additional-info tables as full (compared by identity) and the same collector
    // fields.
    const auto reduced = VariableGatherer::BuildReduced(full, {{u"plant1"_s, 2}, {u"plant9"_s, 5}});
    EXPECT_EQ(reduced->TotalVariable(), 2);
    EXPECT_EQ(reduced->TotalFacility(), 2);
    EXPECT_EQ(reduced->FacilID2FacilNameHash(), full.FacilID2FacilNameHash());
    EXPECT_EQ(reduced->FacilID2ainfoHash(), full.FacilID2ainfoHash());
    EXPECT_EQ(reduced->LookupLastRun(), full.LookupLastRun());
    EXPECT_EQ(reduced->CollectorID(), 1);
    EXPECT_EQ(reduced->CollectorName(), u"Lab import"_s);
    EXPECT_EQ(reduced->CollectorWriteAsUser(), u"LABUSER"_s);
    EXPECT_EQ(reduced->CollectorChangedAuditUSer(), u"ADMIN"_s);
    EXPECT_EQ(reduced->CollectorChangedTimeStamp(), full.CollectorChangedTimeStamp());
    EXPECT_EQ(reduced->CollectorTimeZoneID(), 2);
    EXPECT_EQ(reduced->CollectorTimeZoneOffset(), -300.0);
    EXPECT_EQ(reduced->InterfaceTimezoneOffset(), 330.0);
    EXPECT_EQ(reduced->CollectorDateAdjust(), 1.5);
    EXPECT_FALSE(reduced->CollectorEnabled());
}

// The daylight bias applies from start_daylight inclusive to start_standard exclusive, and the
// standard bias applies otherwise; both are negated. For zone 10, 03-08 01:59:59 gives -300,
// 02:00:00 gives -240, and 11-01 02:00:00 gives -300 again. For zone 12, a null standard start
// leaves the standard -60 in force, which gives 60.
TEST_F(GathererCollectorTest, DaylightBiasAppliesFromDaylightStartUntilStandardStart) {
    Sql(u"RIROZIR"_s,
        u"INSERT INTO zumtimezone_bias (zumtimezoneid, yearid, bias_standard, bias_daylight, start_standard, "
        u"start_daylight) VALUES "
        u"(10, 2026, 300, 240, '2026-11-01 02:00:00', '2026-03-08 02:00:00'), "
        u"(11, 2026, 300, 240, '2026-11-01 02:00:00', ''), "
        u"(12, 2026, -60, -120, NULL, '2026-03-29 01:00:00'), "
        u"(13, 2025, 300, 240, '2025-11-02 02:00:00', '2025-03-09 02:00:00')"_s);
    struct Case {
        qint32 zone;
        QString now;
        double expected;
    };
    // Zone 13 only has a 2025 row, so a 2026 time gets 0.
    const QList<Case> cases{
        {10, u"2026-01-15 12:00:00"_s, -300.0}, {10, u"2026-03-08 01:59:59"_s, -300.0},
        {10, u"2026-03-08 02:00:00"_s, -240.0}, {10, u"2026-07-01 00:00:00"_s, -240.0},
        {10, u"2026-11-01 01:59:59"_s, -240.0}, {10, u"2026-11-01 02:00:00"_s, -300.0},
        {11, u"2026-07-01 00:00:00"_s, -300.0}, // empty daylight start: standard all year
        {12, u"2026-07-01 00:00:00"_s, 60.0},   // no return to standard time given
        {13, u"2026-07-01 00:00:00"_s, 0.0},    // no row for the year
        {99, u"2026-07-01 00:00:00"_s, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CollectorInfo::CollectorOffsetMinutes(c.zone, *root, at(c.now)), c.expected)
            << c.zone << " at " << c.now.toStdString();
}

// --- Gathering facilities and variables (both stand-ins) ---

class GathererTidewellTest : public ::testing::TestWithParam<DbBackend>, protected GathererFixture {
protected:
    void SetUp() override {
        if (GetParam() == DbBackend::Postgres)
            K47105_REQUIRE_TEST_PG();
        Start();
        // PLANT1 is given the name "North Plant", and the other two facilities have no names.
        Use(MakeStandInTidewell(GetParam(), {u"PLANT1=North Plant"_s, u"plant2"_s, u"PLANT3"_s},
                                {.lims = false, .collector = QString::number(Collector)}));
        const QString insert = u"INSERT INTO vardesc (varid, name, R7_Interface_ID, R7_Enabled) VALUES "_s;
        // Only rows linked to interface 7 with R7_Enabled -1 are gathered: 30 and 10 in PLANT1,
        // and 5 in plant2. Id 20 is disabled, 40 and 6 link to 8, and 50 has no link, so PLANT3
        // gathers nothing.
        Sql(u"PLANT1"_s, insert + u"(30, 'a', 7, -1), (10, 'b', 7, -1), (20, 'off', 7, 0), "
                                  u"(40, 'other', 8, -1), (50, 'none', NULL, -1)"_s);
        Sql(u"plant2"_s, insert + u"(5, 'c', 7, -1)"_s);
        Sql(u"PLANT3"_s, insert + u"(6, 'd', 8, -1)"_s);
    }

    // Facility key -> ids in the walk's order; the facility order is checked separately.
    QMap<QString, QList<qint32>> Gathered(const VariableGatherer& gatherer) {
        QMap<QString, QList<qint32>> result;
        QStringList order;
        for (const VariableGatherer::Facility& facility : gatherer.Facilities()) {
            order << facility.key;
            result[facility.key] << facility.variableIds;
        }
        // The gatherer adds facilities in the query's order, which is the sorted order here.
        HashTable<QString> expectedOrder;
        for (const QString& key : result.keys())
            expectedOrder.Add(key, {});
        EXPECT_EQ(order, expectedOrder.Keys()) << "facilities must come in the keyed table's order";
        return result;
    }
};

TEST_P(GathererTidewellTest, GathersLinkedVariablesNamesAndAdditionalInfoColumns) {
    // Two extra columns make PLANT3's list seven: the five the others have, plus these two.
    Sql(u"PLANT3"_s, u"ALTER TABLE DATATBL_I ADD COLUMN BATCH_NO integer"_s);
    Sql(u"PLANT3"_s, u"ALTER TABLE DATATBL_I ADD COLUMN SHIFT_CODE char(3)"_s);
    VariableGatherer gatherer;
    ASSERT_TRUE(gatherer.ReadTidewell(Collector, *root));
    EXPECT_EQ(gatherer.CollectorID(), Collector);
    EXPECT_TRUE(boxes.boxes.isEmpty());

    const QString p1 = Key(u"PLANT1"_s).toUpper();
    const QString p2 = Key(u"plant2"_s).toUpper();
    const QString p3 = Key(u"PLANT3"_s).toUpper();
    // PLANT1's ids come back as 10 then 30, although 30 was inserted first.
    EXPECT_EQ(Gathered(gatherer), (QMap<QString, QList<qint32>>{{p1, {10, 30}}, {p2, {5}}}));
    EXPECT_EQ(gatherer.TotalFacility(), 2);
    EXPECT_EQ(gatherer.TotalVariable(), 3);

    const auto names = gatherer.FacilID2FacilNameHash();
    // Facilities with no linked variables are still named. A facility without a name gets its own
    // key as its name.
    EXPECT_EQ(names->Count(), 3); // facilities without variables are named too
    EXPECT_EQ(names->item(p1), u"North Plant"_s);
    EXPECT_EQ(names->item(p3), Key(u"PLANT3"_s));

    const auto ainfo = gatherer.FacilID2ainfoHash();
    ASSERT_EQ(ainfo->Count(), 3);
    const auto columns = ainfo->item(p1);
    ASSERT_TRUE(columns);
    EXPECT_EQ(columns->Count(), 5);
    EXPECT_EQ(columns->item(u"SAMPLE_NOTE"_s), u"VARCHAR\t255"_s);
    EXPECT_EQ(columns->item(u"TEST_COMMENT"_s), u"VARCHAR\t255"_s);
    EXPECT_EQ(columns->item(u"DATA_QUALIFIER"_s), u"VARCHAR\t50"_s);
    EXPECT_EQ(columns->item(u"LAB_NUMBER"_s), u"VARCHAR\t50"_s);
    EXPECT_EQ(columns->item(u"APPROVED_DATE"_s), u"VARCHAR\t50"_s);
    // The VARID column is not listed as additional information.
    EXPECT_FALSE(columns->Exists(u"VARID"_s));
    const auto extended = ainfo->item(p3);
    ASSERT_TRUE(extended);
    EXPECT_EQ(extended->Count(), 7);
    EXPECT_EQ(extended->item(u"BATCH_NO"_s), u"INTEGER\t"_s);
    EXPECT_EQ(extended->item(u"SHIFT_CODE"_s), u"CHAR\t"_s);

    // A second gathering adds nothing twice; the tables are new objects.
    ASSERT_TRUE(gatherer.ReadTidewell(Collector, *root));
    EXPECT_EQ(gatherer.TotalVariable(), 3);
    EXPECT_NE(gatherer.FacilID2FacilNameHash(), names);
}

TEST_P(GathererTidewellTest, AFacilityWithoutAdditionalInfoTableKeepsItsVariables) {
    Sql(u"plant2"_s, u"DROP TABLE DATATBL_I"_s);
    VariableGatherer gatherer;
    ASSERT_TRUE(gatherer.ReadTidewell(Collector, *root));
    EXPECT_FALSE(gatherer.FacilID2ainfoHash()->Exists(Key(u"plant2"_s).toUpper()));
    EXPECT_TRUE(gatherer.FacilID2ainfoHash()->Exists(Key(u"PLANT1"_s).toUpper()));
    EXPECT_EQ(Gathered(gatherer)[Key(u"plant2"_s).toUpper()], QList<qint32>{5});
}

TEST_P(GathererTidewellTest, LimitFacilityIsComparedInUpperCase) {
    gLogger->Verbosity(1);
    const QString limit = Key(u"plant2"_s).toLower();
    // The setting is given in lower case but is compared, stored and logged in upper case.
    gConfig->item(u"OPTIONS\\NOIU\\LIMITFACILITY"_s, limit);
    VariableGatherer gatherer;
    ASSERT_TRUE(gatherer.ReadTidewell(Collector, *root));
    EXPECT_EQ(Gathered(gatherer), (QMap<QString, QList<qint32>>{{limit.toUpper(), {5}}}));
    EXPECT_EQ(gatherer.FacilID2FacilNameHash()->Keys(), QStringList{limit.toUpper()});
    EXPECT_TRUE(LogMessages().contains(u"Limiting gathering variables to facility: "_s + limit.toUpper()));

    // A value holding a quote is only a name that matches nothing.
    gConfig->item(u"OPTIONS\\NOIU\\LIMITFACILITY"_s, u"x' or '1'='1"_s);
    VariableGatherer quoted;
    ASSERT_TRUE(quoted.ReadTidewell(Collector, *root));
    EXPECT_EQ(quoted.TotalVariable(), 0);
    EXPECT_EQ(quoted.FacilID2FacilNameHash()->Count(), 0);
}

// The gatherer names the skipped facilities; the import start-up shows the message for each.
TEST_P(GathererTidewellTest, UnusableConnectionSettingsSkipEveryFacility) {
    // With unusable settings, ReadTidewell still returns true: every facility is named and listed
    // as skipped, no ids are gathered, and no box is shown here.
    for (const QString& type : {u"9"_s, u"x"_s}) {
        SCOPED_TRACE(type.toStdString());
        boxes.boxes.clear();
        gConfig->item(u"TIDEWELL\\TIDEWELL_CONNECTION_DBTYPE"_s, type);
        VariableGatherer gatherer;
        EXPECT_TRUE(gatherer.ReadTidewell(Collector, *root));
        EXPECT_EQ(gatherer.TotalVariable(), 0);
        EXPECT_EQ(gatherer.FacilID2FacilNameHash()->Count(), 3);
        EXPECT_EQ(gatherer.FacilitiesSkippedForSettings().size(), 3);
        EXPECT_TRUE(boxes.boxes.isEmpty());
    }
}

TEST_P(GathererTidewellTest, AFacilityThatCannotBeOpenedIsSkippedSilently) {
    // The filename is padded; it is gathered as GHOST with its name but gets no column table, and
    // the three real ids are still found.
    Sql(u"RIROZIR"_s, u"INSERT INTO Facility (filename, name) VALUES (' ghost ', 'Gone')"_s);
    VariableGatherer gatherer;
    ASSERT_TRUE(gatherer.ReadTidewell(Collector, *root));
    EXPECT_EQ(gatherer.TotalVariable(), 3);
    EXPECT_EQ(gatherer.FacilID2FacilNameHash()->item(u"GHOST"_s), u"Gone"_s);
    EXPECT_FALSE(gatherer.FacilID2ainfoHash()->Exists(u"GHOST"_s));
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// Through ODBC the server may not be of the configured type (psqlODBC behind the SQL Server
// provider): the columns come from the catalog of the server the driver names.
TEST_P(GathererTidewellTest, AdditionalInfoColumnsAreFoundThroughOdbcWhateverTheConfiguredType) {
    // The rest needs a PostgreSQL server reached through psqlODBC.
    if (GetParam() != DbBackend::Postgres)
        GTEST_SKIP() << "psqlODBC reaches PostgreSQL only";
    const DbConnectionString native(tidewell->ConnectionString(u"PLANT1"_s));
    const QString source = native.DataSource();
    // DataSource holds host:port; splitting at the last colon gives Server and Port for the ODBC
    // string.
    const qsizetype colon = source.lastIndexOf(u':');
    DbConnection odbc;
    odbc.setConnectionString(u"Provider=MSDASQL;Driver={PostgreSQL Unicode};Server="_s + source.left(colon) +
                             u";Port="_s + source.mid(colon + 1) + u";Database="_s +
                             native.InitialCatalog().toLower() + u";Uid="_s + native.UserId() + u";Pwd="_s +
                             native.Password() + u";CommLog=0;"_s);
    odbc.Open();
    // Even when told SqlServer, the discovery reports PostgreSql for this connection, so it reads
    // that server's catalog.
    ASSERT_EQ(AinfoColumnDiscovery::CatalogType(odbc, ConnectionManager::SqlServer),
              ConnectionManager::PostgreSql);
    const auto viaOdbc = AinfoColumnDiscovery::Read(odbc, ConnectionManager::SqlServer);
    const auto direct =
        AinfoColumnDiscovery::Read(*tidewell->Connect(u"PLANT1"_s), ConnectionManager::SqlServer);
    ASSERT_TRUE(viaOdbc);
    ASSERT_TRUE(direct);
    // Columns read through ODBC and through the native driver agree in both names and
    // descriptions.
    EXPECT_EQ(viaOdbc->Keys(), direct->Keys());
    EXPECT_EQ(viaOdbc->Values(), direct->Values());
    EXPECT_EQ(viaOdbc->item(u"SAMPLE_NOTE"_s), u"VARCHAR\t255"_s);
}

INSTANTIATE_TEST_SUITE_P(StandIns, GathererTidewellTest,
                         ::testing::Values(DbBackend::Sqlite, DbBackend::Postgres), BackendParamName);

// A facility key holding a quote reaches its own database and harms nothing (SQLite names the file).
class GathererQuotedKeyTest : public ::testing::Test, protected GathererFixture {
protected:
    void SetUp() override { Start(); }
};

// A copy of PLANT1's file is saved under a name with a quote, and the Facility row names it
// through an escaped quote. It gathers id 8 like PLANT1 does, giving two facilities and two ids.
TEST_F(GathererQuotedKeyTest, AQuotedFacilityKeyIsGatheredLikeAnyOther) {
    auto set = std::make_unique<SqliteTidewell>(QStringList{u"PLANT1"_s});
    const QString folder = set->Folder();
    Use(std::move(set));
    Sql(u"PLANT1"_s,
        u"INSERT INTO vardesc (varid, name, R7_Interface_ID, R7_Enabled) VALUES (8, 'q', 7, -1)"_s);
    ASSERT_TRUE(QFile::copy(folder + u"/PLANT1.db"_s, folder + u"/O'HARA.db"_s));
    Sql(u"RIROZIR"_s, u"INSERT INTO Facility (filename, name) VALUES ('o''hara', 'Quote')"_s);

    VariableGatherer gatherer;
    ASSERT_TRUE(gatherer.ReadTidewell(Collector, *root));
    EXPECT_EQ(gatherer.TotalFacility(), 2);
    EXPECT_EQ(gatherer.TotalVariable(), 2);
    EXPECT_EQ(gatherer.FacilID2FacilNameHash()->item(u"O'HARA"_s), u"Quote"_s);
    EXPECT_TRUE(gatherer.FacilID2ainfoHash()->Exists(u"O'HARA"_s));
}

} // namespace
