// Stored procedures kept as statement lists in zum_procedures.
#include "sql/DbCommand.h"
#include "sql/DbConnection.h"
#include "sql/DbRecordset.h"
#include "support/EmptySqliteFile.h"
#include "util/CodedError.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class DbSqliteProcedureTest : public ::testing::Test {
protected:
    // Every test starts from an empty SQLite file named RIROZIR in a fresh temporary directory;
    // zum_procedures compares names with NOCASE, which lets "logonce" find LOGONCE.
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        ASSERT_NO_FATAL_FAILURE(OpenEmptySqliteFile(mDb, mDir.path(), u"RIROZIR"_s));
        for (const QString& statement : {
                 u"CREATE TABLE log (n INTEGER, note TEXT)"_s,
                 u"CREATE TABLE once (n INTEGER PRIMARY KEY)"_s,
                 u"CREATE TABLE zum_procedures (name TEXT PRIMARY KEY COLLATE NOCASE, body TEXT)"_s,
             })
            DbRecordset::Execute(mDb, statement);
    }

    // INSERT OR REPLACE lets a test redefine a procedure's body under the same name.
    void Define(const QString& name, const QString& body) {
        DbRecordset::Execute(mDb, u"INSERT OR REPLACE INTO zum_procedures (name, body) VALUES (?, ?)"_s,
                             {name, body});
    }
    // The table name is spliced into the SQL, so only the fixed names of these tests are passed.
    int Count(const QString& table) {
        return DbRecordset::Open(mDb, u"SELECT COUNT(*) AS n FROM "_s + table).Field(u"n"_s).toInt();
    }

    QTemporaryDir mDir;
    DbConnection mDb;
};

TEST_F(DbSqliteProcedureTest, AFailingStatementUndoesTheOnesBeforeIt) {
    // Two statements split by ";;" with blank space around it; :n and :N both bind parameter n.
    Define(u"LOGONCE"_s, u"INSERT INTO log (n) VALUES (:n)\n  ;;\t\nINSERT INTO once (n) VALUES (:N)"_s);
    DbCommand command(mDb, u"logonce"_s);
    command.AppendParameter(u"n"_s, DbParamType::Int32, DbParamDirection::Input);
    command.setValue(u"n"_s, 1);
    command.Execute();
    // With n still 1, the log insert succeeds and the insert into once repeats its key, so the
    // whole call is undone and log keeps one row.
    EXPECT_THROW(command.Execute(), CodedError); // the second insert into once fails
    EXPECT_EQ(Count(u"log"_s), 1);
    // A new key lets the same command succeed again.
    command.setValue(u"n"_s, 2);
    command.Execute(); // the command stays usable
    EXPECT_EQ(Count(u"log"_s), 2);
}

TEST_F(DbSqliteProcedureTest, PlaceholdersAreBoundByNameOutsideLiteralsOnly) {
    // ':count;' inside quotes and ":word;" in the comment are not placeholders; :nosuchinput
    // matches no parameter.
    Define(u"ECHO"_s, uR"(INSERT INTO log (n, note) VALUES (:Count, ':count;' || :word || :nosuchinput)
;;
SELECT 'not this' AS word_out
;;
UPDATE log SET note = note || '!' -- :word; is a comment
;;
SELECT :WORD || ':x;' || :word AS Word_Out, :count * 2 AS twice, note AS note_out FROM log)"_s);
    DbCommand echo(mDb, u"echo"_s);
    echo.AppendParameter(u"count"_s, DbParamType::Int32, DbParamDirection::Input);
    echo.AppendParameter(u"word"_s, DbParamType::WText, DbParamDirection::Input, 20);
    echo.AppendParameter(u"word_out"_s, DbParamType::WText, DbParamDirection::Output, 50);
    echo.AppendParameter(u"twice"_s, DbParamType::Int32, DbParamDirection::Output);
    echo.AppendParameter(u"note_out"_s, DbParamType::WText, DbParamDirection::Output, 50);
    echo.AppendParameter(u"missing_out"_s, DbParamType::Double, DbParamDirection::Output);
    echo.setValue(u"count"_s, 21);
    echo.setValue(u"word"_s, u"it's"_s);
    echo.Execute();
    // Only the final SELECT fills outputs: "it's" joined with ':x;' and "it's" again, and 21 * 2 =
    // 42.
    EXPECT_EQ(echo.Value(u"word_out"_s).toString(), u"it's:x;it's"_s); // the last SELECT gives the outputs
    EXPECT_EQ(echo.Value(u"twice"_s).toInt(), 42);
    // The note is null since it was built with a null input, and appending '!' to null stays null.
    EXPECT_TRUE(echo.Value(u"note_out"_s).isNull()); // an input no parameter matches binds null
    // No column of the final SELECT is named missing_out, so it comes back null.
    EXPECT_TRUE(echo.Value(u"missing_out"_s).isNull());
}

TEST_F(DbSqliteProcedureTest, SeveralStatementsWithoutSeparatorAreRefused) {
    // A single ";" between statements is refused, with a message naming ";;", and nothing is
    // inserted.
    Define(u"TWO"_s, u"INSERT INTO log (n) VALUES (1); INSERT INTO log (n) VALUES (2)"_s);
    DbCommand command(mDb, u"TWO"_s);
    try {
        command.Execute();
        FAIL() << "no error";
    } catch (const CodedError& e) {
        EXPECT_TRUE(e.text().contains(u";;"_s)) << qPrintable(e.text());
    }
    EXPECT_EQ(Count(u"log"_s), 0);
}

TEST_F(DbSqliteProcedureTest, BodyIsPreparedOncePerConnection) {
    Define(u"VERSION"_s, u"SELECT 1 AS v"_s);
    DbCommand command(mDb, u"VERSION"_s);
    command.AppendParameter(u"v"_s, DbParamType::Int32, DbParamDirection::Output);
    command.Execute();
    // Redefining the body does not reach this connection, which keeps the body it prepared first.
    Define(u"VERSION"_s, u"SELECT 2 AS v"_s);
    command.Execute();
    EXPECT_EQ(command.Value(u"v"_s).toInt(), 1);
    mDb.Close();
    // A closed connection fails the command.
    EXPECT_THROW(command.Execute(), CodedError);
    mDb.Open();
    // After reopening, the command reads the new body and returns 2.
    command.Execute(); // prepared again on the new connection
    EXPECT_EQ(command.Value(u"v"_s).toInt(), 2);
}

} // namespace
