/*
 * Checks how DbConnection opens, fails, closes and reports failures on the SQLite, PostgreSQL and
 * ODBC backends, and how commands and rows behave once their connection is gone. ExpectOpenFails
 * is shared by the open tests and requires the thrown CodedError and the connection's error list
 * to agree. QtWarnings replaces Qt's message handler for the scope of one instance and gathers
 * warnings into a static list, so a test can require that tearing down a connection emits none.
 * The parameterised loss test runs one body per backend; its PostgreSQL and ODBC runs are guarded
 * by K47105_REQUIRE_TEST_PG and use a PostgresTestDatabase.
 */
#include "sql/DbConnection.h"

#include "sql/DbCommand.h"
#include "sql/DbError.h"
#include "sql/DbRecordset.h"
#include "sql/DbUpdatableRow.h"
#include "support/PostgresTestDatabase.h"
#include "util/CodedError.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Opens and expects a failure whose text holds `mention`, reported alike by the throw and the error list.
void ExpectOpenFails(const QString& connectionString, const QString& mention) {
    DbConnection db;
    db.setConnectionString(connectionString);
    try {
        // Open is expected to throw, so reaching the next line means the connection string was
        // accepted.
        db.Open();
        ADD_FAILURE() << "opened " << qPrintable(connectionString);
    } catch (const CodedError& e) {
        EXPECT_TRUE(e.text().contains(mention, Qt::CaseInsensitive))
            << qPrintable(e.text()) << " lacks " << qPrintable(mention);
        EXPECT_NE(e.number(), 0);
        // A failed open must record exactly one error, and its number and description must match
        // the exception, so the list and the throw cannot disagree.
        ASSERT_EQ(db.Errors().size(), 1);
        EXPECT_EQ(db.Errors()[0].number, e.number());
        EXPECT_EQ(db.Errors()[0].description, e.text());
    }
    // Checked on both paths: after a refused open the connection must not report itself open.
    EXPECT_FALSE(db.IsOpen());
}

TEST(DbConnection, OpenFailsClearly) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The catalog names a file that does not exist, and the message is expected to name it as
    // catalog plus ".db".
    ExpectOpenFails(u"Provider=SQLite;Data Source="_s + dir.path() + u";Initial Catalog=NOPE;"_s,
                    u"NOPE.db"_s);
    EXPECT_FALSE(QFile::exists(dir.path() + u"/NOPE.db"_s)); // no empty database left in its place
    // SQLOLEDB.1 is not a known provider, so the failure is expected to name the provider string.
    ExpectOpenFails(u"Provider=SQLOLEDB.1;Data Source=x;Initial Catalog=y"_s, u"SQLOLEDB.1"_s);
    // The provider is known but the ODBC driver is not, and "driver" is matched without regard to
    // case.
    ExpectOpenFails(u"Provider=MSDASQL;Driver={No Such Driver};Server=x"_s, u"driver"_s);
}

TEST(DbConnection, PostgresOpensTheCatalogInLowerCaseWithTheCommandTimeout) {
    K47105_REQUIRE_TEST_PG();
    PostgresTestDatabase pg;
    ASSERT_TRUE(pg.IsReady());
    const QString base = u"Provider=PostgreSQL;Data Source="_s + pg.host() + u";Port="_s +
                         QString::number(pg.port()) + u";User ID="_s + pg.user() + u";Initial Catalog="_s;
    DbConnection db;
    // The catalog is passed in upper case, yet current_database() below must return the test
    // database's own name.
    db.setConnectionString(base + pg.name().toUpper());
    // A command timeout of 7 seconds is expected to show as PostgreSQL's statement_timeout of "7s"
    // on the opened session.
    db.setCommandTimeout(7);
    db.Open();
    EXPECT_TRUE(db.IsOpen());
    EXPECT_EQ(db.backend(), DbBackend::Postgres);
    EXPECT_EQ(DbRecordset::Open(db, u"SELECT current_database() AS db"_s).Field(u"db"_s).toString(),
              pg.name());
    EXPECT_EQ(DbRecordset::Open(db, u"SHOW statement_timeout"_s).Field(u"statement_timeout"_s).toString(),
              u"7s"_s);
    db.Close();
    EXPECT_FALSE(db.IsOpen());
    // Once closed, any query on the connection must throw CodedError.
    EXPECT_THROW(DbRecordset::Open(db, u"SELECT 1"_s), CodedError);

    // A database the server lacks must fail the same way, with its name in the text.
    ExpectOpenFails(base + u"k47105_no_such_db"_s, u"k47105_no_such_db"_s);
}

