// The database client against each backend: SQLite and PostgreSQL natively and through ODBC.
#include "sql/DbCommand.h"
#include "sql/DbConnection.h"
#include "sql/DbError.h"
#include "sql/DbPreparedQuery.h"
#include "sql/DbRecordset.h"
#include "sql/DbUpdatableRow.h"
#include "support/PostgresTestDatabase.h"
#include "util/CodedError.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Chooses the SQL text that Setup and sql() use, and whether SetUp starts a PostgreSQL test
// database or creates a SQLite file.
enum class Dialect { Sqlite, Postgres };

// One parameter of the suites. name becomes the test-name suffix through caseName. odbc picks the
// ODBC connection string over the native one for the same database.
struct BackendCase {
    const char* name;
    Dialect dialect;
    bool odbc;
    bool holdsRowLock; // a pessimistic row keeps other writers out
};

// gtest accepts only letters, digits and underscores in parameter names, so every case name must
// stay a plain word.
std::string caseName(const ::testing::TestParamInfo<BackendCase>& info) {
    return info.param.name;
}

// SetUp builds one connection string per case and opens mDb with it. Each test then creates its
// own tables through Setup and talks to mDb, or to a second connection from OpenAnother.
class DbBackendTest : public ::testing::TestWithParam<BackendCase> {
protected:
    void SetUp() override {
        if (dialect() == Dialect::Postgres) {
            K47105_REQUIRE_TEST_PG();
            mPg = std::make_unique<PostgresTestDatabase>();
            // A fatal assertion in SetUp keeps gtest from running the test body, so later code can
            // rely on mPg being ready.
            ASSERT_TRUE(mPg->IsReady());
            mConnectionString = GetParam().odbc ? mPg->OdbcConnectionString() : mPg->ConnectionString();
        } else {
            ASSERT_TRUE(mDir.isValid());
            // The ODBC string names this file directly. The native string gives its directory as
            // Data Source and PLANT1 as Initial Catalog.
            const QString file = mDir.path() + u"/PLANT1.db"_s;
            QFile empty(file); // an empty file is an empty SQLite database
            // Opening for writing creates the file with zero bytes. The QFile closes when the else
            // block ends.
            ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
            mConnectionString =
                GetParam().odbc
                    ? u"Provider=MSDASQL;Driver=SQLite3;Database="_s + file + u";"_s
                    : u"Provider=SQLite;Data Source="_s + mDir.path() + u";Initial Catalog=PLANT1;"_s;
        }
        // mDb is opened once per test. Tests that close it open it again before going on.
        mDb.setConnectionString(mConnectionString);
        mDb.Open();
    }

    Dialect dialect() const { return GetParam().dialect; }
    QString sql(const QString& sqlite, const QString& postgres) const {
        return dialect() == Dialect::Sqlite ? sqlite : postgres;
    }
    // Fixture tables and procedures in the dialect's own SQL.
    void Setup(const QStringList& sqlite, const QString& postgres) {
        // ASSERT_TRUE here returns only from Setup, not from the calling test. PostgreSQL gets the
        // whole script through mPg, while SQLite statements run one Execute each on mDb.
        if (dialect() == Dialect::Postgres) {
            ASSERT_TRUE(mPg->RunSql(postgres));
            return;
        }
        for (const QString& statement : sqlite)
            DbRecordset::Execute(mDb, statement);
    }
    // Returns an already opened, independent connection to the same database, so a test can see
    // from outside what mDb holds locked or has committed.
    std::unique_ptr<DbConnection> OpenAnother(int timeoutS) const {
        auto other = std::make_unique<DbConnection>();
        other->setConnectionString(mConnectionString);
        other->setConnectionTimeout(timeoutS);
        other->Open();
        return other;
    }

    // Members are destroyed in reverse order, so mDb closes before mPg is dropped and before the
    // temporary directory and its file are removed.
    QTemporaryDir mDir;
    std::unique_ptr<PostgresTestDatabase> mPg;
    QString mConnectionString;
    DbConnection mDb;
};

// Tests compare results both with this QDateTime and with its OleDate from stamp().
const QDateTime StampTime(QDate(2026, 3, 14), QTime(10, 0, 0));
// Not a static OleDate: its conversions must not run before main().
OleDate stamp() {
    return OleDate::fromDateTime(StampTime);
}
// Contains a quote, a double quote, a semicolon and a comment marker. Bound as a value, it must
// come back unchanged and match exactly one row.
const QString Hostile = u"O'Brien\"; DROP TABLE items; --"_s;

