// The direct ODBC statement through each ODBC driver here: psqlODBC and SQLite's ODBC driver.
#include "sql/OdbcStatement.h"

#include "OdbcDriverTest.h"
#include "sql/DbConnection.h"
#include "sql/DbRecordset.h"
#include "util/CodedError.h"

#include <gtest/gtest.h>
#include <iostream>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr auto In = DbParamDirection::Input;

class OdbcStatementTest : public OdbcDriverTest {
protected:
    void SetUp() override {
        OdbcDriverTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // The text is at most 12 characters on both: a varchar length, and a check SQLite keeps.
        DbRecordset::Execute(mDb, u"CREATE TABLE vals (n integer, x double precision, "
                                  u"t varchar(12) CHECK (length(t) <= 12), stamp timestamp)"_s);
    }

    // Builds a new statement for the four columns of vals, with parameters in column order: Int32,
    // Double, WText, DateTime. The caller owns it.
    std::unique_ptr<OdbcStatement> Insert() {
        return std::make_unique<OdbcStatement>(mDb,
                                               u"INSERT INTO vals (n, x, t, stamp) VALUES (?, ?, ?, ?)"_s,
                                               QList<OdbcStatement::Parameter>{{DbParamType::Int32, In},
                                                                               {DbParamType::Double, In},
                                                                               {DbParamType::WText, In},
                                                                               {DbParamType::DateTime, In}});
    }
};

OleDate date(const char* text) {
    return OleDate::parse(QString::fromLatin1(text), OleDate::Sql).value();
}

// One row's values; an invalid QVariant stands for SQL null.
struct Row {
    QVariant n, x, t, stamp;
};

TEST_P(OdbcStatementTest, ValuesComeBackAsTheyWent) {
    // 13 × 3,600,000 + 250 = 46,800,250 ms past midnight, i.e. 13:00:00.250, so the milliseconds
    // must survive the round trip.
    const OleDate fractional = OleDate::fromWallClock(QDate(2025, 6, 2), 13 * 3600000 + 250);
    // The texts carry quotes, a semicolon and a comment mark, non-ASCII letters and nothing at
    // all; the dates fall before 1970 and before 1899-12-30.
    const QList<Row> rows{
        {1, 0.1, u"it's \"q\";--"_s, QVariant::fromValue(fractional)},
        {2, -1.5e300, u"Grüße €"_s, QVariant::fromValue(date("1969-12-31 23:59:59"))},
        {3, QVariant(), QVariant(), QVariant()},
        {4, 42.0, u""_s, QVariant::fromValue(date("1899-12-29 06:00:00"))},
    };
    const std::unique_ptr<OdbcStatement> insert = Insert();
    for (const Row& row : rows) {
        insert->setValue(0, row.n);
        insert->setValue(1, row.x);
        insert->setValue(2, row.t);
        insert->setValue(3, row.stamp);
        // An insert returns false here, as a select that finds no row does further down.
        EXPECT_FALSE(insert->Execute(false));
    }
    // The columns come back in another order than they went in, so each is found by name.
    OdbcStatement select(mDb, u"SELECT x, t, stamp, n FROM vals WHERE n = ?"_s, {{DbParamType::Int32, In}});
    for (const Row& row : rows) {
        select.setValue(0, row.n);
        ASSERT_TRUE(select.Execute(true)) << row.n.toInt();
        // "X" finds column x, so the lookup ignores case.
        EXPECT_EQ(select.Column(select.ColumnIndex(u"X"_s)), row.x) << row.n.toInt();
        EXPECT_EQ(select.Column(select.ColumnIndex(u"t"_s)), row.t) << row.n.toInt();
        EXPECT_EQ(select.Column(select.ColumnIndex(u"stamp"_s)), row.stamp) << row.n.toInt();
        EXPECT_EQ(select.Column(select.ColumnIndex(u"n"_s)).toInt(), row.n.toInt());
    }
    select.setValue(0, 99);
    EXPECT_FALSE(select.Execute(true));
    // With no row found, Column gives an invalid QVariant instead of the last row's value.
    EXPECT_FALSE(select.Column(0).isValid()); // no row: every column null
}

TEST_P(OdbcStatementTest, TextsLongerThanTheirBufferComeBackWhole) {
    DbRecordset::Execute(mDb, u"CREATE TABLE notes (body text)"_s);
    OdbcStatement insert(mDb, u"INSERT INTO notes (body) VALUES (?)"_s, {{DbParamType::WText, In}});
    // 9,003 characters, longer than the room the column is read into at first.
    const QString longer = QString(9000, u'x') + u"end"_s;
    for (const QString& text : {u"short"_s, longer}) {
        insert.setValue(0, text);
        insert.Execute(false);
    }
    OdbcStatement select(mDb, u"SELECT body FROM notes WHERE length(body) > ?"_s, {{DbParamType::Int32, In}});
    // The bound is one less than the text's length: 9,002 selects only the long text, 4 selects
    // both, and the first row read must be "short". The long text then comes after a short read,
    // so the room must grow again.
    for (const QString& text : {longer, u"short"_s, longer}) {
        select.setValue(0, text.size() - 1);
        ASSERT_TRUE(select.Execute(true));
        EXPECT_EQ(select.Column(0).toString(), text.size() > 5 ? longer : text);
    }
}

