// Queries read on the libpq handle (PgRows, behind DbRecordset::Open on PostgreSQL), held to what
// QtSql's own PostgreSQL driver reads from the same statement on the same session.
#include "sql/PgRows.h"

#include "ReadRows.h"
#include "sql/DbConnection.h"
#include "sql/DbRecordset.h"
#include "support/PostgresTestDatabase.h"
#include "util/CodedError.h"
#include "util/OleDate.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

class PgRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        K47105_REQUIRE_TEST_PG();
        mPg = std::make_unique<PostgresTestDatabase>();
        ASSERT_TRUE(mPg->IsReady());
        mDb.setConnectionString(mPg->ConnectionString());
        mDb.Open();
    }

    void CreateValues() {
        DbRecordset::Execute(
            mDb, u"CREATE TABLE vals (n integer, s smallint, b bigint, d numeric(12,3), nn numeric, r real, "
                 u"x double precision, flag boolean, day date, clock time, clocktz timetz, stamp timestamp, "
                 u"stamptz timestamptz, raw bytea, t text, v varchar(12), c char(5), o oid, u uuid, j json, "
                 u"span interval)"_s);
        // Every fifth row null but for n; texts empty, not ASCII, or with quotes and marks in them.
        const auto nullOnFifth = [](const QString& value) -> QString {
            return u"CASE WHEN i % 5 <> 0 THEN "_s + value + u" END"_s;
        };
        const QStringList values{
            u"i"_s,
            nullOnFifth(u"i % 100 - 50"_s),
            nullOnFifth(u"i * 10000000000 * (1 - 2 * (i % 2))"_s),
            nullOnFifth(u"i + 0.125"_s),
            nullOnFifth(u"CASE i WHEN 3 THEN 'NaN' ELSE i / 7.0 END"_s),
            nullOnFifth(u"i + 0.1"_s),
            nullOnFifth(u"CASE i WHEN 4 THEN 'NaN' WHEN 6 THEN 'Infinity' WHEN 8 THEN '-Infinity' "
                        u"ELSE i / 3.0 END::float8"_s),
            nullOnFifth(u"i % 2 = 0"_s),
            nullOnFifth(u"date '2025-06-02' + i"_s),
            nullOnFifth(u"time '13:01:02.5' + i * interval '1 minute'"_s),
            nullOnFifth(u"timetz '13:01:02+02'"_s),
            nullOnFifth(u"timestamp '2025-03-30 01:30:00.25' + i * interval '17 minutes'"_s),
            nullOnFifth(u"timestamptz '2025-06-02 13:00:00.25+00' + i * interval '7 hours'"_s),
            nullOnFifth(u"decode('00ff275c' || lpad(to_hex(i), 2, '0'), 'hex')"_s),
            nullOnFifth(u"CASE i % 3 WHEN 0 THEN '' WHEN 1 THEN 'Grüße € 水 😀 ' || i ELSE 'it''s ?' END"_s),
            nullOnFifth(u"'v' || i"_s),
            nullOnFifth(u"'c'"_s),
            nullOnFifth(u"i::oid"_s),
            nullOnFifth(u"md5(i::text)::uuid"_s),
            nullOnFifth(u"json_build_object('i', i)"_s),
            nullOnFifth(u"i * interval '1 day 2 hours'"_s)};
        DbRecordset::Execute(mDb, u"INSERT INTO vals SELECT "_s + values.join(u", "_s) +
                                      u" FROM generate_series(1, 40) AS g(i)"_s);
    }

    using Rows = ReadRows;
    // The rows as QtSql's driver reads them, through the connection's own QtSql path.
    Rows ReadByQtSql(const QString& sql, const QVariantList& values) {
        Rows rows;
        mDb.RunKept(sql, values, [&](QSqlQuery& query) { rows = ReadRows::Of(query); });
        return rows;
    }
    Rows ReadByRecordset(const QString& sql, const QVariantList& values) {
        DbRecordset recordset = DbRecordset::Open(mDb, sql, values);
        return ReadRows::Of(recordset);
    }
    // Both readers, held to each other; the differences are reported, the rows given back.
    Rows ExpectReadAlike(const QString& sql, const QVariantList& values);

    // The error the statement raises (an empty one when it runs).
    DbError ErrorOf(const std::function<void()>& statement) {
        try {
            statement();
        } catch (const CodedError&) {
            return mDb.Errors().value(0);
        }
        ADD_FAILURE() << "no error";
        return {};
    }

    // Statements of this connection the server holds prepared under the names given here.
    int KeptOnServer(const QString& sql) {
        return DbRecordset::Open(mDb,
                                 u"SELECT count(*) AS n FROM pg_prepared_statements "
                                 u"WHERE name LIKE 'k47105\\_stmt\\_%' AND statement = ?"_s,
                                 {PgRows::NumberedPlaceholders(sql)})
            .Field(u"n"_s)
            .toInt();
    }

    std::unique_ptr<PostgresTestDatabase> mPg;
    DbConnection mDb;
};

