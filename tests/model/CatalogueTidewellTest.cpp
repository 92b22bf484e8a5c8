/*
 * Tests VariableCatalogue::ReadTidewell against SQLite databases made by SqliteTidewell: one per
 * facility (PLANT1, PLANT2) and a RIROZIR database that holds the Symbols table. Each test fills
 * vardesc and Symbols through execute, registers ids in the fixture's VariableGatherer, builds a
 * catalogue and checks its records, symbol slots, text lists, location/test lookups and log lines.
 * SetUp must finish before any helper runs, because Configure writes the connection settings the
 * catalogue reads through gConfig. logHas reads the current log file back from disk, so it only
 * sees lines the logger has already written there.
 */
#include "config/Configuration.h"
#include "core/ProcessObjects.h"
#include "logging/LogWriter.h"
#include "model/VariableCatalogue.h"
#include "model/VariableGatherer.h"
#include "sql/DbConnection.h"
#include "sql/DbRecordset.h"
#include "support/StandInDatabases.h"
#include "support/StartedProgram.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A started service-mode process whose Tidewell settings point at a SQLite stand-in with the
// facilities PLANT1 and PLANT2.
class CatalogueTidewellTest : public ::testing::Test {
protected:
    // The started program is checked first because gLogger and gConfig belong to it; Configure
    // then points the Tidewell settings at the SQLite files, so ReadTidewell opens them rather
    // than any other database.
    void SetUp() override {
        ASSERT_TRUE(program.Ready());
        // Shrinks the logger's buffer to one entry before any test reads the log file back through
        // logHas.
        gLogger->BufferLength(1);
        tidewell = std::make_unique<SqliteTidewell>(QStringList{u"PLANT1"_s, u"PLANT2"_s});
        ASSERT_TRUE(tidewell->IsReady());
        tidewell->Configure(*gConfig);
    }

    // Opens a new connection to the named database (a facility key or RIROZIR) on every call. The
    // values are bound in order to the ? placeholders; the default empty list suits statements
    // that have none.
    void execute(const QString& database, const QString& sql, const QVariantList& values = {}) {
        const auto connection = tidewell->Connect(database);
        ASSERT_NE(connection, nullptr);
        DbRecordset::Execute(*connection, sql, values);
    }

    // Each row is (Symbol, AllowNumeric), inserted in list order; the tests read that order back
    // as symbol positions 1, 2, 3 and so on, and entries may be Null.
    void addSymbols(const QList<QVariantList>& rows) {
        for (const QVariantList& row : rows)
            execute(u"RIROZIR"_s, u"insert into Symbols (Symbol, AllowNumeric) values (?, ?)"_s, row);
    }