TEST_P(OdbcStatementTest, ARefusedValueKeepsTheSession) {
    const std::unique_ptr<OdbcStatement> insert = Insert();
    insert->setValue(0, 1);
    // "thirteen chars" is over the 12-character limit; the values for n and stamp are not set in
    // this test.
    insert->setValue(2, u"thirteen chars"_s);
    EXPECT_THROW(insert->Execute(false), CodedError);
    ASSERT_EQ(mDb.Errors().size(), 1);
    EXPECT_FALSE(mDb.Errors().first().state.isEmpty());
    EXPECT_FALSE(mDb.LostConnection()) << mDb.Errors().first().description.toStdString();

    // Only the text changes; n stays bound as 1, and the count of one row shows the refused insert
    // stored nothing.
    insert->setValue(2, u"twelve chars"_s);
    insert->Execute(false);
    EXPECT_EQ(DbRecordset::Open(mDb, u"SELECT count(*) AS c FROM vals"_s).Field(u"c"_s).toInt(), 1);
}

TEST_P(OdbcStatementTest, AKilledServerSessionIsALostConnection) {
    if (GetParam() != OdbcDriver::Postgres)
        GTEST_SKIP() << "a server session to end";
    OdbcStatement pid(mDb, u"SELECT pg_backend_pid()"_s, {});
    // The pid is read before the other connection ends the session.
    ASSERT_TRUE(pid.Execute(true));
    const std::unique_ptr<OdbcStatement> insert = Insert();
    insert->setValue(0, 1);
    insert->Execute(false);
    DbConnection other;
    other.setConnectionString(mPg->ConnectionString());
    other.Open();
    DbRecordset::Open(other, u"SELECT pg_terminate_backend(?) AS done"_s, {pid.Column(0)});

    // The insert was prepared and ran on the session now ended, so this run must fail and the
    // connection be marked lost.
    EXPECT_THROW(insert->Execute(false), CodedError);
    ASSERT_FALSE(mDb.Errors().isEmpty());
    EXPECT_TRUE(mDb.LostConnection())
        << mDb.Errors().first().state.toStdString() << " " << mDb.Errors().first().description.toStdString();
}

// Whatever way the driver runs the rows, a row reported done is stored and a failed one is not;
// the rows not stored go again on the same session.
TEST_P(OdbcStatementTest, RowsRunTogetherAndABadRowFailsAlone) {
    using Status = OdbcStatement::RowStatus;
    // The last argument makes room for five rows of values, set with setValue(row, column, value);
    // ExecuteRows(n) runs the first n of them.
    OdbcStatement insert(mDb, u"INSERT INTO vals (n, t) VALUES (?, ?)"_s,
                         {{DbParamType::Int32, In}, {DbParamType::WText, In}}, 5);
    std::cout << "parameter arrays: " << (insert.UsesParameterArrays() ? "yes" : "no") << '\n';
    const auto stored = [&] {
        QList<int> numbers;
        for (DbRecordset rows = DbRecordset::Open(mDb, u"SELECT n FROM vals ORDER BY n"_s); !rows.EOF_();
             rows.MoveNext())
            numbers << rows.Field(u"n"_s).toInt();
        return numbers;
    };
    // The third text is over 12 characters, so row n = 3 is the one to be refused.
    const QStringList texts{u"one"_s, u"two"_s, u"thirteen chars"_s, u"four"_s, u"five"_s};
    for (int row = 0; row < int(texts.size()); ++row) {
        insert.setValue(row, 0, row + 1);
        insert.setValue(row, 1, texts[row]);
    }
    const std::vector<OdbcStatement::RowResult> results = insert.ExecuteRows(int(texts.size()));
    ASSERT_EQ(results.size(), std::size_t(texts.size()));
    EXPECT_NE(results[2].status, Status::Done);
    // What is stored after the first run, taken before any row is run again.
    const QList<int> first = stored();
    for (int row = 0; row < int(results.size()); ++row) {
        const OdbcStatement::RowResult& result = results[std::size_t(row)];
        std::cout << "row " << row + 1 << ": " << int(result.status) << '\n';
        // Other statuses are only printed: a driver may report rows after the bad one as neither
        // done nor failed.
        if (result.status == Status::Done) {
            EXPECT_TRUE(first.contains(row + 1)) << row + 1;
        }
        if (result.status == Status::Failed) {
            EXPECT_FALSE(first.contains(row + 1)) << row + 1;
            EXPECT_FALSE(result.error.state.isEmpty()) << row + 1;
            EXPECT_TRUE(result.error.IsRefusal()) << row + 1;
        }
    }

    // The rows not stored are packed from slot 0, leaving out n = 3, which would be refused again.
    int again = 0;
    for (int row = 0; row < int(texts.size()); ++row)
        if (!first.contains(row + 1) && row != 2) {
            insert.setValue(again, 0, row + 1);
            insert.setValue(again++, 1, texts[row]);
        }
    for (const OdbcStatement::RowResult& result : insert.ExecuteRows(again))
        EXPECT_EQ(result.status, Status::Done) << result.error.description.toStdString();
    // Whatever the first run stored, the two runs together store every row but the refused one.
    EXPECT_EQ(stored(), (QList<int>{1, 2, 4, 5}));
}

INSTANTIATE_TEST_SUITE_P(Drivers, OdbcStatementTest,
                         ::testing::Values(OdbcDriver::Postgres, OdbcDriver::Sqlite), odbcDriverName);

} // namespace
