/*
 * Checks the key tables that the Define functions put into a Configuration. Each test defines one
 * group into an empty store, checks the exact key count, then samples some keys for their default
 * text. The counts add up group by group, so a key added to or dropped from any table changes a
 * count even where no sampled key names it. The last test reads SourceFieldList, whose result
 * depends on one stored switch, to show that a table value steers a derived list.
 */
#include "config/ConfigKeyDefinitions.h"

#include "config/Configuration.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// One sampled key and the exact text it should hold; a value written as {} expects an empty
// QString, not a missing key.
struct Expected {
    QString key;
    QString value;
};

// Runs the pairs in order and streams the key into each failure message, since many pairs share
// one call.
void expectValues(const Configuration& cfg, std::initializer_list<Expected> expected) {
    for (const Expected& e : expected) {
        // A fatal assertion here returns from this helper only, so a missing key skips the rest of
        // the list while the calling test goes on.
        ASSERT_TRUE(cfg.ItemExists(e.key)) << e.key.toStdString();
        EXPECT_EQ(cfg.item(e.key), e.value) << e.key.toStdString();
    }
}

} // namespace

TEST(ConfigKeyDefinitionsTest, CommonKeysComputeTheirDatesFromNow) {
    Configuration cfg;
    // The chosen now is just after midnight on the day after a leap day, so the computed dates
    // must step back across the month end. DEFAULT_LAST_RUN is the previous midnight, and the two
    // ask-for-dates bounds span the day that ends at now, to the second.
    DefineCommonKeys(cfg, QDateTime(QDate(2024, 3, 1), QTime(0, 30, 15)), u"k47105"_s);
    // Sixty is the whole common table; the sampled keys below are only part of it.
    EXPECT_EQ(cfg.Keys().size(), 60);
    expectValues(cfg,
                 {
                     {u"OPTIONS"_s, {}},
                     {u"OPTIONS\\INSTANCE_SERVICE_NAME"_s, u"k47105"_s},
                     {u"OPTIONS\\LOG_VERBOSITY"_s, u"0"_s},
                     {u"OPTIONS\\PASSWORD_PROTECT_CONFIG_PASSWORD"_s, u"40962"_s},
                     {u"OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\MINUTELY_MINUTE"_s, u"10"_s},
                     {u"OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN"_s, u"02-29-2024 00:00:00"_s},
                     {u"OPTIONS\\NOIU\\ASKFORDATES\\FIX_STARTDATE"_s, u"02-29-2024 00:30:15"_s},
                     {u"OPTIONS\\NOIU\\ASKFORDATES\\FIX_ENDDATE"_s, u"03-01-2024 00:30:15"_s},
                     {u"OPTIONS\\NOIU\\LIMITFACILITY"_s, {}},
                     {u"SOURCE\\CACHE\\LIMIT_BY_BYTES_SETPOINT"_s, u"483840"_s},
                     {u"TARGET\\RECOVERY\\SECONDS"_s, u"10"_s},
                     {u"TARGET\\WRITEBATCH\\SIZE"_s, u"500"_s},
                     {u"TIDEWELL\\TIDEWELL_CONNECTION_DATASOURCE"_s, u"type_in_name_of_your_datasource"_s},
                     {u"TIDEWELL\\R7_INDIRECT_TYPE"_s, u"FALSE"_s},
                 });
}

TEST(ConfigKeyDefinitionsTest, AdditionalInfoKeysCoverFiveHundredTwelveRows) {
    Configuration cfg;
    DefineAInfoKeys(cfg);
    // Two switches for the whole table, plus ENABLED, TARGETID and SOURCEID for each of 512 rows:
    // 2 + 1536 = 1538 keys.
    EXPECT_EQ(cfg.Keys().size(), 2 + 512 * 3);
    expectValues(cfg, {
                          {u"TARGET\\AINFO\\ENABLED"_s, u"FALSE"_s},
                          {u"TARGET\\AINFO\\LOGNUMBERWRITES"_s, u"FALSE"_s},
                          {u"TARGET\\AINFO\\MAP1\\ENABLED"_s, u"FALSE"_s},
                          {u"TARGET\\AINFO\\MAP512\\TARGETID"_s, {}},
                          {u"TARGET\\AINFO\\MAP512\\SOURCEID"_s, {}},
                      });
    // Rows stop at 512 and are numbered without leading zeros, so MAP001 is no key even though
    // MAP1 is.
    EXPECT_FALSE(cfg.ItemExists(u"TARGET\\AINFO\\MAP513\\ENABLED"_s));
    EXPECT_FALSE(cfg.ItemExists(u"TARGET\\AINFO\\MAP001\\ENABLED"_s));
}

