#pragma once

#include "sql/DbConnection.h"
#include "support/PostgresTestDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <string>

// Tests run through each ODBC driver here, on an empty database of their own: psqlODBC to a
// database in the test cluster, SQLite's ODBC driver to a fresh file. SetUp leaves mDb open.
enum class OdbcDriver { Postgres, Sqlite };

inline std::string odbcDriverName(const ::testing::TestParamInfo<OdbcDriver>& info) {
    return info.param == OdbcDriver::Postgres ? "psqlODBC" : "SQLiteODBC";
}

class OdbcDriverTest : public ::testing::TestWithParam<OdbcDriver> {
protected:
    void SetUp() override {
        using namespace Qt::StringLiterals;
        if (GetParam() == OdbcDriver::Postgres) {
            K47105_REQUIRE_TEST_PG();
            mPg = std::make_unique<PostgresTestDatabase>();
            ASSERT_TRUE(mPg->IsReady());
            mDb.setConnectionString(mPg->OdbcConnectionString());
        } else {
            ASSERT_TRUE(mDir.isValid());
            const QString file = mDir.path() + u"/odbc.db"_s;
            QFile empty(file);
            ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
            mDb.setConnectionString(u"Provider=MSDASQL;Driver=SQLite3;Database="_s + file + u";"_s);
        }
        mDb.Open();
    }

    // The SQL of the driver's database.
    QString Dialect(const QString& postgres, const QString& sqlite) const {
        return GetParam() == OdbcDriver::Postgres ? postgres : sqlite;
    }

    QTemporaryDir mDir;
    std::unique_ptr<PostgresTestDatabase> mPg;
    DbConnection mDb;
};