// Collects Qt's warnings, such as QSqlDatabase's "connection is still in use".
class QtWarnings {
public:
    // The handler in place before is kept so the destructor can put it back.
    QtWarnings() { sPrevious = qInstallMessageHandler(&QtWarnings::handle); }
    ~QtWarnings() { qInstallMessageHandler(sPrevious); }
    // One function-local list is shared by every instance and every test, so callers clear it
    // before relying on it.
    static QStringList& messages() {
        static QStringList list;
        return list;
    }

private:
    // Debug and info messages are dropped; anything more severe is recorded, and since the
    // previous handler is not called, messages are swallowed while this is installed.
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            messages().append(message);
    }
    static inline QtMessageHandler sPrevious = nullptr;
};

TEST(DbConnection, CommandsAndRowsOutliveTheirConnectionSafely) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // SQLite opens only an existing file, so an empty PLANT1.db is created first.
    QFile empty(dir.path() + u"/PLANT1.db"_s);
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    // Installed before the connection exists, so warnings raised while it is destroyed are caught
    // too.
    QtWarnings warnings;
    QtWarnings::messages().clear();
    // Held by pointer so the connection can be destroyed while the command and the row still refer
    // to it.
    auto db = std::make_unique<DbConnection>();
    db->setConnectionString(u"Provider=SQLite;Data Source="_s + dir.path() + u";Initial Catalog=PLANT1"_s);
    db->Open();
    for (const QString& statement : {
             // NEXT's body reads placeholder :a and yields column b, which fills the output
             // parameter of that name.
             u"CREATE TABLE t (k TEXT, v INTEGER)"_s,
             u"CREATE TABLE zum_procedures (name TEXT PRIMARY KEY, body TEXT)"_s,
             u"INSERT INTO zum_procedures VALUES ('NEXT', 'SELECT :a + 1 AS b')"_s,
         })
        DbRecordset::Execute(*db, statement);
    DbCommand command(*db, u"NEXT"_s);
    command.AppendParameter(u"a"_s, DbParamType::Int32, DbParamDirection::Input);
    command.AppendParameter(u"b"_s, DbParamType::Int32, DbParamDirection::Output);
    command.setValue(u"a"_s, 41);
    command.Execute();
    // 41 bound to a, plus 1 in the body, gives 42 in b.
    EXPECT_EQ(command.Value(u"b"_s).toInt(), 42);
    // Table t is empty, so loading the row keyed k = 'x' finds nothing.
    DbUpdatableRow row(*db, u"t"_s, {{u"k"_s, u"x"_s}}, DbUpdatableRow::Locking::Pessimistic);
    EXPECT_FALSE(row.Load()); // holds a transaction and its queries

    // Destroys the connection while the command and the row still hold it.
    db.reset();
    // Both must fail with CodedError rather than reach into the destroyed connection.
    EXPECT_THROW(command.Execute(), CodedError);
    EXPECT_THROW(row.Store(), CodedError);
    // No Qt warning, such as a connection still in use, may have been emitted by the teardown.
    EXPECT_TRUE(QtWarnings::messages().isEmpty()) << qPrintable(QtWarnings::messages().join(u'\n'));
}

// A SQLite file made with the rollback journal is switched to the write-ahead log when opened:
// a reader then reads the last commit while a writer's transaction is open, instead of failing.
TEST(DbConnection, SqliteOpensInWriteAheadLogModeSoReadersNeverWaitForTheWriter) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile empty(dir.path() + u"/PLANT1.db"_s);
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    // Closed so that the connection opens a plain empty file.
    empty.close();
    const QString connectionString =
        u"Provider=SQLite;Data Source="_s + dir.path() + u";Initial Catalog=PLANT1"_s;
    DbConnection writer;
    writer.setConnectionString(connectionString);
    writer.Open();
    // Run hands back the raw QSqlQuery, whose first value is the journal mode in force.
    QSqlQuery mode = writer.Run(u"PRAGMA journal_mode"_s);
    ASSERT_TRUE(mode.next());
    EXPECT_EQ(mode.value(0).toString(), u"wal"_s);
    mode.finish();
    DbRecordset::Execute(writer, u"CREATE TABLE t (v INTEGER)"_s);
    DbRecordset::Execute(writer, u"INSERT INTO t VALUES (1)"_s);

    // The writer's transaction holds row 2 uncommitted while the reader opens.
    writer.BeginTransaction();
    DbRecordset::Execute(writer, u"INSERT INTO t VALUES (2)"_s);
    DbConnection reader;
    reader.setConnectionString(connectionString);
    reader.Open();
    // The reader sees only the committed row 1, and gets an answer instead of an error.
    EXPECT_EQ(DbRecordset::Open(reader, u"SELECT * FROM t"_s).RecordCount(), 1);
    writer.CommitTransaction();
    // After the commit the reader sees both rows.
    EXPECT_EQ(DbRecordset::Open(reader, u"SELECT * FROM t"_s).RecordCount(), 2);
}

