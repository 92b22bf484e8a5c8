// Queries read on the ODBC handle (OdbcRows, behind DbRecordset::Open) through each ODBC driver here,
// held to what QtSql's own ODBC driver reads from the same statement.
#include "sql/OdbcRows.h"

#include "OdbcDriverTest.h"
#include "sql/DbRecordset.h"
#include "util/CodedError.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>
#include <iostream>

using namespace Qt::StringLiterals;

namespace {

// The inserts below take n from this count: 20,000 and 70,000 characters give n = 602 and 607,
// SQLite's long varchar n = 610. The second query's n < 605 keeps only 602 of these.
constexpr int GeneratedRows = 600; // more than one block of fetched rows

// Fills vals once per test through the driver under test; ReadByQtSql gives the rows the reader is
// held to.
class OdbcRowsTest : public OdbcDriverTest {
protected:
    void SetUp() override {
        OdbcDriverTest::SetUp();
        // The base SetUp may have skipped the test or failed an assertion, and a fatal failure
        // there only returns from that function, so this one must stop before it uses mDb.
        if (HasFatalFailure() || IsSkipped())
            return;
        // The columns differ only in the binary type, bytea on PostgreSQL and blob on SQLite,
        // picked by Dialect from the test parameter.
        DbRecordset::Execute(mDb, u"CREATE TABLE vals (n integer, s smallint, b bigint, d numeric(10,2), "
                                  u"r real, x double precision, t text, v varchar(12), c char(5), "
                                  u"stamp timestamp, day date, clock time, flag boolean, raw "_s +
                                      Dialect(u"bytea)"_s, u"blob)"_s));
        // Every seventh row null but for n; texts empty, not ASCII, or short.
        const auto nullOnSeventh = [](const QString& value) -> QString {
            // A CASE with no ELSE gives null, so for i = 7, 14, 21 and so on every wrapped column
            // is null while n still holds i.
            return u"CASE WHEN i % 7 <> 0 THEN "_s + value + u" END"_s;
        };
        // One expression per column of vals, in order; n takes i unwrapped so every row keeps its
        // number.
        QStringList values{
            u"i"_s,
            nullOnSeventh(u"i % 100"_s),
            nullOnSeventh(u"i * 10000000000"_s),
            nullOnSeventh(u"i + 0.25"_s),
            nullOnSeventh(u"i + 0.5"_s),
            nullOnSeventh(u"i / 8.0"_s),
            nullOnSeventh(u"CASE i % 3 WHEN 0 THEN '' WHEN 1 THEN 'Grüße €' ELSE 'row ' || i END"_s),
            nullOnSeventh(u"'v' || i"_s),
            nullOnSeventh(u"'c'"_s)};
        // On SQLite the time columns get fixed texts, the date comes from date() adding i days,
        // and the flag is the integer i % 2.
        values << nullOnSeventh(Dialect(u"timestamp '2025-06-02 13:00:00.25' + i * interval '1 minute'"_s,
                                        u"'2025-06-02 13:00:00.25'"_s))
               << nullOnSeventh(
                      Dialect(u"date '2025-06-02' + i"_s, u"date('2025-06-02', '+' || i || ' days')"_s))
               << nullOnSeventh(Dialect(u"time '13:01:02'"_s, u"'13:01:02'"_s))
               << nullOnSeventh(Dialect(u"i % 2 = 0"_s, u"i % 2"_s))
               << nullOnSeventh(Dialect(u"decode('0102', 'hex')"_s, u"x'0102'"_s));
        // The recursive count runs i from 1 to GeneratedRows on both databases and inserts one row
        // per i.
        DbRecordset::Execute(mDb,
                             u"WITH RECURSIVE g(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM g WHERE i < "_s +
                                 QString::number(GeneratedRows) + u") INSERT INTO vals SELECT "_s +
                                 values.join(u", "_s) + u" FROM g"_s);
        // Texts longer than any room a column starts with, one longer than any bound.
        for (const qsizetype length : {20'000, 70'000})
            DbRecordset::Execute(
                mDb, u"INSERT INTO vals (n, t) VALUES (?, ?)"_s,
                {GeneratedRows + int(length / 10'000), QString(QString(length, u'x') + u"end"_s)});
        // At n = 610 this row is read only by the first query, which has no upper bound on n.
        if (GetParam() == OdbcDriver::Sqlite) // SQLite keeps a text longer than its declared size
            DbRecordset::Execute(mDb, u"INSERT INTO vals (n, v) VALUES (?, ?)"_s,
                                 {GeneratedRows + 10, QString(300, u'v')});
    }

    // The rows as QtSql's ODBC driver reads them, with the column names first.
    QList<QVariantList> ReadByQtSql(const QString& sql, const QVariantList& values) {
        // The query runs on the connection's own QSqlDatabase, so both readers see the same
        // session and data.
        QSqlQuery query(mDb.database());
        query.setForwardOnly(true);
        EXPECT_TRUE(query.prepare(sql)) << query.lastError().text().toStdString();
        for (const QVariant& value : values)
            query.addBindValue(value);
        EXPECT_TRUE(query.exec()) << query.lastError().text().toStdString();
        // The names lead the returned list, so row r of the data is at index r + 1.
        QVariantList names;
        for (int column = 0; column < query.record().count(); ++column)
            names << query.record().fieldName(column);
        QList<QVariantList> rows{names};
        while (query.next()) {
            QVariantList row;
            for (int column = 0; column < names.size(); ++column)
                row << query.value(column);
            rows << row;
        }
        return rows;
    }
};

// Type name, a null mark and the text, cut to 20 characters with its full length after it, e.g. a
// 70,003-character text prints 20 x's and "... (70003)".
std::string describe(const QVariant& value) {
    const QString text = value.toString();
    return std::string(value.typeName() ? value.typeName() : "invalid") + (value.isNull() ? " null " : " ") +
           (text.size() > 20 ? text.left(20) + u"... ("_s + QString::number(text.size()) + u")"_s : text)
               .toStdString();
}

// Every column, some read piece by piece; then the columns that are bound, in blocks of rows where
// the driver takes them, one text growing its room on the way.
TEST_P(OdbcRowsTest, RowsComeOutAsQtSqlsDriverReadsThem) {
    // The second query names every column but raw and stops below n = 605.
    for (const QString& sql : {u"SELECT * FROM vals WHERE n > ? ORDER BY n"_s,
                               u"SELECT n, s, b, d, r, x, t, v, c, stamp, day, clock, flag FROM vals "
                               u"WHERE n > ? AND n < 605 ORDER BY n"_s}) {
        for (const int after : {0, 300, 0}) { // the kept statement again, with the room it has grown
            const QList<QVariantList> expected = ReadByQtSql(sql, {after});
            ASSERT_GT(expected.size(), 1);
            DbRecordset rows = DbRecordset::Open(mDb, sql, {after});
            // The expected list has the names first, hence one entry more than the rows read.
            ASSERT_EQ(rows.RecordCount(), expected.size() - 1);
            const QStringList names = rows.FieldNames();
            // The names go through QVariant to a list of QVariants so they compare with the names
            // row.
            ASSERT_EQ(QVariant(names).toList(), expected.first());
            int differences = 0;
            for (qsizetype row = 1; row < expected.size(); ++row, rows.MoveNext())
                for (qsizetype column = 0; column < names.size(); ++column) {
                    const QVariant read = rows.Field(names[column]);
                    const QVariant wanted = expected[row][column];
                    // Type and nullness are checked as well as ==, so a value of another type that
                    // compares equal still counts as a difference.
                    if (read.metaType() == wanted.metaType() && read.isNull() == wanted.isNull() &&
                        read == wanted)
                        continue;
                    // Every difference is counted, but only the first ten are reported.
                    if (++differences <= 10)
                        ADD_FAILURE() << sql.toStdString() << ", n > " << after << ", row " << row << ", "
                                      << names[column].toStdString() << ": " << describe(read)
                                      << " where QtSql reads " << describe(wanted);
                }
            EXPECT_EQ(differences, 0);
        }
        // Printed for information only; no check rests on how many rows a fetch takes.
        std::cout << "rows a fetch: " << mDb.KeptOdbcRows(sql).RowsPerFetch() << '\n';
    }
}

TEST_P(OdbcRowsTest, AFailedQueryKeepsTheSessionAndRunsOnceItCan) {
    const QString sql = u"SELECT n FROM later WHERE n = ?"_s;
    EXPECT_THROW(DbRecordset::Open(mDb, sql, {1}), CodedError);
    // The failed query leaves exactly one error on the connection, and it carries an SQLSTATE.
    ASSERT_EQ(mDb.Errors().size(), 1);
    EXPECT_FALSE(mDb.Errors().first().state.isEmpty());
    EXPECT_FALSE(mDb.LostConnection()) << mDb.Errors().first().description.toStdString();

    DbRecordset::Execute(mDb, u"CREATE TABLE later (n integer)"_s);
    DbRecordset::Execute(mDb, u"INSERT INTO later (n) VALUES (1)"_s);
    // The same SQL text that failed earlier now runs and finds the row.
    EXPECT_EQ(DbRecordset::Open(mDb, sql, {1}).RecordCount(), 1);
    EXPECT_EQ(DbRecordset::Open(mDb, sql, {2}).RecordCount(), 0);
}

TEST_P(OdbcRowsTest, AKeptQueryReadsAgainOnANewSession) {
    const QString sql = u"SELECT v FROM vals WHERE n = ?"_s;
    EXPECT_EQ(DbRecordset::Open(mDb, sql, {1}).Field(u"v"_s).toString(), u"v1"_s);
    if (GetParam() == OdbcDriver::Postgres) { // the session ends under the kept query
        // The backend process of mDb's own session, which the other connection then ends.
        const DbRecordset pid = DbRecordset::Open(mDb, u"SELECT pg_backend_pid() AS pid"_s);
        DbConnection other;
        other.setConnectionString(mPg->ConnectionString());
        other.Open();
        DbRecordset::Open(other, u"SELECT pg_terminate_backend(?) AS done"_s, {pid.Field(u"pid"_s)});
        EXPECT_THROW(DbRecordset::Open(mDb, sql, {2}), CodedError);
        EXPECT_TRUE(mDb.LostConnection()) << mDb.Errors().first().description.toStdString();
    }
    // Closing and opening again gives a new session, on which the kept query for this SQL must
    // read again.
    mDb.Close();
    mDb.Open();
    EXPECT_EQ(DbRecordset::Open(mDb, sql, {2}).Field(u"v"_s).toString(), u"v2"_s);
}

// Each test runs once per driver, named by odbcDriverName.
INSTANTIATE_TEST_SUITE_P(Drivers, OdbcRowsTest, ::testing::Values(OdbcDriver::Postgres, OdbcDriver::Sqlite),
                         odbcDriverName);

} // namespace