std::string describe(const QVariant& value) {
    return std::string(value.typeName() ? value.typeName() : "invalid") + (value.isNull() ? " null " : " ") +
           value.toString().toStdString();
}

bool same(const QVariant& read, const QVariant& wanted) {
    if (read.metaType() != wanted.metaType() || read.isNull() != wanted.isNull() ||
        read.toString() != wanted.toString())
        return false;
    if (read.metaType() == QMetaType::fromType<double>() && std::isnan(read.toDouble()))
        return std::isnan(wanted.toDouble());
    if (read.metaType() == QMetaType::fromType<QDateTime>() &&
        read.toDateTime().timeSpec() != wanted.toDateTime().timeSpec())
        return false;
    return read == wanted;
}

PgRowsTest::Rows PgRowsTest::ExpectReadAlike(const QString& sql, const QVariantList& values) {
    const Rows expected = ReadByQtSql(sql, values);
    const Rows read = ReadByRecordset(sql, values);
    EXPECT_EQ(read.names, expected.names) << sql.toStdString();
    EXPECT_EQ(read.values.size(), expected.values.size()) << sql.toStdString();
    int differences = 0;
    for (qsizetype row = 0; row < std::min(read.values.size(), expected.values.size()); ++row)
        for (qsizetype column = 0; column < read.names.size(); ++column) {
            const QVariant& value = read.values[row][column];
            const QVariant& wanted = expected.values[row].value(column);
            if (!same(value, wanted) && ++differences <= 10)
                ADD_FAILURE() << sql.toStdString() << ", row " << row << ", "
                              << read.names[column].toStdString() << ": " << describe(value)
                              << " where QtSql reads " << describe(wanted);
        }
    EXPECT_EQ(differences, 0);
    return read;
}

// Every type QtSql's driver tells apart, nulls of each, in session time zones of whole and of
// broken hours; bound (the kept statement again with new values) and unbound.
TEST_F(PgRowsTest, RowsComeOutAsQtSqlsDriverReadsThem) {
    CreateValues();
    const QString bound = u"SELECT * FROM vals WHERE n > ? ORDER BY n"_s;
    for (const QString& zone : {u"UTC"_s, u"Europe/Berlin"_s, u"Asia/Kolkata"_s, u"America/St_Johns"_s}) {
        SCOPED_TRACE(zone.toStdString());
        DbRecordset::Execute(mDb, u"SET TIME ZONE '"_s + zone + u"'"_s);
        for (const int after : {0, 30, 0})
            EXPECT_EQ(ExpectReadAlike(bound, {after}).values.size(), 40 - after);
        EXPECT_EQ(ExpectReadAlike(u"SELECT * FROM vals ORDER BY n"_s, {}).values.size(), 40);
    }
    EXPECT_EQ(KeptOnServer(bound), 1);
}