// ---- queries and rows: every backend ----

using DbQueryTest = DbBackendTest;

// Three rows: one filled, one with every column but id null, and one with a tiny negative amount
// and a date passed as QDateTime instead of OleDate.
TEST_P(DbQueryTest, RecordsetKeepsNullsDatesAndBoundTextIntact) {
    Setup({u"CREATE TABLE items (id INTEGER, name TEXT, amount REAL, stamp TEXT)"_s},
          u"CREATE TABLE items (id integer, name text, amount double precision, stamp timestamp)"_s);
    const QString insert = u"INSERT INTO items (id, name, amount, stamp) VALUES (?, ?, ?, ?)"_s;
    const OleDate late = OleDate::fromDateTime(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)));
    // Execute returns the number of affected rows, here one.
    EXPECT_EQ(DbRecordset::Execute(mDb, insert, {1, Hostile, 2.5, QVariant::fromValue(stamp())}), 1);
    DbRecordset::Execute(mDb, insert, {2, QVariant(), QVariant(), QVariant()});
    DbRecordset::Execute(mDb, insert, {3, u"plain"_s, -1e-7, late.toDateTime()});

    DbRecordset rs = DbRecordset::Open(mDb, u"SELECT id, name, amount, stamp FROM items ORDER BY id"_s);
    ASSERT_EQ(rs.RecordCount(), 3);
    EXPECT_EQ(rs.FieldNames().size(), 4);
    // Field names are matched regardless of case: ID, Name and amount all find their columns.
    EXPECT_EQ(rs.Field(u"ID"_s).toInt(), 1);
    EXPECT_EQ(rs.Field(u"Name"_s).toString(), Hostile);
    EXPECT_DOUBLE_EQ(rs.Field(u"amount"_s).toDouble(), 2.5);
    EXPECT_EQ(rs.DateField(u"stamp"_s), stamp());
    EXPECT_EQ(rs.DateField(u"stamp"_s)->toDateTime(), StampTime);
    rs.MoveNext();
    EXPECT_TRUE(rs.Field(u"name"_s).isNull());
    EXPECT_TRUE(rs.Field(u"amount"_s).isNull());
    // A null date gives nullopt instead of throwing.
    EXPECT_EQ(rs.DateField(u"stamp"_s), std::nullopt);
    rs.MoveNext();
    EXPECT_DOUBLE_EQ(rs.Field(u"amount"_s).toDouble(), -1e-7);
    EXPECT_EQ(rs.DateField(u"stamp"_s), late);
    rs.MoveNext();
    // The third MoveNext steps past the last row. Reading a field at EOF throws, and MoveFirst
    // rewinds to row 1.
    EXPECT_TRUE(rs.EOF_());
    EXPECT_THROW(rs.Field(u"id"_s), CodedError);
    rs.MoveFirst();
    EXPECT_EQ(rs.Field(u"id"_s).toInt(), 1);

    // Bound values find their rows and do nothing else.
    const DbRecordset byDate =
        DbRecordset::Open(mDb, u"SELECT id FROM items WHERE stamp = ?"_s, {QVariant::fromValue(stamp())});
    // Row 2 has a null stamp, which never compares equal, so only row 1 matches.
    ASSERT_EQ(byDate.RecordCount(), 1);
    EXPECT_EQ(byDate.Field(u"id"_s).toInt(), 1);
    EXPECT_EQ(DbRecordset::Open(mDb, u"SELECT id FROM items WHERE name = ?"_s, {Hostile}).RecordCount(), 1);
    EXPECT_EQ(DbRecordset::Open(mDb, u"SELECT COUNT(*) AS n FROM items"_s).Field(u"N"_s).toInt(), 3);
}

