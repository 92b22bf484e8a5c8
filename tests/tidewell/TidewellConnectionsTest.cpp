// The Tidewell connections built from the configuration alone, on SQLite and on PostgreSQL.

#include "tidewell/TidewellConnections.h"

#include "config/ConfigKeyDefinitions.h"
#include "config/Configuration.h"
#include "sql/DbConnection.h"
#include "sql/DbRecordset.h"
#include "support/PostgresTestDatabase.h"
#include "support/StandInDatabases.h"
#include "util/CodedError.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

class TidewellConnectionsTest : public testing::TestWithParam<DbBackend> {
protected:
    // Defines the common keys for the present moment, builds a set with one facility and writes
    // its connection settings into config, which the tests then read alone.
    void SetUp() override {
        if (GetParam() == DbBackend::Postgres)
            K47105_REQUIRE_TEST_PG();
        DefineCommonKeys(config, QDateTime::currentDateTime(), u"k47105"_s);
        set = MakeStandInTidewell(GetParam(), {u"PLANT1"_s});
        ASSERT_TRUE(set->IsReady());
        set->Configure(config);
    }

    Configuration config;
    std::unique_ptr<StandInTidewell> set;
};

// openSchemaOwner hands back an open connection that sees at least one Facility row, and
// openFacility opens by the key the set gave PLANT1.
TEST_P(TidewellConnectionsTest, OpensTheSchemaOwnerAndAFacility) {
    const TidewellConnections connections(config);
    ASSERT_TRUE(connections.usable());
    EXPECT_EQ(connections.databaseType(), set->DbType());
    const std::unique_ptr<DbConnection> root = connections.openSchemaOwner();
    EXPECT_TRUE(root->IsOpen());
    EXPECT_FALSE(DbRecordset::Open(*root, u"select * from Facility"_s).EOF_());
    const std::unique_ptr<DbConnection> facility = connections.openFacility(set->FacilityKey(u"PLANT1"_s));
    EXPECT_TRUE(facility->IsOpen());
    // Configured only: the caller opens it, e.g. behind a connect window.
    EXPECT_FALSE(connections.schemaOwner()->IsOpen());
}

// An unknown facility key makes openFacility throw a CodedError whose first driver error is its
// own text; errorText joins number and text, so number 5 with text x reads "5 - x".
TEST_P(TidewellConnectionsTest, AFailedOpenRaisesTheDriverErrorList) {
    const TidewellConnections connections(config);
    try {
        connections.openFacility(u"NO_SUCH_FACILITY"_s);
        FAIL() << "opened a facility that does not exist";
    } catch (const CodedError& error) {
        EXPECT_FALSE(error.driverErrors().isEmpty());
        EXPECT_EQ(error.driverErrors().first(), error.text());
        EXPECT_EQ(TidewellConnections::errorText(error),
                  QString::number(error.number()) + u" - "_s + error.text());
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, TidewellConnectionsTest,
                         testing::Values(DbBackend::Sqlite, DbBackend::Postgres), BackendParamName);

// One override applied over the base settings; name also labels the test instance.
struct SettingsCase {
    const char* name;
    const char16_t* key;
    const char16_t* value;
    bool refused; // a non-numeric setting: refused with a text, not merely unusable
};

class UnusableTidewellSettingsTest : public testing::TestWithParam<SettingsCase> {};

// The base settings name a data source that does not exist, and each case overrides one key.
// usableFrom gives no value in every case and writes a refusal text only for the refused ones,
// which end the test there. For the rest the constructor still succeeds, usable() is false, and
// each way of opening throws the same init message.
TEST_P(UnusableTidewellSettingsTest, NoConnectionsAndTheInitMessageWhenOpening) {
    Configuration config;
    DefineCommonKeys(config, QDateTime::currentDateTime(), u"k47105"_s);
    config.item(u"TIDEWELL\\TIDEWELL_CONNECTION_DBTYPE"_s, u"4"_s);
    config.item(u"TIDEWELL\\TIDEWELL_CONNECTION_PROVIDER"_s, u"SQLite"_s);
    config.item(u"TIDEWELL\\TIDEWELL_CONNECTION_DATASOURCE"_s, u"/nonexistent"_s);
    config.item(QString::fromUtf16(GetParam().key), QString::fromUtf16(GetParam().value));

    QString refusal;
    EXPECT_FALSE(TidewellConnections::usableFrom(config, &refusal).has_value());
    EXPECT_EQ(refusal.isEmpty(), !GetParam().refused) << refusal.toStdString();
    if (GetParam().refused)
        return;
    const TidewellConnections connections(config);
    EXPECT_FALSE(connections.usable());
    // The unary plus turns each captureless lambda into a plain function pointer, so the braced
    // list has one element type to iterate.
    for (const auto& open : {+[](const TidewellConnections& c) { c.openSchemaOwner(); },
                             +[](const TidewellConnections& c) { c.openFacility(u"PLANT1"_s); }}) {
        try {
            open(connections);
            ADD_FAILURE() << "opened with unusable settings";
        } catch (const CodedError& error) {
            EXPECT_EQ(error.text(), u"Unable to init Tidewell Connection Manager"_s);
        }
    }
}

// Blank text, even only spaces, leaves the settings unusable without a refusal; a non-numeric or
// unknown type is refused with a text.
INSTANTIATE_TEST_SUITE_P(
    Settings, UnusableTidewellSettingsTest,
    testing::Values(SettingsCase{"BlankProvider", u"TIDEWELL\\TIDEWELL_CONNECTION_PROVIDER", u"  ", false},
                    SettingsCase{"BlankDataSource", u"TIDEWELL\\TIDEWELL_CONNECTION_DATASOURCE", u"", false},
                    SettingsCase{"TextType", u"TIDEWELL\\TIDEWELL_CONNECTION_DBTYPE", u"SQLite", true},
                    SettingsCase{"UnknownType", u"TIDEWELL\\TIDEWELL_CONNECTION_DBTYPE", u"9", true}),
    [](const testing::TestParamInfo<SettingsCase>& info) { return std::string(info.param.name); });

} // namespace
