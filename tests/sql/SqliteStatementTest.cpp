// Statements prepared on the SQLite handle of a connection: values as QtSql's driver binds and
// reads them, reuse, failures and the connection closing under them.
#include "sql/SqliteStatement.h"

#include "ReadRows.h"
#include "sql/DbCommand.h"
#include "sql/DbConnection.h"
#include "sql/DbRecordset.h"
#include "support/EmptySqliteFile.h"
#include "support/TestSupport.h"
#include "util/CodedError.h"

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class SqliteStatementTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        ASSERT_NO_FATAL_FAILURE(OpenEmptySqliteFile(mDb, mDir.path(), u"PLANT1"_s));
    }

    // Every row of a query through QtSql's driver and through a statement.
    ReadRows ReadWithQtSql(const QString& sql) {
        QSqlQuery query = mDb.Run(sql);
        return ReadRows::Of(query);
    }
    ReadRows ReadWithStatement(const QString& sql) {
        SqliteStatement statement(mDb, sql);
        return ReadRows::Of(statement);
    }
    ReadRows ReadWithRecordset(const QString& sql) {
        DbRecordset recordset = DbRecordset::Open(mDb, sql);
        return ReadRows::Of(recordset);
    }

    QTemporaryDir mDir;
    DbConnection mDb;
};

struct RoundTrip {
    const char* name;
    QString declaredType;
    QVariant value;
};

class SqliteStatementRoundTripTest : public SqliteStatementTest,
                                     public ::testing::WithParamInterface<RoundTrip> {};

QString longText() {
    QString text;
    for (int i = 0; i < 20000; ++i)
        text += u"Grüße ≥ 5 µg/l 水 😀 "_s;
    return text;
}