// The same query text is run with changing bound values for two rounds, with the connection closed
// and reopened between them. The second round therefore proves the query works on a new session.
TEST_P(DbQueryTest, BoundQueryRunsAgainWithNewValuesFailuresAndReconnects) {
    Setup({u"CREATE TABLE items (id INTEGER, name TEXT)"_s}, u"CREATE TABLE items (id integer, name text)"_s);
    for (int id = 1; id <= 3; ++id)
        DbRecordset::Execute(mDb, u"INSERT INTO items (id, name) VALUES (?, ?)"_s,
                             {id, QString(u"item "_s + QString::number(id))});
    const QString byId = u"SELECT name FROM items WHERE id = ?"_s;
    // Opens a fresh recordset per call. An empty result is reported as "none" rather than read.
    const auto nameOf = [&](const QVariant& id) {
        const DbRecordset rs = DbRecordset::Open(mDb, byId, {id});
        return rs.EOF_() ? u"none"_s : rs.Field(u"name"_s).toString();
    };
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(nameOf(2), u"item 2"_s) << round;
        EXPECT_EQ(nameOf(7), u"none"_s) << round;
        EXPECT_EQ(nameOf(3), u"item 3"_s) << round;
        if (dialect() == Dialect::Postgres) { // not an integer: the server refuses it
            EXPECT_THROW(nameOf(u"three"_s), CodedError) << round;
        }
        EXPECT_EQ(nameOf(1), u"item 1"_s) << round;
        // While closed, a query must throw. Reopening at the end of the round hands the next round
        // a new session.
        mDb.Close();
        EXPECT_THROW(nameOf(1), CodedError) << round;
        mDb.Open();
    }
}

// A failing statement must throw and also leave exactly that one error in the connection's error
// list.
TEST_P(DbQueryTest, FailuresRaiseTheDriverErrorAndFillTheErrorList) {
    try {
        DbRecordset::Open(mDb, u"SELECT x FROM nosuchtable"_s);
        FAIL() << "no error";
    } catch (const CodedError& e) {
        EXPECT_TRUE(e.text().contains(u"nosuchtable"_s, Qt::CaseInsensitive)) << qPrintable(e.text());
        // The list holds only the last call's error, with number and description equal to the
        // exception's.
        ASSERT_EQ(mDb.Errors().size(), 1);
        EXPECT_EQ(mDb.Errors()[0].number, e.number());
        EXPECT_EQ(mDb.Errors()[0].description, e.text());
    }
    const DbRecordset rs = DbRecordset::Open(mDb, u"SELECT 1 AS one"_s); // still usable
    EXPECT_EQ(rs.Field(u"ONE"_s).toInt(), 1);
    try {
        // An unknown field name raises ItemNotFound rather than returning an empty value.
        rs.Field(u"two"_s);
        FAIL() << "no error";
    } catch (const CodedError& e) {
        EXPECT_EQ(e.number(), DbError::ItemNotFound);
    }
}

// INTEGER PRIMARY KEY in SQLite and serial in PostgreSQL both make the database assign id when an
// insert leaves it out.
const QStringList SqliteFiles{u"CREATE TABLE files (id INTEGER PRIMARY KEY, dirname TEXT, filename TEXT, "
                              u"audituser TEXT, audittimestamp TEXT, filedata BLOB)"_s};
const QString PostgresFiles = u"CREATE TABLE files (id serial PRIMARY KEY, dirname text, filename text, "
                              u"audituser text, audittimestamp timestamp, filedata bytea)"_s;
// Column and value pairs that pick the row. They are written in upper case while the tables use
// lower case, so matching must ignore case.
const DbUpdatableRow::Key HelpFile{{u"DIRNAME"_s, u"HELP"_s}, {u"FILENAME"_s, u"HELP.CHM"_s}};

