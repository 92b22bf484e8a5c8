/*
 * Checks how DbDriverSettings::From turns a provider-style connection string and a timeout in
 * seconds into the Qt driver, database name, host, port, credentials and connect options of each
 * backend. settingsOf wraps the text in DbConnectionString, so each case reads as one string in
 * and one settings value out. Unknown providers and missing databases are expected to throw
 * CodedError with a DbError number.
 */
#include "sql/DbDriverSettings.h"

#include "sql/DbConnectionString.h"
#include "sql/DbError.h"
#include "util/CodedError.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The default of 15 seconds shows up in the SQLite case as QSQLITE_BUSY_TIMEOUT=15000, in
// milliseconds.
DbDriverSettings settingsOf(const QString& text, int timeoutS = 15) {
    return DbDriverSettings::From(DbConnectionString(text), timeoutS);
}

TEST(DbDriverSettings, SqliteOpensAnExistingFileNamedAfterTheCatalog) {
    const DbDriverSettings s =
        settingsOf(u"Provider=SQLite;Data Source=/srv/tide well;Initial Catalog=PLANT1;"_s);
    EXPECT_EQ(s.backend, DbBackend::Sqlite);
    EXPECT_EQ(s.driver, u"QSQLITE"_s);
    // The file is Data Source joined with the catalog plus ".db", with the space kept.
    EXPECT_EQ(s.sqliteFile, u"/srv/tide well/PLANT1.db"_s);
    // A file URI with the space percent-encoded; SQLite's mode=rw opens read-write but does not
    // create a missing file.
    EXPECT_EQ(s.databaseName, u"file:///srv/tide%20well/PLANT1.db?mode=rw"_s);
    EXPECT_EQ(s.connectOptions, u"QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=15000"_s);
    // The Oracle form names the schema as the user.
    EXPECT_EQ(settingsOf(u"Provider=SQLite;Data Source=/d/;User ID=RIROZIR;Password=x"_s).sqliteFile,
              u"/d/RIROZIR.db"_s);
}

TEST(DbDriverSettings, PostgresTakesHostPortAndTheCatalogInLowerCase) {
    const struct {
        QString text;
        QString host;
        int port;
    } cases[] = {
        {u"Provider=PostgreSQL;Data Source=/tmp/pg/socket:55439;Initial Catalog=PLANT_2;User ID=VODAZU;"_s,
         u"/tmp/pg/socket"_s, 55439},
        {u"Provider=PostgreSQL;Data Source=db.example;Initial Catalog=PLANT_2;Port=6000"_s, u"db.example"_s,
         6000},
        {u"Provider=PostgreSQL;Data Source=db.example:5000;Initial Catalog=PLANT_2;Port=6000"_s,
         u"db.example"_s, 6000},
        {u"Provider=PostgreSQL;Data Source=[::1]:5433;Initial Catalog=PLANT_2"_s, u"::1"_s, 5433},
    };
    for (const auto& c : cases) {
        // A timeout of 7 is expected to end the options as connect_timeout=7, after the fixed
        // keepalive settings.
        const DbDriverSettings s = settingsOf(c.text, 7);
        EXPECT_EQ(s.backend, DbBackend::Postgres);
        EXPECT_EQ(s.hostName, c.host) << qPrintable(c.text);
        EXPECT_EQ(s.port, c.port) << qPrintable(c.text);
        EXPECT_EQ(s.databaseName, u"plant_2"_s);
        EXPECT_EQ(
            s.connectOptions,
            u"keepalives=1;keepalives_idle=30;keepalives_interval=10;keepalives_count=3;connect_timeout=7"_s);
    }
    // Without a catalog, User ID names the database in lower case while the user name keeps its
    // case.
    const DbDriverSettings oracleForm =
        settingsOf(u"Provider=PostgreSQL;Data Source=h;User ID=PLANT1;Password=secret"_s);
    EXPECT_EQ(oracleForm.databaseName, u"plant1"_s);
    EXPECT_EQ(oracleForm.userName, u"PLANT1"_s);
    EXPECT_EQ(oracleForm.password, u"secret"_s);
}