    // The row must hold exactly the 14 values of the column list, in that order. The symbolrule
    // and symbolfactor columns are not listed, so they keep their defaults unless a later update
    // sets them.
    void addVariable(const QString& facility, const QVariantList& row) {
        execute(facility,
                u"insert into vardesc (varid, varnum, name, vartype, units, decplaces, description, "
                u"SOURCE_CNN_APPROVAL, lims_loc, lims_test, lims_ud1, allowsymbol, limit_to_list, list) "
                u"values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                row);
    }

    // Matches the text anywhere in any line of the whole current log, so a short text such as
    // "Symbols" is enough to prove a failure was logged.
    bool logHas(const QString& text) const {
        const QStringList lines = TestSupport::ReadLines(gLogger->CurrentFile());
        return std::any_of(lines.begin(), lines.end(),
                           [&](const QString& line) { return line.contains(text); });
    }

    // Declared before tidewell and gatherer, so the process is started before they are
    // constructed.
    StartedProgram program{{.serviceMode = true, .unattended = true}};
    std::unique_ptr<SqliteTidewell> tidewell;
    VariableGatherer gatherer;
};

// A default QVariant, bound as SQL NULL wherever a row needs an empty column.
const QVariant Null;

TEST_F(CatalogueTidewellTest, LoadsRecordsSymbolsAndTextLists) {
    // Five rows: "<" allowed numeric, a null symbol, "ND" not numeric, " > " with a null flag, and
    // an empty symbol. The test expects three symbols back: "<", "ND" and the trimmed ">", whose
    // null flag reads as false.
    addSymbols({{u"<"_s, 1}, {Null, 1}, {u"ND"_s, 0}, {u" > "_s, Null}, {u""_s, 1}});
    addVariable(u"PLANT1"_s,
                {1001, 7, u"pH"_s, u"P"_s, u"mg/L"_s, Null, Null, 3, u"LOC1"_s, u"PH"_s, Null, -1, 0, Null});
    // The rules and factors map to the symbol positions: slot 1 gets rule 2 with factor 0, and
    // slot 2 gets rule 4 with factor 0.5. Slot 3 has a null rule and factor and reads back as rule
    // 1 with factor 0. Rule 4 has no fourth symbol to attach to.
    execute(u"PLANT1"_s, u"update vardesc set symbolrule1 = 2, symbolrule2 = 4, symbolfactor2 = 0.5, "
                         u"symbolrule3 = null, symbolfactor3 = null, symbolrule4 = 3 where varid = 1001"_s);
    // Text variable with limit_to_list -1. Its tab-separated list is looked up ignoring case:
    // "cloudy" gives 2 and "CLEAR" gives 1, so the later " clear " entry does not take over index
    // 1. A decplaces of 9999 is kept as it is, and a null approval reads as 0.
    addVariable(u"PLANT1"_s, {1002, 8, u"Colour"_s, u"T"_s, Null, 9999, u"look"_s, Null, u"LOC1"_s, u"COL"_s,
                              Null, 0, -1, u"Clear\tCloudy\t clear "_s});
    // Type B with a null limit_to_list: the test expects gLimitToLIST false and no index for "A",
    // even though the list column holds "A\tB".
    addVariable(u"PLANT1"_s, {1003, 9, u"Note"_s, u"B"_s, Null, 2, Null, Null, u"LOC1"_s, u"NOTE"_s, Null, 0,
                              Null, u"A\tB"_s});
    // allowsymbol 1 is not taken as true (the true rows use -1), so no symbols are loaded. Type H
    // is not treated as a text type, so limit_to_list -1 and the list are both ignored.
    addVariable(u"PLANT1"_s, {1004, 10, u"COD"_s, u"H"_s, Null, 1, Null, 2, u"LOC2"_s, u"COD"_s, u"x"_s, 1,
                              -1, u"A\tB"_s});
    // The location holds a quote, so the lookup at the end of the test shows such a value is
    // matched as plain text.
    addVariable(u"PLANT2"_s,
                {2001, 1, u"Iron"_s, u"P"_s, Null, 3, Null, Null, u"O'BRIEN"_s, u"FE"_s, Null, 0, 0, Null});
    // The facility is given in lower case and is still found as PLANT1; id 1006 has no vardesc
    // row.
    for (const qint32 id : {1001, 1002, 1003, 1004, 1006})
        gatherer.ADHOCAddVariable(u"plant1"_s, id);
    gatherer.ADHOCAddVariable(u"PLANT2"_s, 2001);
    gatherer.ADHOCAddVariable(u"NOFACILITY"_s, 1); // no database: skipped

    VariableCatalogue catalogue(false);
    ASSERT_TRUE(catalogue.ReadTidewell(gatherer));
    // Five records: 1001 to 1004 from PLANT1 and 2001 from PLANT2.
    EXPECT_EQ(catalogue.Count(), 5); // 1006 has no vardesc row

    const auto ph = catalogue.GetVarRecord(u"PLANT1"_s, 1001);
    ASSERT_NE(ph, nullptr);
    EXPECT_EQ(ph->gFacilID(), u"PLANT1"_s);
    EXPECT_EQ(ph->gID(), 1001);
    EXPECT_EQ(ph->gNumber(), 7);
    EXPECT_EQ(ph->gName(), u"pH"_s);
    EXPECT_EQ(ph->gUnits(), u"mg/L"_s);
    EXPECT_EQ(ph->gDesc(), QString());
    // A null decplaces reads back as 5.
    EXPECT_EQ(ph->gDecPlaces(), 5); // null
    EXPECT_EQ(ph->gDataApproval(), 3);
    EXPECT_TRUE(ph->gAllowSymbol());
    EXPECT_FALSE(ph->gLimitToLIST());
    // Positions 1..3 of the symbol table (the null row is skipped, the blank fifth one never added).
    ASSERT_EQ(ph->SymbolCount(), 3);
    // One row of the expected symbol table, in position order.
    struct Expected {
        QString symbol;
        bool allowNumeric;
        qint16 rule;
        double factor;
    };
    // The third entry is the trimmed " > "; its null AllowNumeric, rule and factor read as false,
    // 1 and 0.
    const Expected expected[] = {{u"<"_s, true, 2, 0}, {u"ND"_s, false, 4, 0.5}, {u">"_s, false, 1, 0}};
    // Each out-parameter starts at a sentinel value, so a field the call leaves unwritten makes
    // the comparison fail.
    for (qint16 i = 0; i < 3; ++i) {
        QString symbol;
        bool allowNumeric = false;
        qint16 rule = -1;
        double factor = -1;
        ph->GetSymbolByIndex(i, symbol, allowNumeric, rule, factor);
        EXPECT_EQ(symbol, expected[i].symbol) << i;
        EXPECT_EQ(allowNumeric, expected[i].allowNumeric) << i;
        EXPECT_EQ(rule, expected[i].rule) << i;
        EXPECT_DOUBLE_EQ(factor, expected[i].factor) << i;
    }

    const auto colour = catalogue.GetVarRecord(u"PLANT1"_s, 1002);
    ASSERT_NE(colour, nullptr);
    EXPECT_TRUE(colour->gLimitToLIST());
    EXPECT_EQ(colour->gDecPlaces(), 9999);
    EXPECT_EQ(colour->gDataApproval(), 0);
    EXPECT_EQ(colour->gUnits(), QString());
    // List indexes count from 1 in list order and ignore case.
    EXPECT_EQ(colour->GetTextListHashIndex(u"cloudy"_s), 2);
    EXPECT_EQ(colour->GetTextListHashIndex(u"CLEAR"_s), 1);

    const auto note = catalogue.GetVarRecord(u"PLANT1"_s, 1003); // text variable, limit_to_list null
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->gLimitToLIST());
    EXPECT_EQ(note->GetTextListHashIndex(u"A"_s), 0);