// Values go as QtSql sends them: numbers, texts with quotes and marks, null texts, date-times as
// the wall clock reads them. Types sent otherwise there are left to it.
TEST_F(PgRowsTest, BoundValuesReachTheServerAsQtSqlSendsThem) {
    const QString sql = u"SELECT CAST(? AS text) AS v, CAST(? AS text) IS NULL AS missing"_s;
    const QDateTime stamp(QDate(2025, 3, 30), QTime(2, 30, 0, 250)); // skipped by daylight saving in Europe
    for (const QVariant& value :
         {QVariant(42), QVariant(qlonglong(-1) << 40), QVariant(u"it's ? \"quoted\" $1"_s),
          QVariant(u"Grüße 水"_s), QVariant(u""_s), QVariant(QString()), QVariant(),
          QVariant(QMetaType::fromType<int>()), QVariant(stamp), QVariant(QDate(2025, 6, 2)),
          QVariant::fromValue(OleDate::fromWallClock(QDate(2025, 6, 2), 1500)), QVariant(2.5), QVariant(true),
          QVariant(QByteArray("\x01'", 2))}) {
        SCOPED_TRACE(describe(value));
        EXPECT_EQ(ExpectReadAlike(sql, {value, value}).values.size(), 1);
    }
    // A text where the server wants a number is read as the number's text would be.
    for (const QVariant& value : {QVariant(u"7"_s), QVariant(7), QVariant(qlonglong(7))})
        EXPECT_EQ(ExpectReadAlike(u"SELECT i FROM generate_series(1, 9) AS g(i) WHERE i = ?"_s, {value})
                      .values.value(0)
                      .value(0),
                  QVariant(7));
}

TEST(PgRows, NumbersTheMarksOutsideQuotesAsQtSqlDoes) {
    const struct {
        QString sql;
        QString numbered;
    } cases[] = {
        {u"SELECT ? + ?"_s, u"SELECT $1 + $2"_s},
        {u"SELECT '?', \"?\", `?`, ?"_s, u"SELECT '?', \"?\", `?`, $1"_s},
        {u"SELECT 'it''s ?' || ?"_s, u"SELECT 'it''s ?' || $1"_s},
        {u"SELECT \"a'b\" FROM t WHERE c = '\"' AND d = ?"_s,
         u"SELECT \"a'b\" FROM t WHERE c = '\"' AND d = $1"_s},
        {u"SELECT [?] FROM t"_s, u"SELECT [$1] FROM t"_s},
        {u"SELECT 1"_s, u"SELECT 1"_s},
    };
    for (const auto& [sql, numbered] : cases)
        EXPECT_EQ(PgRows::NumberedPlaceholders(sql), numbered) << sql.toStdString();
}

// Marks inside quotes stay text; names come as the server gives them.
TEST_F(PgRowsTest, MarksInsideQuotesAreNoParameters) {
    const Rows rows =
        ExpectReadAlike(u"SELECT 'it''s ?' AS Quoted, 1 AS \"Mixed?\", CAST(? AS text) || '?' AS "
                        u"joined, CAST(? AS integer) * 2 AS twice"_s,
                        {u"a"_s, 21});
    EXPECT_EQ(rows.names, (QStringList{u"quoted"_s, u"Mixed?"_s, u"joined"_s, u"twice"_s}));
    EXPECT_EQ(rows.values, (QList<QVariantList>{{u"it's ?"_s, 1, u"a?"_s, 42}}));
}

// Too few or too many values fail as they always have, and the statement still runs with the
// right number.
TEST_F(PgRowsTest, AWrongNumberOfValuesFailsAsBefore) {
    const QString sql = u"SELECT CAST(? AS integer) + CAST(? AS integer) AS total"_s;
    for (const QVariantList& values : {QVariantList{1}, QVariantList{1, 2, 3}}) {
        const DbError error = ErrorOf([&] { DbRecordset::Open(mDb, sql, values); });
        EXPECT_EQ(error.number, 42601); // an SQLSTATE of digits is the number
        EXPECT_EQ(error.state, u"42601"_s);
        EXPECT_TRUE(error.description.contains(u"wrong number of parameters"_s))
            << error.description.toStdString();
        EXPECT_FALSE(mDb.LostConnection());
        EXPECT_EQ(DbRecordset::Open(mDb, sql, {1, 2}).Field(u"total"_s), QVariant(3));
    }
}