TEST_P(DbQueryTest, UpdatableRowIsAddedThenUpdatedInPlace) {
    Setup(SqliteFiles, PostgresFiles);
    // Eight bytes, including a zero byte, a quote and 0xff, all of which must survive the round
    // trip. The length is given because the literal starts with a zero byte that would end a C
    // string.
    const QByteArray content("\x00\x01zip;'\xff", 8);
    int id = 0;
    {
        DbUpdatableRow row(mDb, u"FILES"_s, HelpFile);
        // Load returns false for a missing row. The row is then new and already carries the key
        // values, such as dirname HELP.
        EXPECT_FALSE(row.Load());
        EXPECT_TRUE(row.IsNew());
        EXPECT_EQ(row.Get(u"dirname"_s).toString(), u"HELP"_s);
        row.Set(u"AUDITUSER"_s, u"VIA_K47105"_s);
        row.Set(u"AuditTimestamp"_s, QVariant::fromValue(stamp()));
        row.Set(u"FILEDATA"_s, content);
        // The first Store of a new row inserts it. Afterwards IsNew is false, so any further Store
        // updates it.
        row.Store();
        EXPECT_FALSE(row.IsNew());
        row.Refresh(); // the database assigned the ID
        id = row.Get(u"ID"_s).toInt();
        EXPECT_GT(id, 0);
        EXPECT_EQ(row.Get(u"filedata"_s).toByteArray(), content);
        // An unknown column is refused at Set, not at Store.
        EXPECT_THROW(row.Set(u"nosuchcolumn"_s, 1), CodedError);
    }
    {
        // A second object finds the stored row by the same key. Its Store must update that row in
        // place.
        DbUpdatableRow again(mDb, u"FILES"_s, HelpFile);
        ASSERT_TRUE(again.Load());
        EXPECT_EQ(again.Get(u"id"_s).toInt(), id);
        EXPECT_EQ(again.Get(u"audituser"_s).toString(), u"VIA_K47105"_s);
        // An invalid QVariant is stored as SQL NULL.
        again.Set(u"AUDITUSER"_s, QVariant());
        again.Set(u"FILEDATA"_s, QByteArray("v2"));
        again.Store();
    }
    DbRecordset rs = DbRecordset::Open(mDb, u"SELECT id, audituser, audittimestamp, filedata FROM files"_s);
    // Exactly one row shows that the second Store updated the row instead of inserting another.
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.Field(u"id"_s).toInt(), id);
    EXPECT_TRUE(rs.Field(u"audituser"_s).isNull());
    EXPECT_EQ(rs.DateField(u"audittimestamp"_s), stamp());
    EXPECT_EQ(rs.Field(u"filedata"_s).toByteArray(), QByteArray("v2"));
}

// After Load, the row is deleted behind the object's back. Store must then report RowNotFound
// instead of inserting it anew.
TEST_P(DbQueryTest, StoringARowThatVanishedFails) {
    Setup(SqliteFiles, PostgresFiles);
    DbRecordset::Execute(mDb, u"INSERT INTO files (dirname, filename) VALUES (?, ?)"_s,
                         {u"HELP"_s, u"HELP.CHM"_s});
    DbUpdatableRow row(mDb, u"files"_s, HelpFile);
    ASSERT_TRUE(row.Load());
    DbRecordset::Execute(mDb, u"DELETE FROM files"_s);
    row.Set(u"audituser"_s, u"x"_s);
    try {
        row.Store();
        FAIL() << "no error";
    } catch (const CodedError& e) {
        EXPECT_EQ(e.number(), DbError::RowNotFound);
    }
}

TEST_P(DbQueryTest, PessimisticRowIsReadAndStoredInOneTransaction) {
    Setup(SqliteFiles, PostgresFiles);
    DbRecordset::Execute(mDb, u"INSERT INTO files (dirname, filename, audituser) VALUES (?, ?, ?)"_s,
                         {u"HELP"_s, u"HELP.CHM"_s, u"old"_s});
    // The second connection is given a one-second timeout.
    const std::unique_ptr<DbConnection> other = OpenAnother(1);
    // Either statement needs the row that the pessimistic row holds: SQLite writes to the table,
    // and PostgreSQL asks for the row lock without waiting.
    const QString grabRow = sql(u"UPDATE files SET audituser = 'other'"_s,
                                u"SELECT id FROM files WHERE dirname = 'HELP' FOR UPDATE NOWAIT"_s);
    {
        DbUpdatableRow row(mDb, u"files"_s, HelpFile, DbUpdatableRow::Locking::Pessimistic);
        ASSERT_TRUE(row.Load());
        // Only the native cases mark holdsRowLock, so the ODBC cases skip this check.
        if (GetParam().holdsRowLock) {
            EXPECT_THROW(DbRecordset::Execute(*other, grabRow), CodedError);
        }
        row.Set(u"audituser"_s, u"new"_s);
        row.Store();
    }
    // The other connection sees "new" once the row object is gone, so the load and the store were
    // committed together.
    EXPECT_EQ(DbRecordset::Open(*other, u"SELECT audituser FROM files"_s).Field(u"audituser"_s), u"new"_s);
    {
        // The update runs through mDb inside the row's open transaction. It is never stored, so it
        // must not survive.
        DbUpdatableRow abandoned(mDb, u"files"_s, HelpFile, DbUpdatableRow::Locking::Pessimistic);
        ASSERT_TRUE(abandoned.Load());
        DbRecordset::Execute(mDb, u"UPDATE files SET audituser = 'lost'"_s);
    } // never stored: rolled back, lock released
    // Succeeds only if the abandoned row's lock has been released.
    DbRecordset::Execute(*other, grabRow);
    // In SQLite grabRow itself writes 'other'. In PostgreSQL it only selects, so 'new' remains. In
    // neither case may 'lost' appear.
    EXPECT_EQ(DbRecordset::Open(mDb, u"SELECT audituser FROM files"_s).Field(u"audituser"_s),
              dialect() == Dialect::Sqlite ? u"other"_s : u"new"_s);
}