    const auto cod = catalogue.GetVarRecord(u"PLANT1"_s, 1004); // allowsymbol 1 is not true; not a text type
    ASSERT_NE(cod, nullptr);
    EXPECT_FALSE(cod->gAllowSymbol());
    EXPECT_EQ(cod->SymbolCount(), 0);
    EXPECT_FALSE(cod->gLimitToLIST());
    EXPECT_EQ(cod->GetTextListHashIndex(u"A"_s), 0);

    // Lookups are limited to one facility and return "FACILITY~id"; the same location and test
    // asked for in PLANT1 give an empty string.
    EXPECT_EQ(catalogue.GetVarFromLocTest(u"PLANT2"_s, u"O'BRIEN"_s, u"FE"_s), u"PLANT2~2001"_s);
    EXPECT_EQ(catalogue.GetVarFromLocTest(u"PLANT1"_s, u"O'BRIEN"_s, u"FE"_s), QString());
}

// Row 2 holds text in the numeric SOURCE_CNN_APPROVAL column and row 3 has a null varnum. Each
// failure is logged with its VarId and only that variable is dropped, while ReadTidewell still
// returns true.
TEST_F(CatalogueTidewellTest, VariableThatCannotBeReadIsReportedAndLeftOut) {
    addVariable(u"PLANT1"_s, {1, 1, u"ok"_s, u"P"_s, Null, 2, Null, 1, u"L"_s, u"T"_s, Null, 0, 0, Null});
    addVariable(u"PLANT1"_s,
                {2, 2, u"bad"_s, u"P"_s, Null, 2, Null, u"high"_s, u"L"_s, u"T"_s, Null, 0, 0, Null});
    addVariable(u"PLANT1"_s,
                {3, Null, u"no number"_s, u"P"_s, Null, 2, Null, 1, u"L"_s, u"T"_s, Null, 0, 0, Null});
    for (const qint32 id : {1, 2, 3})
        gatherer.ADHOCAddVariable(u"PLANT1"_s, id);

    VariableCatalogue catalogue(false);
    ASSERT_TRUE(catalogue.ReadTidewell(gatherer));
    // All three rows share location L and test T, so the lookup finding id 1 shows ids 2 and 3
    // were never added.
    EXPECT_EQ(catalogue.GetVarFromLocTest(u"PLANT1"_s, u"L"_s, u"T"_s), u"PLANT1~1"_s);
    EXPECT_TRUE(logHas(u"Error in Sub ExpandVaridToRecord(VarId = 2): Error 13  Type mismatch"_s));
    EXPECT_TRUE(logHas(u"Error in Sub ExpandVaridToRecord(VarId = 3): Error 94  Invalid use of Null"_s));
}