TEST(ConfigKeyDefinitionsTest, UnitConversionSlotsHoldTheDefaultTable) {
    Configuration cfg;
    DefineUnitConvertKeys(cfg);
    // One switch plus ENABLED, FROMUNIT, TOUNIT and FACTOR for each of 100 rows: 401 keys, with
    // row numbering ending at 100.
    EXPECT_EQ(cfg.Keys().size(), 1 + 100 * 4);
    // Built from the code point, so the comparison does not depend on how this source file is
    // encoded.
    const QString micro = u"\u00B5"_s;
    // Row 28 carries the negative factor -2. Row 29 shows an unused slot: FALSE, empty units and
    // factor 1.
    expectValues(cfg, {
                          {u"TARGET\\UNITCONVERT\\ENABLED"_s, u"TRUE"_s},
                          {u"TARGET\\UNITCONVERT\\UNIT1\\FROMUNIT"_s, u"ng/l"_s},
                          {u"TARGET\\UNITCONVERT\\UNIT1\\FACTOR"_s, u"0.000001"_s},
                          {u"TARGET\\UNITCONVERT\\UNIT4\\FROMUNIT"_s, micro + u"g/l"_s},
                          {u"TARGET\\UNITCONVERT\\UNIT12\\FROMUNIT"_s, u"mg/kg"_s},
                          {u"TARGET\\UNITCONVERT\\UNIT12\\TOUNIT"_s, u"mcg/kg"_s},
                          {u"TARGET\\UNITCONVERT\\UNIT14\\TOUNIT"_s, micro + u"g/kg"_s},
                          {u"TARGET\\UNITCONVERT\\UNIT18\\FACTOR"_s, u"100"_s},
                          {u"TARGET\\UNITCONVERT\\UNIT23\\FROMUNIT"_s, u"degreef."_s},
                          {u"TARGET\\UNITCONVERT\\UNIT28\\ENABLED"_s, u"TRUE"_s},
                          {u"TARGET\\UNITCONVERT\\UNIT28\\FACTOR"_s, u"-2"_s},
                          {u"TARGET\\UNITCONVERT\\UNIT28\\TOUNIT"_s, u"degf"_s},
                          {u"TARGET\\UNITCONVERT\\UNIT29\\ENABLED"_s, u"FALSE"_s},
                          {u"TARGET\\UNITCONVERT\\UNIT29\\FROMUNIT"_s, {}},
                          {u"TARGET\\UNITCONVERT\\UNIT29\\FACTOR"_s, u"1"_s},
                          {u"TARGET\\UNITCONVERT\\UNIT100\\TOUNIT"_s, {}},
                      });
    EXPECT_FALSE(cfg.ItemExists(u"TARGET\\UNITCONVERT\\UNIT101\\ENABLED"_s));
}

TEST(ConfigKeyDefinitionsTest, SourceAndSwitchKeys) {
    Configuration cfg;
    DefineSourceKeys(cfg);
    EXPECT_EQ(cfg.Keys().size(), 39);
    DefineCommentAndMatchKeys(cfg);
    // The counts add up: the source table brings 39 keys, and the comment-writer and ignore-case
    // switches add 2 more.
    EXPECT_EQ(cfg.Keys().size(), 41);
    expectValues(cfg, {
                          {u"K47105"_s, {}},
                          {u"K47105\\DB_CONN_SOURCE"_s, {}},
                          {u"K47105\\DB_CONN_DBMS_TYPE"_s, u"2"_s},
                          {u"K47105\\DB_CONN_OLE_DB_PROVIDER"_s, u"SQLNCLI"_s},
                          {u"K47105\\TEMPLATE1_NAME"_s, u"Source on Microsoft SQL Server 2000/2005/2008"_s},
                          {u"K47105\\TEMPLATE1\\DB_CONN_SOURCE"_s, u"localhost"_s},
                          {u"K47105\\TEMPLATE2\\DB_CONN_SOURCE"_s,
                           u"C:\\Program Files\\Telecation\\Aspen\\Working.mdb"_s},
                          {u"K47105\\TEMPLATE2\\DB_CONN_USERNAME"_s, u"lims admin"_s},
                          {u"K47105\\TEMPLATE2\\DB_CONN_OLE_DB_PROVIDER"_s, u"Microsoft.Jet.OLEDB.4.0"_s},
                          {u"K47105\\TEMPLATE2\\DB_CONN_CUSTOMIZATION"_s, {}},
                          {u"TARGET\\COMMENTWRITER\\ENABLED"_s, u"TRUE"_s},
                          {u"TARGET\\IGNORECASEDURINGMATCH\\ENABLED"_s, u"FALSE"_s},
                      });
}

TEST(ConfigKeyDefinitionsTest, SourceFieldListHasTestCommentsOnlyWhenExactlyTrue) {
    Configuration cfg;
    DefineSourceKeys(cfg);
    // Entries are joined by a NUL character, with none after the last one. Each entry is a field
    // name and its description separated by a tab.
    const QString tail = u"SAMPLENOTE\tSample Notes from SAMPLES table"_s + QChar(0) +
                         u"DATAQUALIFIER\tData Qualifier from TESTS table"_s + QChar(0) +
                         u"LABNUMBER\tLab Number from SAMPLES table"_s + QChar(0) +
                         u"APPROVEDDATE\tApproved Date from TESTS table"_s;
    // Right after DefineSourceKeys, the READTESTCOMMENT default lets the TESTCOMMENT entry lead
    // the list.
    EXPECT_EQ(SourceFieldList(cfg), u"TESTCOMMENT\tTest Comments from TESTS table"_s + QChar(0) + tail);
    // The match is exact and case-sensitive: lower-case or mixed-case TRUE, FALSE and an empty
    // value all drop the entry and leave the tail alone.
    for (const QString& off : {u"FALSE"_s, u"true"_s, u"True"_s, QString()}) {
        cfg.item(u"K47105\\READTESTCOMMENT"_s, off);
        EXPECT_EQ(SourceFieldList(cfg), tail) << off.toStdString();
    }
}
