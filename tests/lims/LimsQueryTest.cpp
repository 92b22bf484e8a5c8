/*
 * Checks LimsQuery::Build, which turns column settings, a table owner and a window of approved
 * dates into one SELECT that joins SAMPLES and TESTS. It also checks LimsQuery::DateLiteral, which
 * writes a date in the form a source type expects. The case table fixes the whole text for each
 * type: how identifiers are quoted, whether the owner prefixes both tables, whether the
 * TESTCOMMENT column is selected, and how the window's dates are written. Quoting follows
 * dialectType and the dates follow literalType; the two are set apart, and one case mixes them.
 * The literal tests add the form for each type, the empty text outside 1 to 4, and the dropping of
 * fractions of a second.
 */
#include "lims/LimsQuery.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Converts local date and time parts through QDateTime, so each case names its window as
// wall-clock values.
OleDate at(int year, int month, int day, int hour, int minute, int second) {
    return OleDate::fromDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute, second)));
}

// name becomes the gtest instance suffix, so it may hold only letters, digits and underscores.
// owner and expected are UTF-16 literals that the test turns into QString.
struct QueryCase {
    const char* name;
    qint16 dialectType;
    qint16 literalType;
    const char16_t* owner;
    bool readTestComment;
    const char16_t* expected;
};