// A recursive CTE writes 1201 rows: even ids get allowsymbol -1, odd ids get 0, and every row gets
// symbolrule1 = 3. The ids are registered in descending order, followed by 5000, which has no row.
TEST_F(CatalogueTidewellTest, EveryVariableOfALongListLoadsOnce) {
    addSymbols({{u"<"_s, 1}});
    execute(
        u"PLANT1"_s,
        u"with recursive n(i) as (select 1 union all select i + 1 from n where i < 1201) "
        u"insert into vardesc (varid, varnum, name, vartype, decplaces, lims_loc, lims_test, allowsymbol, "
        u"symbolrule1) select i, i, 'v' || i, 'P', 2, 'L' || i, 'T', case when i % 2 = 0 then -1 else 0 end, "
        u"3 from n"_s);
    for (qint32 id = 1201; id >= 1; --id)
        gatherer.ADHOCAddVariable(u"PLANT1"_s, id);
    gatherer.ADHOCAddVariable(u"PLANT1"_s, 5000); // no row

    VariableCatalogue catalogue(false);
    ASSERT_TRUE(catalogue.ReadTidewell(gatherer));
    EXPECT_EQ(catalogue.Count(), 1201);
    // The sampled ids are the first and last and the ones on either side of 500, 1000 and 1200.
    for (const qint32 id : {1, 500, 501, 1000, 1200, 1201}) {
        const auto record = catalogue.GetVarRecord(u"PLANT1"_s, id);
        ASSERT_NE(record, nullptr) << id;
        EXPECT_EQ(record->gName(), u"v"_s + QString::number(id));
        EXPECT_EQ(catalogue.GetVarFromLocTest(u"PLANT1"_s, u"L"_s + QString::number(id), u"T"_s),
                  u"PLANT1~"_s + QString::number(id));
        // Even ids, the ones that allow symbols, get the single "<" symbol with rule 3; odd ids
        // get none.
        ASSERT_EQ(record->SymbolCount(), id % 2 == 0 ? 1 : 0) << id;
        if (id % 2 == 0) {
            QString symbol;
            bool allowNumeric = false;
            qint16 rule = 0;
            double factor = -1;
            record->GetSymbolByIndex(0, symbol, allowNumeric, rule, factor);
            EXPECT_EQ(rule, 3);
        }
    }
    // No ExpandVaridToRecord error appears, so none of the 1201 variables failed to load.
    EXPECT_FALSE(logHas(u"ExpandVaridToRecord"_s));
}

// A vardesc without every symbol column: the variables are read one at a time, as before.
TEST_F(CatalogueTidewellTest, ListThatCannotBeReadLoadsVariableByVariable) {
    addSymbols({{u"<"_s, 1}});
    addVariable(u"PLANT1"_s, {1, 1, u"ok"_s, u"P"_s, Null, 2, Null, 1, u"L"_s, u"T"_s, Null, -1, 0, Null});
    addVariable(u"PLANT1"_s,
                {2, Null, u"no number"_s, u"P"_s, Null, 2, Null, 1, u"L"_s, u"T"_s, Null, 0, 0, Null});
    // Dropping symbolfactor10 leaves vardesc without one of the symbol columns, which forces the
    // variable-by-variable path.
    execute(u"PLANT1"_s, u"alter table vardesc drop column symbolfactor10"_s);
    for (const qint32 id : {1, 2, 3})
        gatherer.ADHOCAddVariable(u"PLANT1"_s, id);

    VariableCatalogue catalogue(false);
    ASSERT_TRUE(catalogue.ReadTidewell(gatherer));
    // Only id 1 loads: id 2 fails on its null varnum, and id 3 has no row.
    EXPECT_EQ(catalogue.Count(), 1);
    const auto loaded = catalogue.GetVarRecord(u"PLANT1"_s, 1);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->gAllowSymbol());
    // On this path the test expects no symbols, even though allowsymbol is -1 and the Symbols
    // table holds "<".
    EXPECT_EQ(loaded->SymbolCount(), 0);
    EXPECT_TRUE(logHas(u"Error in Sub ExpandVaridToRecord(VarId = 2): Error 94  Invalid use of Null"_s));
}