INSTANTIATE_TEST_SUITE_P(Backends, DbQueryTest,
                         ::testing::Values(BackendCase{"Sqlite", Dialect::Sqlite, false, true},
                                           BackendCase{"Postgres", Dialect::Postgres, false, true},
                                           BackendCase{"OdbcPostgres", Dialect::Postgres, true, false},
                                           BackendCase{"OdbcSqlite", Dialect::Sqlite, true, false}),
                         caseName);

// ---- stored procedures: SQLite, PostgreSQL and psqlODBC ----

using DbProcedureTest = DbBackendTest;

// The procedures live as rows of zum_procedures, where COLLATE NOCASE lets WRITEVAL and writeval
// find the same row. WRITEVAL holds two statements, with an empty statement and blanks between
// them, and uses :VarId and :varid in mixed case. seekval renames its columns to the output
// parameter names, and status has no column at all.
const QStringList SqliteProcedures{
    u"CREATE TABLE vals (varid INTEGER NOT NULL, stamp TEXT, value REAL, textvalue TEXT, audituser TEXT, "
    u"PRIMARY KEY (varid, stamp))"_s,
    // sqlite_ names are reserved for SQLite's own tables
    u"CREATE TABLE zum_procedures (name TEXT PRIMARY KEY COLLATE NOCASE, body TEXT)"_s,
    u"INSERT INTO zum_procedures VALUES ('WRITEVAL', 'DELETE FROM vals WHERE varid = :VarId AND stamp = "
    u":date\n;;  \nINSERT INTO vals VALUES (:varid, :date, :value, :textvalue, :audituser)')"_s,
    u"INSERT INTO zum_procedures VALUES ('seekval', 'SELECT value AS curvalue_3, textvalue AS "
    u"textvalue_4, "
    u"varid AS varid_5, stamp AS datestamp_out, audituser AS AuditUser FROM vals "
    u"WHERE varid = :varid_2 AND stamp = :datestamp_1')"_s,
};

// The same two procedures as plpgsql functions. writeval takes p_-prefixed arguments in the order
// the commands append them. seekval never assigns status, so it comes back null.
const QString PostgresProcedures = uR"(
CREATE TABLE vals (varid integer NOT NULL, stamp timestamp, value double precision, textvalue text, audituser text,
                   PRIMARY KEY (varid, stamp));
CREATE FUNCTION writeval(p_date timestamp, p_varid integer, p_value double precision, p_textvalue text,
                         p_audituser text) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    DELETE FROM vals WHERE varid = p_varid AND stamp = p_date;
    INSERT INTO vals VALUES (p_varid, p_date, p_value, p_textvalue, p_audituser);
END $$;
CREATE FUNCTION seekval(datestamp_1 timestamp, varid_2 integer, OUT curvalue_3 double precision,
                        OUT textvalue_4 text, OUT varid_5 integer, OUT datestamp_out timestamp,
                        OUT audituser text, OUT status integer) LANGUAGE plpgsql AS $$
BEGIN
    SELECT v.value, v.textvalue, v.varid, v.stamp, v.audituser
      INTO curvalue_3, textvalue_4, varid_5, datestamp_out, audituser
      FROM vals v WHERE v.varid = varid_2 AND v.stamp = datestamp_1;
END $$;
)"_s;

