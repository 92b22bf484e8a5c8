// Stored procedures through a real ODBC driver (psqlODBC).
#include "sql/DbCommand.h"
#include "sql/DbConnection.h"
#include "sql/DbRecordset.h"
#include "support/PostgresTestDatabase.h"
#include "util/CodedError.h"
#include "util/OleDatePrint.h"
#include "util/ScopedTimeZone.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The parameter chooses how a procedure's outputs are read back: Auto, bound parameters, or a
// result row.
class DbOdbcTest : public ::testing::TestWithParam<DbOdbcProcedure::Outputs> {};

// psqlODBC fails a bound output that comes back null, so only non-null outputs go through both ways.
TEST_P(DbOdbcTest, OutputsComeBackBoundOrAsARow) {
    K47105_REQUIRE_TEST_PG();
    PostgresTestDatabase pg;
    ASSERT_TRUE(pg.IsReady());
    // Four OUT parameters, one of each type the command declares; half divides by 2.0 so it stays
    // fractional.
    ASSERT_TRUE(pg.RunSql(uR"(
CREATE FUNCTION nextday(n integer, word text, day timestamp, OUT n_out integer, OUT word_out text,
                        OUT day_out timestamp, OUT half double precision) LANGUAGE plpgsql AS $$
BEGIN
    n_out := n + 1; word_out := word || '!'; day_out := day + interval '1 day'; half := n / 2.0;
END $$;)"_s));
    DbConnection db;
    db.setConnectionString(pg.OdbcConnectionString());
    db.Open();
    // The procedure and N_OUT are named in upper case while the function is lower case, and the
    // output is later read as n_out, so names are expected to match regardless of case.
    DbCommand command(db, u"NEXTDAY"_s);
    command.setOdbcOutputs(GetParam());
    command.AppendParameter(u"n"_s, DbParamType::Int32, DbParamDirection::Input);
    command.AppendParameter(u"word"_s, DbParamType::WText, DbParamDirection::Input, 20);
    command.AppendParameter(u"day"_s, DbParamType::DateTime, DbParamDirection::Input);
    command.AppendParameter(u"N_OUT"_s, DbParamType::Int32, DbParamDirection::Output);
    command.AppendParameter(u"word_out"_s, DbParamType::WText, DbParamDirection::Output, 30);
    command.AppendParameter(u"day_out"_s, DbParamType::DateTime, DbParamDirection::Output);
    command.AppendParameter(u"half"_s, DbParamType::Double, DbParamDirection::Output);
    const QDateTime day(QDate(2026, 3, 14), QTime(10, 0, 0));
    // The same command runs three times, rebinding every input each time.
    for (int n = 1; n <= 3; ++n) {
        command.setValue(u"n"_s, n);
        // An apostrophe and a semicolon in the value must come back unchanged through the driver.
        command.setValue(u"word"_s, QString(u"it's;"_s + QString::number(n)));
        command.setValue(u"day"_s, day.addDays(n));
        command.Execute();
        EXPECT_EQ(command.Value(u"n_out"_s).toInt(), n + 1);
        EXPECT_EQ(command.Value(u"word_out"_s).toString(), u"it's;"_s + QString::number(n) + u"!"_s);
        // Output dates come back as OleDate and are compared as QDateTime, one day after the
        // input.
        EXPECT_EQ(command.Value(u"day_out"_s).value<OleDate>().toDateTime(), day.addDays(n + 1));
        EXPECT_DOUBLE_EQ(command.Value(u"half"_s).toDouble(), n / 2.0);
    }
}

// Dates are wall-clock times: one the local clock skips in spring goes in and comes back unchanged,
// as a column and as an output.
TEST_P(DbOdbcTest, ATimeTheLocalClockSkipsGoesThroughUnchanged) {
    K47105_REQUIRE_TEST_PG();
    const ScopedTimeZone newYork("America/New_York"); // 2026-03-08 02:00 -> 03:00
    PostgresTestDatabase pg;
    ASSERT_TRUE(pg.IsReady());
    ASSERT_TRUE(pg.RunSql(uR"(
CREATE TABLE stamps (n integer, stamp timestamp);
CREATE FUNCTION echoday(day timestamp, OUT day_out timestamp, OUT n_out integer) LANGUAGE plpgsql AS $$
BEGIN
    day_out := day; n_out := 1;
END $$;)"_s));
    DbConnection db;
    db.setConnectionString(pg.OdbcConnectionString());
    db.Open();
    // 02:30 on that day does not exist on the New York clock.
    const OleDate skipped = OleDate::parse(u"2026-03-08 02:30:00"_s, OleDate::Sql).value();
    // Positional ? placeholders take the listed values in order.
    DbRecordset::Execute(db, u"INSERT INTO stamps (n, stamp) VALUES (?, ?)"_s,
                         {1, QVariant::fromValue(skipped)});
    const DbRecordset row = DbRecordset::Open(
        db, u"SELECT stamp, to_char(stamp, 'YYYY-MM-DD HH24:MI:SS') AS stored FROM stamps"_s);
    ASSERT_EQ(row.RecordCount(), 1);
    // to_char shows the server stored the wall-clock text unchanged.
    EXPECT_EQ(row.Field(u"stored"_s).toString(), u"2026-03-08 02:30:00"_s);
    EXPECT_EQ(row.DateField(u"stamp"_s), skipped);

    DbCommand command(db, u"ECHODAY"_s);
    command.setOdbcOutputs(GetParam());
    command.AppendParameter(u"day"_s, DbParamType::DateTime, DbParamDirection::Input);
    command.AppendParameter(u"day_out"_s, DbParamType::DateTime, DbParamDirection::Output);
    command.AppendParameter(u"n_out"_s, DbParamType::Int32, DbParamDirection::Output);
    command.setValue(u"day"_s, QVariant::fromValue(skipped));
    command.Execute();
    // The same skipped time must survive as a procedure output too.
    EXPECT_EQ(command.DateValue(u"day_out"_s), skipped);
}

std::string outputsName(const ::testing::TestParamInfo<DbOdbcProcedure::Outputs>& info) {
    switch (info.param) {
    case DbOdbcProcedure::Outputs::Auto:
        return "Auto";
    case DbOdbcProcedure::Outputs::Bound:
        return "Bound";
    case DbOdbcProcedure::Outputs::ResultRow:
        // ResultRow falls through to the final return, so the switch names every value without a
        // default.
        break;
    }
    return "ResultRow";
}

INSTANTIATE_TEST_SUITE_P(Outputs, DbOdbcTest,
                         ::testing::Values(DbOdbcProcedure::Outputs::Auto, DbOdbcProcedure::Outputs::Bound,
                                           DbOdbcProcedure::Outputs::ResultRow),
                         outputsName);

} // namespace