// A refused query reports what QtSql's driver reports and leaves the session usable; a kept one
// that failed is prepared again, also when its columns changed under it.
TEST_F(PgRowsTest, AFailedQueryKeepsTheSessionAndRunsOnceItCan) {
    const QString unbound = u"SELECT n FROM later"_s;
    const DbError expected = ErrorOf([&] { mDb.RunKept(unbound, {}, [](QSqlQuery&) {}); });
    const DbError error = ErrorOf([&] { DbRecordset::Open(mDb, unbound); });
    EXPECT_EQ(error.number, expected.number);
    EXPECT_EQ(error.description, expected.description);
    EXPECT_EQ(error.state, u"42P01"_s);
    EXPECT_EQ(error.state, expected.state);
    EXPECT_FALSE(mDb.LostConnection());

    const QString sql = u"SELECT n FROM later WHERE n = ?"_s;
    const DbError refused = ErrorOf([&] { DbRecordset::Open(mDb, sql, {1}); });
    EXPECT_EQ(refused.state, u"42P01"_s);
    EXPECT_TRUE(refused.description.endsWith(u"(42P01)"_s)) << refused.description.toStdString();
    EXPECT_FALSE(mDb.LostConnection());

    DbRecordset::Execute(mDb, u"CREATE TABLE later (n integer)"_s);
    DbRecordset::Execute(mDb, u"INSERT INTO later (n) VALUES (1)"_s);
    EXPECT_EQ(DbRecordset::Open(mDb, sql, {1}).Field(u"N"_s), QVariant(1));
    EXPECT_EQ(DbRecordset::Open(mDb, sql, {2}).RecordCount(), 0);

    DbRecordset::Execute(mDb, u"ALTER TABLE later ALTER COLUMN n TYPE bigint"_s);
    EXPECT_THROW(DbRecordset::Open(mDb, sql, {1}), CodedError); // the server's cached plan
    EXPECT_FALSE(mDb.LostConnection());
    EXPECT_EQ(DbRecordset::Open(mDb, sql, {1}).Field(u"n"_s), QVariant(qulonglong(1)));
    EXPECT_EQ(KeptOnServer(sql), 1);

    mDb.BeginTransaction();
    EXPECT_THROW(DbRecordset::Open(mDb, sql, {u"one"_s}), CodedError);
    mDb.RollbackTransaction();
    EXPECT_EQ(DbRecordset::Open(mDb, sql, {1}).RecordCount(), 1);
}

// A session the server ends is reported lost, to kept and unkept queries; a new session reads again.
TEST_F(PgRowsTest, AnEndedSessionIsALostConnection) {
    const QString sql = u"SELECT CAST(? AS integer) + 1 AS next"_s;
    EXPECT_EQ(DbRecordset::Open(mDb, sql, {1}).Field(u"next"_s), QVariant(2));
    const QVariant pid = DbRecordset::Open(mDb, u"SELECT pg_backend_pid() AS pid"_s).Field(u"pid"_s);
    DbConnection other;
    other.setConnectionString(mPg->ConnectionString());
    other.Open();
    EXPECT_EQ(DbRecordset::Open(other, u"SELECT pg_terminate_backend(?) AS done"_s, {pid}).Field(u"done"_s),
              QVariant(true));
    EXPECT_THROW(DbRecordset::Open(mDb, sql, {2}), CodedError);
    EXPECT_TRUE(mDb.LostConnection()) << mDb.Errors().first().description.toStdString();
    EXPECT_THROW(DbRecordset::Open(mDb, u"SELECT 1 AS one"_s), CodedError);
    EXPECT_TRUE(mDb.LostConnection()) << mDb.Errors().first().description.toStdString();
    mDb.Close();
    mDb.Open();
    EXPECT_EQ(DbRecordset::Open(mDb, sql, {2}).Field(u"next"_s), QVariant(3));
    EXPECT_EQ(DbRecordset::Open(mDb, u"SELECT 1 AS one"_s).Field(u"one"_s), QVariant(1));
}

} // namespace