TEST_P(DbProcedureTest, CommandRunsManyTimesWithInputsAndOutputs) {
    Setup(SqliteProcedures, PostgresProcedures);
    // Values are later set under other cases, such as DATE and VarId, so parameter lookup by name
    // must ignore case.
    DbCommand write(mDb, u"WRITEVAL"_s);
    write.AppendParameter(u"date"_s, DbParamType::DateTime, DbParamDirection::Input);
    write.AppendParameter(u"varid"_s, DbParamType::Int32, DbParamDirection::Input);
    write.AppendParameter(u"value"_s, DbParamType::Double, DbParamDirection::Input);
    // A maximum length of 255. setValue must refuse a text of 256 characters.
    write.AppendParameter(u"textvalue"_s, DbParamType::WText, DbParamDirection::Input, 255);
    write.AppendParameter(u"audituser"_s, DbParamType::Text, DbParamDirection::Input, 50);
    DbCommand seek(mDb, u"seekval"_s);
    seek.AppendParameter(u"datestamp_1"_s, DbParamType::DateTime, DbParamDirection::Input);
    seek.AppendParameter(u"varid_2"_s, DbParamType::Int32, DbParamDirection::Input);
    seek.AppendParameter(u"curvalue_3"_s, DbParamType::Double, DbParamDirection::Output);
    seek.AppendParameter(u"textvalue_4"_s, DbParamType::WText, DbParamDirection::Output, 255);
    seek.AppendParameter(u"varid_5"_s, DbParamType::Int32, DbParamDirection::Output);
    seek.AppendParameter(u"datestamp_out"_s, DbParamType::DateTime, DbParamDirection::Output);
    seek.AppendParameter(u"audituser"_s, DbParamType::Text, DbParamDirection::Output, 50);
    seek.AppendParameter(u"status"_s, DbParamType::Int32, DbParamDirection::Output);

    // slot(i) is the stamp plus i hours. Text is null for i = 2 and value is null for i = 3, so
    // every row differs and both kinds of null are written.
    const auto slot = [](int i) { return QVariant::fromValue(stamp().addMinutes(60 * i)); };
    const auto text = [](int i) {
        return i == 2 ? QVariant() : QVariant(u"it's; -- #"_s + QString::number(i));
    };
    const auto value = [](int i) { return i == 3 ? QVariant() : QVariant(i * 1.5); };
    for (int round = 0; round < 2; ++round) { // the second round replaces every row
        for (int i = 0; i < 5; ++i) {
            write.setValue(u"DATE"_s, slot(i));
            write.setValue(u"VarId"_s, 7);
            write.setValue(u"value"_s, value(i));
            write.setValue(u"textvalue"_s, text(i));
            write.setValue(u"audituser"_s, u"VIA_K47105"_s);
            write.Execute();
        }
    }
    // Ten calls leave five rows, because each call first deletes the row with the same varid and
    // stamp.
    EXPECT_EQ(DbRecordset::Open(mDb, u"SELECT COUNT(*) AS n FROM vals"_s).Field(u"n"_s).toInt(), 5);

    for (int i = 0; i < 5; ++i) {
        seek.setValue(u"datestamp_1"_s, slot(i));
        seek.setValue(u"varid_2"_s, 7);
        seek.Execute();
        // An Int32 output must come back as a qint32 QVariant, not just as an equal number.
        EXPECT_EQ(seek.Value(u"VARID_5"_s), QVariant::fromValue(qint32(7))) << i;
        EXPECT_EQ(seek.Value(u"curvalue_3"_s).isNull(), i == 3) << i;
        // For i = 3 the null value reads as 0.0, which the factor (i != 3) gives. For i = 4 the
        // expected value is 6.0.
        EXPECT_EQ(seek.Value(u"curvalue_3"_s).toDouble(), i * 1.5 * (i != 3)) << i;
        EXPECT_EQ(seek.Value(u"textvalue_4"_s).isNull(), i == 2) << i;
        EXPECT_EQ(seek.Value(u"textvalue_4"_s).toString(), text(i).toString()) << i;
        EXPECT_EQ(seek.DateValue(u"datestamp_out"_s), stamp().addMinutes(60 * i)) << i;
        EXPECT_EQ(seek.Value(u"datestamp_out"_s).value<OleDate>().toDateTime(), StampTime.addSecs(3600 * i))
            << i;
        // DateTime outputs come back as OleDate, not as QDateTime.
        EXPECT_EQ(seek.Value(u"datestamp_out"_s).metaType(), QMetaType::fromType<OleDate>());
        EXPECT_EQ(seek.Value(u"audituser"_s).toString(), u"VIA_K47105"_s);
        EXPECT_TRUE(seek.Value(u"status"_s).isNull());
    }
    seek.setValue(u"varid_2"_s, 8); // no such row: every output null
    seek.Execute();
    EXPECT_TRUE(seek.Value(u"varid_5"_s).isNull());
    EXPECT_TRUE(seek.Value(u"curvalue_3"_s).isNull());
    EXPECT_EQ(seek.DateValue(u"datestamp_out"_s), std::nullopt);

    write.setValue(u"varid"_s, QVariant()); // violates NOT NULL
    EXPECT_THROW(write.Execute(), CodedError);
    write.setValue(u"varid"_s, 9);
    write.Execute(); // the command stays usable after a failed call
    // The five replaced rows plus the new row for varid 9 make six.
    EXPECT_EQ(DbRecordset::Open(mDb, u"SELECT COUNT(*) AS n FROM vals"_s).Field(u"n"_s).toInt(), 6);

    // setValue checks length, type and name at once, before any call reaches the database.
    EXPECT_THROW(write.setValue(u"textvalue"_s, QString(256, u'x')), CodedError);
    EXPECT_THROW(write.setValue(u"varid"_s, u"seven"_s), CodedError);
    EXPECT_THROW(write.setValue(u"nosuchparameter"_s, 1), CodedError);
}