// What a failure says about the session, on each driver: a statement refused for what it asks
// (too long, a duplicate key, a raised error, a missing table) leaves the session usable; a
// session that the server ends is lost.
class DbConnectionLossTest : public ::testing::TestWithParam<DbBackend> {};

TEST_P(DbConnectionLossTest, RefusedStatementsKeepTheSessionAndAnEndedSessionIsLost) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Made only for the PostgreSQL and ODBC runs; it stays null for SQLite, which the check
    // further down relies on.
    std::unique_ptr<PostgresTestDatabase> pg;
    QString connectionString;
    QStringList raise; // a rule that refuses every delete
    if (GetParam() == DbBackend::Sqlite) {
        QFile file(dir.path() + u"/LOSS.db"_s);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        connectionString = u"Provider=SQLite;Data Source="_s + dir.path() + u";Initial Catalog=LOSS;"_s;
        raise = {
            u"CREATE TRIGGER boom BEFORE DELETE ON t BEGIN SELECT RAISE(ABORT, 'refused by rule'); END"_s};
    } else {
        K47105_REQUIRE_TEST_PG();
        pg = std::make_unique<PostgresTestDatabase>();
        ASSERT_TRUE(pg->IsReady());
        // The ODBC run reaches the same test database through psqlODBC.
        connectionString =
            GetParam() == DbBackend::Odbc ? pg->OdbcConnectionString() : pg->ConnectionString();
        raise = {u"CREATE FUNCTION boom() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION "
                 u"'refused by rule'; END $$"_s,
                 u"CREATE TRIGGER boom BEFORE DELETE ON t FOR EACH ROW EXECUTE FUNCTION boom()"_s};
    }
    DbConnection db;
    db.setConnectionString(connectionString);
    db.Open();
    // The length check and varchar(5) refuse 'toolong'; the primary key refuses a second 'a'.
    DbRecordset::Execute(db, u"CREATE TABLE t (v varchar(5) PRIMARY KEY CHECK (length(v) <= 5))"_s);
    for (const QString& sql : raise)
        DbRecordset::Execute(db, sql);
    DbRecordset::Execute(db, u"INSERT INTO t VALUES ('a')"_s);
    // In order: a value too long, a duplicate key, a delete the trigger raises on, and a missing
    // table.
    for (const QString& sql : {u"INSERT INTO t VALUES ('toolong')"_s, u"INSERT INTO t VALUES ('a')"_s,
                               u"DELETE FROM t"_s, u"SELECT * FROM nowhere"_s}) {
        SCOPED_TRACE(sql.toStdString());
        EXPECT_THROW(DbRecordset::Execute(db, sql), CodedError);
        // value(0) gives an empty error when the list is empty, so the diagnostic cannot go out of
        // range.
        EXPECT_FALSE(db.LostConnection()) << db.Errors().value(0).description.toStdString();
        // The count stays 1 each time, because the refused delete removed nothing, and answering
        // it shows the session still works.
        EXPECT_EQ(DbRecordset::Open(db, u"SELECT count(*) AS n FROM t"_s).Field(u"n"_s).toInt(), 1);
    }
    if (!pg)
        return; // a file has no server to end the session
    DbConnection other;
    // The native PostgreSQL string is used on every run, since only the server's side matters
    // here.
    other.setConnectionString(pg->ConnectionString());
    other.Open();
    // Ends every other backend on this database, including the one behind db.
    DbRecordset::Execute(other, u"SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                u"WHERE datname = current_database() AND pid <> pg_backend_pid()"_s);
    // The first statement after the session is ended must throw.
    EXPECT_THROW(DbRecordset::Execute(db, u"INSERT INTO t VALUES ('b')"_s), CodedError);
    ASSERT_FALSE(db.Errors().isEmpty());
    // The native driver is expected to mark the connection as lost.
    if (GetParam() == DbBackend::Postgres) {
        EXPECT_TRUE(db.LostConnection()) << db.Errors().first().description.toStdString();
    } else {
        // psqlODBC's SQLSTATE does not reach QtSql; a probe tells instead.
        EXPECT_THROW(DbRecordset::Open(db, u"SELECT count(*) AS n FROM t"_s), CodedError);
    }
}

// Names each instance after its backend; default covers Odbc, the only value left.
INSTANTIATE_TEST_SUITE_P(Drivers, DbConnectionLossTest,
                         ::testing::Values(DbBackend::Sqlite, DbBackend::Postgres, DbBackend::Odbc),
                         [](const ::testing::TestParamInfo<DbBackend>& info) {
                             switch (info.param) {
                             case DbBackend::Sqlite:
                                 return std::string("SQLite");
                             case DbBackend::Postgres:
                                 return std::string("PostgreSQL");
                             default:
                                 return std::string("ODBC");
                             }
                         });

} // namespace
