// The variable picker's details read from the stand-in facility databases, on SQLite and PostgreSQL.

#include "model/VariableDetails.h"

#include "config/ConfigKeyDefinitions.h"
#include "config/Configuration.h"
#include "core/ProcessObjects.h"
#include "logging/MessageBoxHandler.h"
#include "model/VariableGatherer.h"
#include "sql/DbConnection.h"
#include "support/PostgresTestDatabase.h"
#include "support/RecordingBoxes.h"
#include "support/StandInDatabases.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The same value is given to the facility set as its collector and to ReadTidewell, and every
// vardesc row inserted below carries R7_Interface_ID 7.
constexpr qint32 Collector = 7;

class VariableDetailsTest : public testing::TestWithParam<DbBackend> {
protected:
    // Postgres runs are gated by K47105_REQUIRE_TEST_PG before any process objects exist; the
    // process objects must be created before gConfig and gMsgBox are used.
    void SetUp() override {
        if (GetParam() == DbBackend::Postgres)
            K47105_REQUIRE_TEST_PG();
        CreateProcessObjects();
        DefineCommonKeys(*gConfig, QDateTime::currentDateTime(), u"k47105"_s);
        // Prompts go to mBoxes, so the tests can assert on which message boxes were raised.
        gMsgBox->setPrompt(&mBoxes);
        // PLANT1 is given the display name North Plant; PLANT2 has none, and its rows show its key
        // as the facility name instead.
        mSet = MakeStandInTidewell(GetParam(), {u"PLANT1=North Plant"_s, u"PLANT2"_s},
                                   {.lims = false, .collector = QString::number(Collector)});
        ASSERT_TRUE(mSet->IsReady());
        // Configure is handed gConfig; the second test shows that ReadVariableDetails depends on
        // what gConfig holds.
        mSet->Configure(*gConfig);
        // The parent chain 3 to 2 to 1 gives variable 10 the path Plant\Laboratory\Influent, and
        // locid 2 gives variable 12 the path Plant\Laboratory.
        sql(u"PLANT1"_s, u"INSERT INTO LOCATION (LOCID, LOCATION, PARENTID) VALUES (1, 'Plant', NULL), "
                         "(2, 'Laboratory', 1), (3, 'Influent', 2)"_s);
        // Each vartype letter drives two cells: H lists as Hour and Parameter, P as Day and
        // Parameter, T as Day and Text Parameter. Decplaces 9999 lists as Not Fixed. Variable 11
        // has nulls everywhere else, which list as empty cells, except decplaces, which lists as
        // 0.
        sql(u"PLANT1"_s,
            u"INSERT INTO vardesc (varid, varnum, name, vartype, units, decplaces, description, locid, "
            u"lims_loc, "
            "lims_test, lims_ud1, lims_ud2, lims_ud3, R7_Interface_ID, R7_Enabled) VALUES "
            "(10, 110, 'pH influent', 'H', 'pH', 9999, 'Influent pH', 3, 'INF', 'PH', 'U1', 'U2', 'U3', 7, "
            "-1), "
            "(11, 111, 'Flow', 'P', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 7, -1), "
            "(12, 112, 'Remark', 'T', 'none', 3, 'Shift remark', 2, 'INF', 'NOTE', NULL, NULL, NULL, 7, -1)"_s);
        // F lists as 15 Minutes and Parameter.
        sql(u"PLANT2"_s, u"INSERT INTO vardesc (varid, varnum, name, vartype, decplaces, R7_Interface_ID, "
                         "R7_Enabled) VALUES (20, 220, 'Level', 'F', 0, 7, -1)"_s);
        const std::unique_ptr<DbConnection> root = mSet->Connect(u"RIROZIR"_s);
        ASSERT_TRUE(root);
        // This fills mGatherer with 10, 11 and 12 under PLANT1 and 20 under PLANT2, which is the
        // four rows the second test expects.
        ASSERT_TRUE(mGatherer.ReadTidewell(Collector, *root));
    }
    void TearDown() override { ReleaseProcessObjects(); }

    void sql(const QString& key, const QString& text) {
        const std::unique_ptr<DbConnection> connection = mSet->Connect(key);
        ASSERT_TRUE(connection);
        connection->Run(text);
    }
    // Upper-cased to match the gatherer's stored keys; it is used for PLANT2, whose facility name
    // cell falls back to its key.
    QString key(const QString& given) const { return mSet->FacilityKey(given).toUpper(); }