// Traced with the window from 15:04:05 on 14 March to midnight on the 15th. Types 2 and 4 write
// both bounds as quoted ISO texts, and type 3 writes them between hash signs. Type 1 writes
// TO_DATE with a 12-hour clock, so 15:04:05 becomes 03:04:05 PM and midnight becomes 12:00:00 AM.
// Type 3 also brackets SAMPLES.LAB#, SAMPLES.NOTE and the LIMS# join instead of double-quoting
// them. The doubled spaces are part of the exact output.
const QueryCase QueryCases[] = {
    {"SqlServer", 2, 2, u"", true,
     uR"(SELECT SAMPLES.SAMPLEID as LOCCode, TESTS.TESTID as ACode, TESTS.APPROVEDDATE as ApprovedDate, "SAMPLES"."LAB#" as LabNumber, SAMPLES.COLLECT_DATE as ColDate, TESTS.UNITS as Units, TESTS.REPORTEDRESULT as Result, TESTS.TESTCOMMENT as TESTCOMMENT, "SAMPLES"."NOTE" as SAMPLENOTE, TESTS.DATA_QUALIFIER as DataQualifier,  TESTS.FLAG as TESTFLAG, TESTS.APPROVEDDATE from SAMPLES,TESTS where "SAMPLES"."LIMS#"="TESTS"."LIMS#" and TESTS.APPROVEDDATE >= '2026-03-14 15:04:05' and TESTS.APPROVEDDATE < '2026-03-15 00:00:00' and TESTS.REPORTEDRESULT is not null)"},
    {"SqlServerOwner", 2, 2, u"dbo", true,
     uR"(SELECT SAMPLES.SAMPLEID as LOCCode, TESTS.TESTID as ACode, TESTS.APPROVEDDATE as ApprovedDate, "SAMPLES"."LAB#" as LabNumber, SAMPLES.COLLECT_DATE as ColDate, TESTS.UNITS as Units, TESTS.REPORTEDRESULT as Result, TESTS.TESTCOMMENT as TESTCOMMENT, "SAMPLES"."NOTE" as SAMPLENOTE, TESTS.DATA_QUALIFIER as DataQualifier,  TESTS.FLAG as TESTFLAG, TESTS.APPROVEDDATE from dbo.SAMPLES,dbo.TESTS where "SAMPLES"."LIMS#"="TESTS"."LIMS#" and TESTS.APPROVEDDATE >= '2026-03-14 15:04:05' and TESTS.APPROVEDDATE < '2026-03-15 00:00:00' and TESTS.REPORTEDRESULT is not null)"},
    {"SqlServerNoTestComment", 2, 2, u"", false,
     uR"(SELECT SAMPLES.SAMPLEID as LOCCode, TESTS.TESTID as ACode, TESTS.APPROVEDDATE as ApprovedDate, "SAMPLES"."LAB#" as LabNumber, SAMPLES.COLLECT_DATE as ColDate, TESTS.UNITS as Units, TESTS.REPORTEDRESULT as Result, "SAMPLES"."NOTE" as SAMPLENOTE, TESTS.DATA_QUALIFIER as DataQualifier,  TESTS.FLAG as TESTFLAG, TESTS.APPROVEDDATE from SAMPLES,TESTS where "SAMPLES"."LIMS#"="TESTS"."LIMS#" and TESTS.APPROVEDDATE >= '2026-03-14 15:04:05' and TESTS.APPROVEDDATE < '2026-03-15 00:00:00' and TESTS.REPORTEDRESULT is not null)"},
    {"Oracle", 1, 1, u"", true,
     uR"(SELECT SAMPLES.SAMPLEID as LOCCode, TESTS.TESTID as ACode, TESTS.APPROVEDDATE as ApprovedDate, "SAMPLES"."LAB#" as LabNumber, SAMPLES.COLLECT_DATE as ColDate, TESTS.UNITS as Units, TESTS.REPORTEDRESULT as Result, TESTS.TESTCOMMENT as TESTCOMMENT, "SAMPLES"."NOTE" as SAMPLENOTE, TESTS.DATA_QUALIFIER as DataQualifier,  TESTS.FLAG as TESTFLAG, TESTS.APPROVEDDATE from SAMPLES,TESTS where "SAMPLES"."LIMS#"="TESTS"."LIMS#" and TESTS.APPROVEDDATE >=  TO_DATE('14-Mar-2026 03:04:05 PM', 'dd-Mon-yyyy HH:MI:SS AM')  and TESTS.APPROVEDDATE <  TO_DATE('15-Mar-2026 12:00:00 AM', 'dd-Mon-yyyy HH:MI:SS AM')  and TESTS.REPORTEDRESULT is not null)"},
    {"OracleOwner", 1, 1, u"LIMS", true,
     uR"(SELECT SAMPLES.SAMPLEID as LOCCode, TESTS.TESTID as ACode, TESTS.APPROVEDDATE as ApprovedDate, "SAMPLES"."LAB#" as LabNumber, SAMPLES.COLLECT_DATE as ColDate, TESTS.UNITS as Units, TESTS.REPORTEDRESULT as Result, TESTS.TESTCOMMENT as TESTCOMMENT, "SAMPLES"."NOTE" as SAMPLENOTE, TESTS.DATA_QUALIFIER as DataQualifier,  TESTS.FLAG as TESTFLAG, TESTS.APPROVEDDATE from LIMS.SAMPLES,LIMS.TESTS where "SAMPLES"."LIMS#"="TESTS"."LIMS#" and TESTS.APPROVEDDATE >=  TO_DATE('14-Mar-2026 03:04:05 PM', 'dd-Mon-yyyy HH:MI:SS AM')  and TESTS.APPROVEDDATE <  TO_DATE('15-Mar-2026 12:00:00 AM', 'dd-Mon-yyyy HH:MI:SS AM')  and TESTS.REPORTEDRESULT is not null)"},
    {"Access", 3, 3, u"", true,
     uR"(SELECT SAMPLES.SAMPLEID as LOCCode, TESTS.TESTID as ACode, TESTS.APPROVEDDATE as ApprovedDate, [SAMPLES.LAB#] as LabNumber, SAMPLES.COLLECT_DATE as ColDate, TESTS.UNITS as Units, TESTS.REPORTEDRESULT as Result, TESTS.TESTCOMMENT as TESTCOMMENT, [SAMPLES.NOTE] as SAMPLENOTE, TESTS.DATA_QUALIFIER as DataQualifier,  TESTS.FLAG as TESTFLAG, TESTS.APPROVEDDATE from SAMPLES,TESTS where [SAMPLES.LIMS#]=[TESTS.LIMS#] and  TESTS.APPROVEDDATE >= #2026-03-14 15:04:05# and TESTS.APPROVEDDATE < #2026-03-15 00:00:00# and TESTS.REPORTEDRESULT is not null)"},
    {"AccessOwnerNoTestComment", 3, 3, u"Admin", false,
     uR"(SELECT SAMPLES.SAMPLEID as LOCCode, TESTS.TESTID as ACode, TESTS.APPROVEDDATE as ApprovedDate, [SAMPLES.LAB#] as LabNumber, SAMPLES.COLLECT_DATE as ColDate, TESTS.UNITS as Units, TESTS.REPORTEDRESULT as Result, [SAMPLES.NOTE] as SAMPLENOTE, TESTS.DATA_QUALIFIER as DataQualifier,  TESTS.FLAG as TESTFLAG, TESTS.APPROVEDDATE from Admin.SAMPLES,Admin.TESTS where [SAMPLES.LIMS#]=[TESTS.LIMS#] and  TESTS.APPROVEDDATE >= #2026-03-14 15:04:05# and TESTS.APPROVEDDATE < #2026-03-15 00:00:00# and TESTS.REPORTEDRESULT is not null)"},
    {"Sqlite", 4, 4, u"", true,
     uR"(SELECT SAMPLES.SAMPLEID as LOCCode, TESTS.TESTID as ACode, TESTS.APPROVEDDATE as ApprovedDate, "SAMPLES"."LAB#" as LabNumber, SAMPLES.COLLECT_DATE as ColDate, TESTS.UNITS as Units, TESTS.REPORTEDRESULT as Result, TESTS.TESTCOMMENT as TESTCOMMENT, "SAMPLES"."NOTE" as SAMPLENOTE, TESTS.DATA_QUALIFIER as DataQualifier,  TESTS.FLAG as TESTFLAG, TESTS.APPROVEDDATE from SAMPLES,TESTS where "SAMPLES"."LIMS#"="TESTS"."LIMS#" and TESTS.APPROVEDDATE >= '2026-03-14 15:04:05' and TESTS.APPROVEDDATE < '2026-03-15 00:00:00' and TESTS.REPORTEDRESULT is not null)"},
    {"SqliteOwner", 4, 4, u" main ", true,
     uR"(SELECT SAMPLES.SAMPLEID as LOCCode, TESTS.TESTID as ACode, TESTS.APPROVEDDATE as ApprovedDate, "SAMPLES"."LAB#" as LabNumber, SAMPLES.COLLECT_DATE as ColDate, TESTS.UNITS as Units, TESTS.REPORTEDRESULT as Result, TESTS.TESTCOMMENT as TESTCOMMENT, "SAMPLES"."NOTE" as SAMPLENOTE, TESTS.DATA_QUALIFIER as DataQualifier,  TESTS.FLAG as TESTFLAG, TESTS.APPROVEDDATE from main.SAMPLES,main.TESTS where "SAMPLES"."LIMS#"="TESTS"."LIMS#" and TESTS.APPROVEDDATE >= '2026-03-14 15:04:05' and TESTS.APPROVEDDATE < '2026-03-15 00:00:00' and TESTS.REPORTEDRESULT is not null)"},
    // The dialect follows the type read at query time, the literal the type the connection was
    // configured with.
    {"AccessTextSqlLiteral", 3, 2, u"", true,
     uR"(SELECT SAMPLES.SAMPLEID as LOCCode, TESTS.TESTID as ACode, TESTS.APPROVEDDATE as ApprovedDate, [SAMPLES.LAB#] as LabNumber, SAMPLES.COLLECT_DATE as ColDate, TESTS.UNITS as Units, TESTS.REPORTEDRESULT as Result, TESTS.TESTCOMMENT as TESTCOMMENT, [SAMPLES.NOTE] as SAMPLENOTE, TESTS.DATA_QUALIFIER as DataQualifier,  TESTS.FLAG as TESTFLAG, TESTS.APPROVEDDATE from SAMPLES,TESTS where [SAMPLES.LIMS#]=[TESTS.LIMS#] and  TESTS.APPROVEDDATE >= '2026-03-14 15:04:05' and TESTS.APPROVEDDATE < '2026-03-15 00:00:00' and TESTS.REPORTEDRESULT is not null)"},
};

class LimsQueryTest : public ::testing::TestWithParam<QueryCase> {};

TEST_P(LimsQueryTest, BuildsTheDialectsText) {
    // Both column settings are the same for every case, so only the owner, the test comment switch
    // and the two types change the text.
    const QueryCase& c = GetParam();
    LimsQuery::Settings settings;
    settings.locationColumn = u"SAMPLES.SAMPLEID"_s;
    settings.testColumn = u"TESTS.TESTID"_s;
    settings.readTestComment = c.readTestComment;
    // The SqliteOwner case passes " main " and expects main.SAMPLES, so Build trims the owner
    // before prefixing it; an empty owner leaves the tables bare.
    settings.tableOwner = QString::fromUtf16(c.owner);
    settings.dialectType = c.dialectType;
    settings.literalType = c.literalType;
    // The owner prefixes only the two tables in the FROM list; the join and the date filter keep
    // bare table names, and the start bound uses >= while the end uses <.
    EXPECT_EQ(LimsQuery::Build(settings, at(2026, 3, 14, 15, 4, 5), at(2026, 3, 15, 0, 0, 0)),
              QString::fromUtf16(c.expected));
}

// The lambda names each instance after QueryCase::name, so a failure reports, for example,
// Dialects/LimsQueryTest.BuildsTheDialectsText/OracleOwner.
INSTANTIATE_TEST_SUITE_P(Dialects, LimsQueryTest, ::testing::ValuesIn(QueryCases),
                         [](const ::testing::TestParamInfo<QueryCase>& info) { return info.param.name; });

TEST(LimsQueryLiteralTest, FormsPerSourceType) {
    // At noon the 12-hour form shows 12:00:00 PM, the counterpart of midnight's 12:00:00 AM in the
    // case table.
    const OleDate noon = at(2026, 3, 14, 12, 0, 0);
    // Only type 1 pads its literal with a space on each side, which is why the TO_DATE query texts
    // show two spaces around each date.
    EXPECT_EQ(LimsQuery::DateLiteral(1, noon),
              u" TO_DATE('14-Mar-2026 12:00:00 PM', 'dd-Mon-yyyy HH:MI:SS AM') "_s);
    EXPECT_EQ(LimsQuery::DateLiteral(2, noon), u"'2026-03-14 12:00:00'"_s);
    EXPECT_EQ(LimsQuery::DateLiteral(3, noon), u"#2026-03-14 12:00:00#"_s);
    EXPECT_EQ(LimsQuery::DateLiteral(4, noon), u"'2026-03-14 12:00:00'"_s);
    // Types outside 1 to 4 give an empty QString rather than an error. The last check adds 0.4 /
    // 86400 of a day, which is 0.4 seconds, to noon.
    EXPECT_EQ(LimsQuery::DateLiteral(0, noon), QString());
    EXPECT_EQ(LimsQuery::DateLiteral(5, noon), QString());
    // A fraction of a second never reaches the literal.
    EXPECT_EQ(LimsQuery::DateLiteral(2, OleDate(noon.days() + 0.4 / 86400)), u"'2026-03-14 12:00:00'"_s);
}

// Only the column settings are set. The prefix check shows that both expressions, with their
// quotes and function call, are copied unchanged in front of their " as LOCCode" and " as ACode"
// aliases.
TEST(LimsQueryLiteralTest, ConfiguredColumnExpressionsStayText) {
    LimsQuery::Settings settings;
    settings.locationColumn = u"SAMPLES.SAMPLEID || '-' || SAMPLES.STATUS"_s;
    settings.testColumn = u"upper(TESTS.TESTID)"_s;
    const QString sql = LimsQuery::Build(settings, at(2026, 3, 14, 0, 0, 0), at(2026, 3, 15, 0, 0, 0));
    EXPECT_TRUE(sql.startsWith(
        u"SELECT SAMPLES.SAMPLEID || '-' || SAMPLES.STATUS as LOCCode, upper(TESTS.TESTID) as ACode, "_s));
}

} // namespace