TEST(DbDriverSettings, OdbcProvidersBuildTheDriverConnectionString) {
    const struct {
        QString text;
        QString odbc;
    } cases[] = {
        {u"Provider=SQLNCLI;Persist Security Info=False;Data Source=SRV\\INST;Initial Catalog=PLANT_2;User "
         u"ID=VODAZU;Password=abcde;OLE DB Services =-2;Application Name=47105;Port=1433"_s,
         u"DRIVER={ODBC Driver 18 for SQL Server};SERVER=SRV\\INST;DATABASE=PLANT_2;UID=VODAZU;PWD=abcde;"
         u"APP=47105;Port=1433;"_s},
        {u"Provider=MSOLEDBSQL;Data Source=S;Initial Catalog=C;User ID=U;Password=\"p;w\""_s,
         u"DRIVER={ODBC Driver 18 for SQL Server};SERVER=S;DATABASE=C;UID=U;PWD={p;w};"_s},
        {u"Provider=OraOLEDB.Oracle;Persist Security Info=False;Data Source=TIDE;User ID=PLANT1;Password=pw;"_s,
         u"DRIVER={Oracle ODBC Driver};DBQ=TIDE;UID=PLANT1;PWD=pw;"_s},
        {u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/data/lims.mdb"_s,
         u"DRIVER={MDBTools};DBQ=/data/lims.mdb;"_s},
        {u"Provider=MSDASQL;Driver={PostgreSQL Unicode};Server=/tmp/s;Port=5;Database=d;Uid=u;"_s,
         u"Driver={PostgreSQL Unicode};Server=/tmp/s;Port=5;Database=d;Uid=u;"_s},
        {u"Provider=MSDASQL;Driver=SQLite3;Database=/tmp/a b.db"_s,
         u"Driver={SQLite3};Database={/tmp/a b.db};"_s},
    };
    for (const auto& c : cases) {
        const DbDriverSettings s = settingsOf(c.text);
        EXPECT_EQ(s.backend, DbBackend::Odbc);
        EXPECT_EQ(s.driver, u"QODBC"_s);
        EXPECT_EQ(s.databaseName, c.odbc) << qPrintable(c.text);
        // Each case binds columns exactly when it is not read-only.
        EXPECT_EQ(s.bindsColumns, !s.readOnly) << qPrintable(c.text);
    }
    // Access through Jet is read-only; with a timeout of 0 the only option is the read-only access
    // mode.
    const DbDriverSettings access = settingsOf(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/x.mdb"_s, 0);
    EXPECT_TRUE(access.readOnly);
    EXPECT_FALSE(access.bindsColumns);
    EXPECT_EQ(access.connectOptions, u"SQL_ATTR_ACCESS_MODE=SQL_MODE_READ_ONLY"_s);
}

TEST(DbDriverSettings, OdbcDriverNamesComeFromTheEnvironment) {
    // The SQL Server driver name is read from the environment when From runs, and the variable is
    // removed straight after so other tests see the default.
    qputenv("K47105_ODBC_SQLSERVER_DRIVER", "FreeTDS");
    const QString odbc =
        settingsOf(u"Provider=SQLNCLI;Data Source=S;Initial Catalog=C;User ID=U;Password=p"_s).databaseName;
    qunsetenv("K47105_ODBC_SQLSERVER_DRIVER");
    EXPECT_EQ(odbc, u"DRIVER={FreeTDS};SERVER=S;DATABASE=C;UID=U;PWD=p;"_s);
}

TEST(DbDriverSettings, UnknownProviderOrMissingDatabaseFails) {
    const struct {
        QString text;
        int number;
        QString text_contains;
    } cases[] = {
        {u"Provider=SQLOLEDB.1;Data Source=S"_s, DbError::ProviderNotFound, u"SQLOLEDB.1"_s},
        {u"Data Source=S"_s, DbError::ProviderNotFound, u"Provider"_s},
        {u"Provider=SQLite;Data Source=/d"_s, DbError::GenericNumber, u"no database"_s},
        {u"Provider=PostgreSQL;Data Source=h"_s, DbError::GenericNumber, u"no database"_s},
    };
    for (const auto& c : cases) {
        try {
            settingsOf(c.text);
            ADD_FAILURE() << "no error for " << qPrintable(c.text);
        } catch (const CodedError& e) {
            EXPECT_EQ(e.number(), c.number) << qPrintable(c.text);
            EXPECT_TRUE(e.text().contains(c.text_contains)) << qPrintable(e.text());
        }
    }
}

} // namespace