// nonNullRows named symbols follow the two null rows; loads is the result ReadTidewell is expected
// to return.
struct SymbolRowsCase {
    int nonNullRows;
    bool loads;
};

class CatalogueSymbolRowsTest : public CatalogueTidewellTest,
                                public ::testing::WithParamInterface<SymbolRowsCase> {};

TEST_P(CatalogueSymbolRowsTest, MoreThanFifteenSymbolsFailsTheLoad) {
    // The two null rows come first, so they would take positions 1 and 2 if nulls counted.
    QList<QVariantList> rows{{Null, 0}, {Null, 1}}; // null symbols take no position
    for (int i = 1; i <= GetParam().nonNullRows; ++i)
        rows.append(QVariantList{QString(u"S"_s + QString::number(i)), 0});
    addSymbols(rows);
    addVariable(u"PLANT1"_s, {1, 1, u"v"_s, u"P"_s, Null, 2, Null, Null, u"L"_s, u"T"_s, Null, -1, 0, Null});
    gatherer.ADHOCAddVariable(u"PLANT1"_s, 1);

    VariableCatalogue catalogue(false);
    // Fifteen named symbols still load and sixteen fail. A failed load leaves the catalogue empty
    // and logs a line mentioning Symbols. A load keeps at most 10 symbols: 15 rows give 10, and 0
    // rows give 0.
    EXPECT_EQ(catalogue.ReadTidewell(gatherer), GetParam().loads);
    EXPECT_EQ(catalogue.Count(), GetParam().loads ? 1 : 0);
    if (GetParam().loads)
        EXPECT_EQ(catalogue.GetVarRecord(u"PLANT1"_s, 1)->SymbolCount(),
                  std::min(GetParam().nonNullRows, 10)); // positions 1..10 only
    else
        EXPECT_TRUE(logHas(u"Symbols"_s));
}

// The test names become NonNull0, NonNull15 and NonNull16.
INSTANTIATE_TEST_SUITE_P(Rows, CatalogueSymbolRowsTest,
                         ::testing::Values(SymbolRowsCase{0, true}, SymbolRowsCase{15, true},
                                           SymbolRowsCase{16, false}),
                         [](const ::testing::TestParamInfo<SymbolRowsCase>& info) {
                             return "NonNull" + std::to_string(info.param.nonNullRows);
                         });

// The stored location and test are lower case. Upper-case lookups match only when the setting is
// exactly "TRUE"; "true" does not enable it. Exact-case lookups always match.
TEST_F(CatalogueTidewellTest, IgnoreCaseSwitchIsReadOnceAndExactly) {
    addVariable(u"PLANT1"_s,
                {1, 1, u"v"_s, u"P"_s, Null, 2, Null, Null, u"loc1"_s, u"ph"_s, Null, 0, 0, Null});
    gatherer.ADHOCAddVariable(u"PLANT1"_s, 1);
    const std::pair<QString, QString> cases[] = {
        {u"FALSE"_s, QString()}, {u"true"_s, QString()}, {u"TRUE"_s, u"PLANT1~1"_s}};
    for (const auto& [setting, result] : cases) {
        gConfig->item(u"TARGET\\IGNORECASEDURINGMATCH\\ENABLED"_s, setting);
        VariableCatalogue catalogue;
        // Setting the value back to FALSE right after construction shows the catalogue reads the
        // switch only when it is created.
        gConfig->item(u"TARGET\\IGNORECASEDURINGMATCH\\ENABLED"_s, u"FALSE"_s); // read at creation only
        ASSERT_TRUE(catalogue.ReadTidewell(gatherer));
        EXPECT_EQ(catalogue.GetVarFromLocTest(u"PLANT1"_s, u"LOC1"_s, u"PH"_s), result)
            << setting.toStdString();
        EXPECT_EQ(catalogue.GetVarFromLocTest(u"PLANT1"_s, u"loc1"_s, u"ph"_s), u"PLANT1~1"_s);
    }
}

