// What a failure through psqlODBC says: a duplicate key is a verdict on the value, a lock held
// past the command time-out is about the server. QtSql's queries and the direct ODBC statement
// classify alike.
#include "OdbcDriverTest.h"
#include "sql/DbRecordset.h"
#include "sql/OdbcStatement.h"
#include "util/CodedError.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Kind = DbError::Kind;

class OdbcFailureKindTest : public OdbcDriverTest {
protected:
    Kind KindOfLastFailure() const {
        return mDb.Errors().isEmpty() ? Kind::Temporary : mDb.Errors().first().kind;
    }
};

TEST_P(OdbcFailureKindTest, ALockHeldPastTheCommandTimeOutIsTemporaryADuplicateKeyARefusal) {
    if (GetParam() != OdbcDriver::Postgres)
        GTEST_SKIP() << "a server that holds a lock";
    DbRecordset::Execute(mDb, u"CREATE TABLE vals (n integer PRIMARY KEY)"_s);
    DbRecordset::Execute(mDb, u"INSERT INTO vals (n) VALUES (1)"_s);
    OdbcStatement insert(mDb, u"INSERT INTO vals (n) VALUES (?)"_s,
                         {{DbParamType::Int32, DbParamDirection::Input}});
    insert.setValue(0, 1);
    EXPECT_THROW(insert.Execute(false), CodedError);
    EXPECT_EQ(KindOfLastFailure(), Kind::Refusal) << mDb.Errors().first().description.toStdString();
    EXPECT_THROW(DbRecordset::Execute(mDb, u"INSERT INTO vals (n) VALUES (1)"_s), CodedError);
    EXPECT_EQ(KindOfLastFailure(), Kind::Refusal) << mDb.Errors().first().description.toStdString();

    mDb.Close();
    mDb.setCommandTimeout(1);
    mDb.Open();
    DbConnection holder;
    holder.setConnectionString(mPg->ConnectionString());
    holder.Open();
    // Should the time-out not hold, the server ends the holder and the insert goes through.
    holder.Run(u"SET idle_in_transaction_session_timeout = '8s'"_s);
    holder.BeginTransaction();
    holder.Run(u"LOCK TABLE vals IN ACCESS EXCLUSIVE MODE"_s);

    OdbcStatement direct(mDb, u"INSERT INTO vals (n) VALUES (?)"_s,
                         {{DbParamType::Int32, DbParamDirection::Input}});
    direct.setValue(0, 2);
    QElapsedTimer waited;
    waited.start();
    EXPECT_THROW(direct.Execute(false), CodedError);
    EXPECT_LT(waited.elapsed(), 5000);
    EXPECT_EQ(KindOfLastFailure(), Kind::Temporary);
    EXPECT_THROW(DbRecordset::Execute(mDb, u"INSERT INTO vals (n) VALUES (3)"_s), CodedError);
    EXPECT_EQ(KindOfLastFailure(), Kind::Temporary);
    EXPECT_LT(waited.elapsed(), 5000);
    holder.RollbackTransaction();
}

INSTANTIATE_TEST_SUITE_P(Drivers, OdbcFailureKindTest,
                         ::testing::Values(OdbcDriver::Postgres, OdbcDriver::Sqlite), odbcDriverName);

} // namespace