// A value bound by a statement and by QtSql is stored alike, and reads back alike both ways: the
// same type, the same value, null as null.
TEST_P(SqliteStatementRoundTripTest, StoresAndReadsAsQtSqlDoes) {
    const RoundTrip& trip = GetParam();
    DbRecordset::Execute(mDb, u"CREATE TABLE t (id INTEGER PRIMARY KEY, v "_s + trip.declaredType + u")"_s);
    {
        SqliteStatement insert(mDb, u"INSERT INTO t (id, v) VALUES (?, ?)"_s);
        SqliteStatement::Run run(insert);
        run.Bind(0, 1);
        run.Bind(1, trip.value);
        EXPECT_FALSE(run.Next());
    }
    mDb.Run(u"INSERT INTO t (id, v) VALUES (?, ?)"_s, {2, trip.value});

    // An unnamed column is named after its text, without double quotes.
    const QString select = u"SELECT v, typeof(v) AS stored, hex(v), \"v\" IS NULL FROM t ORDER BY id"_s;
    const ReadRows expected = ReadWithQtSql(select);
    const ReadRows read = ReadWithStatement(select);
    EXPECT_EQ(read.names, expected.names);
    const ReadRows recordset = ReadWithRecordset(select);
    EXPECT_EQ(recordset.names, expected.names);
    EXPECT_EQ(recordset.values, read.values);
    ASSERT_EQ(expected.values.size(), 2);
    EXPECT_EQ(expected.values[0], expected.values[1]) << "stored differently";
    ASSERT_EQ(read.values.size(), 2);
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        const QVariant& value = read.values[row][0];
        EXPECT_EQ(value.metaType(), expected.values[row][0].metaType()) << value.typeName();
        EXPECT_EQ(value.isNull(), expected.values[row][0].isNull());
        EXPECT_EQ(read.values[row], expected.values[row]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, SqliteStatementRoundTripTest,
    ::testing::Values(
        RoundTrip{"Int", u"INTEGER"_s, 42}, RoundTrip{"Int64", u"INTEGER"_s, qint64(1) << 40},
        RoundTrip{"Double", u"REAL"_s, 0.1}, RoundTrip{"WholeDoubleInInteger", u"INTEGER"_s, 3.0},
        RoundTrip{"IntInText", u"TEXT"_s, 7}, RoundTrip{"Text", u"TEXT"_s, u"it's"_s},
        RoundTrip{"NumberTextInReal", u"REAL"_s, u"0.25"_s}, RoundTrip{"LongNonAscii", u"TEXT"_s, longText()},
        RoundTrip{"LongAscii", u"TEXT"_s, QString(QString(1000, u'x') + u"y"_s)},
        RoundTrip{"AsciiWithNul", u"TEXT"_s, QString::fromLatin1("a\0b", 3)},
        RoundTrip{"Latin1", u"TEXT"_s, u"5 \u00B5g/l"_s}, RoundTrip{"EmptyText", u"TEXT"_s, u""_s},
        RoundTrip{"NullText", u"TEXT"_s, QString()}, RoundTrip{"Null", u"INTEGER"_s, QVariant()},
        RoundTrip{"TypedNull", u"REAL"_s, QVariant(QMetaType::fromType<double>())},
        RoundTrip{"Bytes", u"BLOB"_s, QByteArray("\0\1\2", 3)}, RoundTrip{"Untyped", u""_s, 2.5}),
    [](const ::testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

// Text that is not valid UTF-8, stored by another program, reads as QtSql's driver reads it.
TEST_F(SqliteStatementTest, MalformedTextReadsAsQtSqlReadsIt) {
    const QString select =
        u"SELECT CAST(x'41ff42' AS TEXT), CAST(x'c3' AS TEXT), CAST(x'e282' AS TEXT) || 'z'"_s;
    const ReadRows expected = ReadWithQtSql(select);
    const ReadRows read = ReadWithStatement(select);
    ASSERT_EQ(read.values.size(), 1);
    EXPECT_EQ(read.values, expected.values);
}

// One statement runs many times; each run starts from null values, not the last run's.
TEST_F(SqliteStatementTest, AStatementRunsManyTimesEachWithItsOwnValues) {
    DbRecordset::Execute(mDb, u"CREATE TABLE t (n INTEGER, note TEXT)"_s);
    SqliteStatement insert(mDb, u"INSERT INTO t (n, note) VALUES (?, ?)"_s);
    SqliteStatement count(mDb, u"SELECT count(*) AS rows, count(note) AS notes, sum(n) AS total FROM t"_s);
    EXPECT_EQ(insert.ParameterCount(), 2);
    EXPECT_EQ(count.ColumnNames(), (QStringList{u"rows"_s, u"notes"_s, u"total"_s}));
    EXPECT_EQ(count.ColumnIndex(u"TOTAL"_s), 2);
    EXPECT_EQ(count.ColumnIndex(u"none"_s), -1);
    for (int n = 1; n <= 1000; ++n) {
        SqliteStatement::Run run(insert);
        run.Bind(0, n);
        if (n == 1)
            run.Bind(1, u"first"_s);
        run.Next();
        SqliteStatement::Run counted(count);
        ASSERT_TRUE(counted.Next());
        ASSERT_EQ(counted.Value(0), QVariant(qint64(n)));
    }
    SqliteStatement::Run counted(count);
    ASSERT_TRUE(counted.Next());
    EXPECT_EQ(counted.Value(1), QVariant(qint64(1))); // the note bound once stays in its run
    EXPECT_EQ(counted.Value(2), QVariant(qint64(500500)));
}

// A refused statement reports SQLite's code and message, leaves the session usable and the
// statement ready to run again; a failure of the file (here a write to a read-only session) tells
// of a lost connection.
TEST_F(SqliteStatementTest, AFailureReportsSqlitesErrorAndTheStatementRunsAgain) {
    DbRecordset::Execute(mDb, u"CREATE TABLE t (n INTEGER PRIMARY KEY)"_s);
    SqliteStatement insert(mDb, u"INSERT INTO t (n) VALUES (?)"_s);
    const auto add = [&](int n) {
        SqliteStatement::Run run(insert);
        run.Bind(0, n);
        run.Next();
    };
    add(1);
    mDb.BeginTransaction();
    add(2);
    try {
        add(1);
        FAIL() << "a duplicate key was taken";
    } catch (const CodedError& error) {
        EXPECT_TRUE(error.text().contains(u"UNIQUE constraint failed: t.n"_s)) << qPrintable(error.text());
    }
    ASSERT_EQ(mDb.Errors().size(), 1);
    EXPECT_EQ(mDb.Errors().first().number, 1555); // SQLITE_CONSTRAINT_PRIMARYKEY
    EXPECT_EQ(mDb.Errors().first().state, u"1555"_s);
    EXPECT_FALSE(mDb.LostConnection());
    add(3);
    mDb.CommitTransaction();
    EXPECT_EQ(DbRecordset::Open(mDb, u"SELECT count(*) AS n FROM t"_s).Field(u"n"_s).toInt(), 3);

    mDb.Run(u"PRAGMA query_only = ON"_s);
    EXPECT_THROW(add(4), CodedError);
    EXPECT_TRUE(mDb.LostConnection()) << qPrintable(mDb.Errors().value(0).description);
    EXPECT_THROW(SqliteStatement(mDb, u"SELECT * FROM nowhere"_s), CodedError);
    EXPECT_TRUE(mDb.Errors().first().description.contains(u"no such table"_s));
    EXPECT_FALSE(mDb.LostConnection());
    EXPECT_THROW(SqliteStatement(mDb, u"SELECT 1; SELECT 2"_s), CodedError);
}

// Statements kept by a procedure or by the connection go when the connection closes, so that SQLite really
// closes the file (its write-ahead log is folded back and removed); the reopened connection prepares anew.
TEST_F(SqliteStatementTest, KeptStatementsLetTheConnectionCloseAndComeBackAfterReopening) {
    for (const QString& statement : {
             u"CREATE TABLE t (n INTEGER)"_s,
             u"CREATE TABLE zum_procedures (name TEXT PRIMARY KEY COLLATE NOCASE, body TEXT)"_s,
             u"INSERT INTO zum_procedures VALUES ('ADD', 'INSERT INTO t (n) VALUES (:n)\n;;\n"
             u"SELECT count(*) AS rows FROM t')"_s,
         })
        DbRecordset::Execute(mDb, statement);
    DbCommand add(mDb, u"ADD"_s);
    add.AppendParameter(u"n"_s, DbParamType::Int32, DbParamDirection::Input);
    add.AppendParameter(u"rows"_s, DbParamType::Int32, DbParamDirection::Output);
    add.setValue(u"n"_s, 1);
    add.Execute();
    EXPECT_EQ(add.Value(u"rows"_s), QVariant(1));
    EXPECT_EQ(DbRecordset::Open(mDb, u"SELECT count(*) AS n FROM t WHERE n = ?"_s, {1}).Field(u"n"_s), 1);
    const QString log = mDir.path() + u"/PLANT1.db-wal"_s;
    EXPECT_TRUE(QFile::exists(log));
    mDb.Close();
    EXPECT_FALSE(QFile::exists(log)) << "the file stayed open";
    EXPECT_THROW(SqliteStatement(mDb, u"SELECT 1"_s), CodedError);
    mDb.Open();
    add.Execute();
    EXPECT_EQ(add.Value(u"rows"_s), QVariant(2));
}

} // namespace