// Both an out-of-range number and a non-number for the database type make ReadTidewell return
// false and log the connection manager message.
TEST_F(CatalogueTidewellTest, UnusableConnectionSettingsShowTheMessageAndFail) {
    gatherer.ADHOCAddVariable(u"PLANT1"_s, 1);
    for (const QString& type : {u"9"_s, u"x"_s}) {
        gConfig->item(u"TIDEWELL\\TIDEWELL_CONNECTION_DBTYPE"_s, type);
        VariableCatalogue catalogue(false);
        EXPECT_FALSE(catalogue.ReadTidewell(gatherer)) << type.toStdString();
        EXPECT_TRUE(logHas(u"Unable to init Tidewell Connection Manager"_s));
    }
}

TEST_F(CatalogueTidewellTest, MissingRootFails) {
    // Removing the RIROZIR database file leaves no Symbols table to read, and the load fails.
    ASSERT_TRUE(QFile::remove(tidewell->DataSource() + u"/RIROZIR.db"_s));
    gatherer.ADHOCAddVariable(u"PLANT1"_s, 1);
    VariableCatalogue catalogue(false);
    EXPECT_FALSE(catalogue.ReadTidewell(gatherer));
}

// Records are added directly, without a database. At verbosity 9 every comparison inside the
// facility is logged in the order of catalogue.Keys(); PLANT2~3 is never compared. The request
// line shows the arguments upper-cased, while each compare line shows the stored values, with two
// spaces before UD1.
TEST_F(CatalogueTidewellTest, TraceOfTheUd1Ud2MemberShowsEveryComparison) {
    VariableCatalogue catalogue(true);
    catalogue.Reset(4);
    const auto add = [&](const QString& facility, qint32 id, const QString& loc, const QString& ud1) {
        auto record = std::make_shared<VariableRecord>();
        record->FacilID(facility);
        record->id(id);
        record->LimsLocation(loc);
        record->LimsTest(u"PH"_s);
        record->LimsUD1(ud1);
        record->LimsUD2(u"b"_s);
        catalogue.AddRecord(record);
    };
    add(u"PLANT1"_s, 1, u"loc1"_s, u"a"_s);
    add(u"PLANT1"_s, 2, u"LOC2"_s, u"a"_s);
    add(u"PLANT2"_s, 3, u"LOC1"_s, u"A"_s);

    gLogger->Verbosity(9);
    EXPECT_EQ(catalogue.GetVarFromLocTestUd1Ud2(u"PLANT1"_s, u"Loc1"_s, u"ph"_s, u"A"_s, u"B"_s),
              u"PLANT1~1"_s);
    QStringList trace;
    // Keeps each matching line from its marker onward, dropping whatever the logger writes before
    // it.
    for (const QString& line : TestSupport::ReadLines(gLogger->CurrentFile())) {
        if (line.contains(u"GetVarFromLocTestUD1UD2"_s) || line.contains(u"Match Found"_s))
            trace << line.mid(line.indexOf(u"GetVarFromLocTestUD1UD2"_s) >= 0
                                  ? line.indexOf(u"GetVarFromLocTestUD1UD2"_s)
                                  : line.indexOf(u"Match Found"_s));
    }
    QStringList expected{u"GetVarFromLocTestUD1UD2: LOC1 PH A B"_s};
    // The expected trace is built in Keys() order, so the test holds whatever order the keyed
    // table gives.
    const QStringList keys = catalogue.Keys();
    for (const QString& key : keys) {
        if (key == u"PLANT1~1"_s)
            expected << u"GetVarFromLocTestUD1UD2, IgnoreCase Compare to myRec: loc1 PH  a b"_s
                     << u"Match Found, adding ResultString"_s;
        else if (key == u"PLANT1~2"_s)
            expected << u"GetVarFromLocTestUD1UD2, IgnoreCase Compare to myRec: LOC2 PH  a b"_s;
    }
    EXPECT_EQ(trace, expected);

    // At verbosity 8 the same lookup adds no lines to the log.
    gLogger->Verbosity(8);
    const qsizetype before = TestSupport::ReadLines(gLogger->CurrentFile()).size();
    catalogue.GetVarFromLocTestUd1Ud2(u"PLANT1"_s, u"Loc1"_s, u"ph"_s, u"A"_s, u"B"_s);
    EXPECT_EQ(TestSupport::ReadLines(gLogger->CurrentFile()).size(), before);
}

} // namespace