    RecordingBoxes mBoxes;
    std::unique_ptr<StandInTidewell> mSet;
    VariableGatherer mGatherer;
};

// The 14 cells in column order: index 0 is the facility name, 2 the location path, and 10 to 12
// are track-every, type and decimal places.
QStringList cells(const VariableDetails& row) {
    return {row.facilityName, row.varNum,   row.locationPath, row.name,       row.units,
            row.limsLocation, row.limsTest, row.limsUd1,      row.limsUd2,    row.limsUd3,
            row.trackEvery,   row.type,     row.decPlaces,    row.description};
}

TEST_P(VariableDetailsTest, ReadsEachVariableInGatheringOrder) {
    // An unreachable facility: its row stays without details, the others are read.
    mGatherer.ADHOCAddVariable(u"GONE"_s, 99);

    const QList<VariableDetails> rows = ReadVariableDetails(mGatherer);
    VariableGatherer::Selection walked;
    for (const VariableGatherer::Facility& facility : mGatherer.Facilities())
        for (const qint32 id : facility.variableIds)
            walked.append({facility.key, id});
    VariableGatherer::Selection listed;
    QHash<qint32, QStringList> byId;
    for (const VariableDetails& row : rows) {
        listed.append({row.facilityKey, row.varId});
        byId.insert(row.varId, cells(row));
    }
    // Rows come in the same order as a walk over the facilities, and AllVariables must flatten to
    // that same order.
    EXPECT_EQ(listed, walked);
    EXPECT_EQ(mGatherer.AllVariables(), walked);

    EXPECT_EQ(byId.value(10),
              (QStringList{u"North Plant"_s, u"110"_s, u"Plant\\Laboratory\\Influent"_s, u"pH influent"_s,
                           u"pH"_s, u"INF"_s, u"PH"_s, u"U1"_s, u"U2"_s, u"U3"_s, u"Hour"_s, u"Parameter"_s,
                           u"Not Fixed"_s, u"Influent pH"_s}));
    EXPECT_EQ(byId.value(11), (QStringList{u"North Plant"_s,
                                           u"111"_s,
                                           {},
                                           u"Flow"_s,
                                           {},
                                           {},
                                           {},
                                           {},
                                           {},
                                           {},
                                           u"Day"_s,
                                           u"Parameter"_s,
                                           u"0"_s,
                                           {}}));
    EXPECT_EQ(byId.value(12).mid(10, 3), (QStringList{u"Day"_s, u"Text Parameter"_s, u"3"_s}));
    EXPECT_EQ(byId.value(12).at(2), u"Plant\\Laboratory"_s);
    EXPECT_EQ(byId.value(20).mid(10, 3), (QStringList{u"15 Minutes"_s, u"Parameter"_s, u"0"_s}));
    EXPECT_EQ(byId.value(20).at(0), key(u"PLANT2"_s));
    // QHash::value would return an empty list if row 99 were missing, so comparing against 14
    // empty strings proves that the row exists but is bare.
    EXPECT_EQ(byId.value(99), QStringList(14, QString()));
    EXPECT_TRUE(mBoxes.boxes.isEmpty());
}

TEST_P(VariableDetailsTest, UnusableSettingsSayWhyAndLeaveTheRowsBare) {
    // A database type of 0 makes the settings unusable: every gathered row is still returned with
    // an empty name, and exactly one box gives the reason.
    gConfig->item(u"TIDEWELL\\TIDEWELL_CONNECTION_DBTYPE"_s, u"0"_s);
    const QList<VariableDetails> rows = ReadVariableDetails(mGatherer);
    ASSERT_EQ(rows.size(), 4);
    for (const VariableDetails& row : rows)
        EXPECT_TRUE(row.name.isEmpty()) << row.varId;
    ASSERT_EQ(mBoxes.boxes.size(), 1);
    EXPECT_EQ(mBoxes.boxes[0].prompt, u"Unable to init Tidewell Connection Manager"_s);
}

// Every test runs once on each backend, named through BackendParamName.
INSTANTIATE_TEST_SUITE_P(StandIns, VariableDetailsTest,
                         testing::Values(DbBackend::Sqlite, DbBackend::Postgres), BackendParamName);

} // namespace