TEST_P(DbProcedureTest, MissingProcedureIsAnError) {
    Setup(SqliteProcedures, PostgresProcedures);
    DbCommand missing(mDb, u"NOSUCHPROC"_s);
    missing.AppendParameter(u"a"_s, DbParamType::Int32, DbParamDirection::Input);
    missing.setValue(u"a"_s, 1);
    try {
        missing.Execute();
        FAIL() << "no error";
    } catch (const CodedError& e) {
        EXPECT_TRUE(e.text().contains(u"nosuchproc"_s, Qt::CaseInsensitive)) << qPrintable(e.text());
        if (dialect() == Dialect::Sqlite) {
            // Only SQLite checks the exact wording, because PostgreSQL's text comes from the
            // server.
            EXPECT_EQ(e.text(), u"Stored procedure not found: NOSUCHPROC"_s);
        }
        ASSERT_EQ(mDb.Errors().size(), 1);
        EXPECT_EQ(mDb.Errors()[0].description, e.text());
    }
}

TEST_P(DbProcedureTest, NumbersAndTextsComeBackExactly) {
    Setup(SqliteProcedures, PostgresProcedures);
    DbCommand write(mDb, u"writeval"_s);
    write.AppendParameter(u"date"_s, DbParamType::DateTime, DbParamDirection::Input);
    write.AppendParameter(u"varid"_s, DbParamType::Int32, DbParamDirection::Input);
    write.AppendParameter(u"value"_s, DbParamType::Double, DbParamDirection::Input);
    write.AppendParameter(u"textvalue"_s, DbParamType::WText, DbParamDirection::Input);
    write.AppendParameter(u"audituser"_s, DbParamType::Text, DbParamDirection::Input);
    DbCommand seek(mDb, u"seekval"_s);
    seek.AppendParameter(u"datestamp_1"_s, DbParamType::DateTime, DbParamDirection::Input);
    seek.AppendParameter(u"varid_2"_s, DbParamType::Int32, DbParamDirection::Input);
    seek.AppendParameter(u"curvalue_3"_s, DbParamType::Double, DbParamDirection::Output);
    seek.AppendParameter(u"textvalue_4"_s, DbParamType::WText, DbParamDirection::Output);

    // Values that lose precision easily: 0.1 + 0.2, a tiny number, the most negative double, more
    // than eight significant digits, and negative zero, which compares equal to 0.0 so its sign
    // goes unchecked. The texts hold non-ASCII characters, control characters, placeholder-like
    // sequences and SQL.
    const struct {
        double value;
        QString text;
    } cases[] = {
        {0.1 + 0.2, u"µg/l – Über 😀"_s},
        {1e-300, u""_s},
        {-1.7976931348623157e308, u"line\nbreak\ttab"_s},
        {123456789.12345679, u"\\ and $1 and ?"_s},
        {-0.0, u"'; DROP TABLE vals; --"_s},
    };
    // Each case gets its own varid, so writeval's delete never removes an earlier case.
    int varid = 0;
    for (const auto& c : cases) {
        write.setValue(u"date"_s, QVariant::fromValue(stamp()));
        write.setValue(u"varid"_s, ++varid);
        write.setValue(u"value"_s, c.value);
        write.setValue(u"textvalue"_s, c.text);
        write.Execute();
        seek.setValue(u"datestamp_1"_s, QVariant::fromValue(stamp()));
        seek.setValue(u"varid_2"_s, varid);
        seek.Execute();
        // Exact comparison: any rounding in either direction fails.
        EXPECT_EQ(seek.Value(u"curvalue_3"_s).toDouble(), c.value) << varid;
        EXPECT_EQ(seek.Value(u"textvalue_4"_s).toString(), c.text) << varid;
    }
}

TEST_P(DbProcedureTest, PreparedQueryRunsAgainAfterAReconnect) {
    Setup(SqliteProcedures, PostgresProcedures);
    // The stamp is given as a text literal that both dialects read as a timestamp.
    DbRecordset::Execute(mDb,
                         u"INSERT INTO vals (varid, stamp, value) VALUES (4, '2026-03-14 10:00:00', 2.5)"_s);
    DbPreparedQuery probe(mDb, u"select count(varid) from vals"_s);
    DbPreparedQuery none(mDb, u"select varid from vals where varid < 0"_s);
    for (int round = 0; round < 2; ++round) {
        // FirstValue gives the first column of the first row, or nullopt when there is none.
        ASSERT_TRUE(probe.FirstValue().has_value()) << round;
        EXPECT_EQ(probe.FirstValue()->toInt(), 1) << round;
        EXPECT_EQ(none.FirstValue(), std::nullopt) << round;
        mDb.Close();
        // A prepared query on a closed connection throws. After the reopen, the next round must
        // run it again on the new session.
        EXPECT_THROW(probe.FirstValue(), CodedError) << round;
        mDb.Open();
    }
    // A failing prepared query throws without breaking the connection.
    DbPreparedQuery broken(mDb, u"select count(*) from nosuchtable"_s);
    EXPECT_THROW(broken.FirstValue(), CodedError);
    EXPECT_EQ(probe.FirstValue()->toInt(), 1); // the connection stays usable
}

TEST_P(DbProcedureTest, PostgresStatementsEndWithTheirCommand) {
    if (dialect() != Dialect::Postgres || GetParam().odbc)
        GTEST_SKIP() << "server-side statements of the native PostgreSQL backend";
    Setup(SqliteProcedures, PostgresProcedures);
    // pg_prepared_statements lists only the current session's statements. The count keeps those
    // whose names begin with the given prefix.
    const QString ours = u"SELECT COUNT(*) AS n FROM pg_prepared_statements WHERE name LIKE 'k47105%'"_s;
    {
        DbCommand seek(mDb, u"seekval"_s);
        seek.AppendParameter(u"datestamp_1"_s, DbParamType::DateTime, DbParamDirection::Input);
        seek.AppendParameter(u"varid_2"_s, DbParamType::Int32, DbParamDirection::Input);
        seek.setValue(u"varid_2"_s, 1);
        seek.Execute();
        DbPreparedQuery probe(mDb, u"select 1"_s);
        probe.FirstValue();
        // One prepared statement stays alive for the command and one for the query.
        EXPECT_EQ(DbRecordset::Open(mDb, ours).Field(u"n"_s).toInt(), 2);
    }
    // When both objects are destroyed, their server-side statements must be gone.
    EXPECT_EQ(DbRecordset::Open(mDb, ours).Field(u"n"_s).toInt(), 0);
}

// Three cases; SQLite through ODBC is not among them.
INSTANTIATE_TEST_SUITE_P(Backends, DbProcedureTest,
                         ::testing::Values(BackendCase{"Sqlite", Dialect::Sqlite, false, true},
                                           BackendCase{"Postgres", Dialect::Postgres, false, true},
                                           BackendCase{"OdbcPostgres", Dialect::Postgres, true, false}),
                         caseName);

} // namespace
