/*
 * Tests the connection helpers against a LOC SQLite database that is created empty in the started
 * program's home. The fixture opens it through OpenConnection, builds a LOCATION tree and closes
 * the connection after each test. GetLocationPath follows PARENTID upward and joins the names with
 * backslashes from the top down. It returns an empty string for any id it cannot resolve and logs
 * an error line when the parent chain loops; a failed OpenConnection fills in the error text.
 */
#include "tidewell/ConnectionRoutines.h"

#include "core/ProcessObjects.h"
#include "logging/LogWriter.h"
#include "sql/DbConnection.h"
#include "sql/DbRecordset.h"
#include "support/StartedProgram.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class ConnectionRoutinesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(program.Ready());
        // The QFile closes when it goes out of scope at the end of the line, leaving the empty
        // file for the open below.
        QFile(program.Home() + u"/LOC.db"_s).open(QIODevice::WriteOnly); // an empty file is an empty database
        connection.setConnectionString(u"Provider=SQLite;Data Source="_s + program.Home() +
                                       u";Initial Catalog=LOC"_s);
        QString error;
        ASSERT_TRUE(OpenConnection(connection, error, false)) << error.toStdString();
        DbRecordset::Execute(connection, u"create table LOCATION (LOCID integer primary key, LOCATION text, "
                                         u"PARENTID integer)"_s);
        // Rows 7 and 8 point at each other to form a cycle, row 9 holds a quote to show it stays
        // data, and a NULL parent ends a walk.
        const QList<QVariantList> rows{{1, u"Plant"_s, {}}, {2, u"Laboratory"_s, 1}, {3, u"Influent"_s, 2},
                                       {7, u"Loop A"_s, 8}, {8, u"Loop B"_s, 7},     {9, u"O'Brien"_s, {}}};
        for (const QVariantList& row : rows)
            DbRecordset::Execute(connection, u"insert into LOCATION values (?, ?, ?)"_s, row);
    }
    void TearDown() override { connection.Close(); }

    StartedProgram program;
    DbConnection connection;
};

TEST_F(ConnectionRoutinesTest, LocationPathWalksToTheTop) {
    EXPECT_EQ(GetLocationPath(u"3"_s, connection), u"Plant\\Laboratory\\Influent"_s);
    EXPECT_EQ(GetLocationPath(u" 1 "_s, connection), u"Plant"_s);
    EXPECT_EQ(GetLocationPath(u"9"_s, connection), u"O'Brien"_s);
    // Zero, empty, negative, unknown and non-numeric ids all give an empty path; the repeated
    // lookup afterwards shows the table survived the text with a drop statement.
    for (const QString& none : {u"0"_s, u""_s, u"-1"_s, u"404"_s, u"1;drop table LOCATION"_s})
        EXPECT_EQ(GetLocationPath(none, connection), QString()) << none.toStdString();
    EXPECT_EQ(GetLocationPath(u"3"_s, connection), u"Plant\\Laboratory\\Influent"_s);
}

TEST_F(ConnectionRoutinesTest, LocationCycleEndsWithTheErrorLine) {
    // The logger buffer is set to one before the walk so that the error line can be found in the
    // file read below.
    gLogger->BufferLength(1);
    EXPECT_EQ(GetLocationPath(u"7"_s, connection), QString());
    const QStringList lines = TestSupport::ReadLines(gLogger->CurrentFile());
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& line) {
        return line.contains(u"Error found in Util.GetLocationPath. Error: "_s);
    }));
}

TEST_F(ConnectionRoutinesTest, FailedOpenGivesNumberAndDescription) {
    DbConnection missing;
    // No NOPE database exists in the home folder, so the open fails and the error text joins a
    // number and a description with " - ".
    missing.setConnectionString(u"Provider=SQLite;Data Source="_s + program.Home() +
                                u";Initial Catalog=NOPE"_s);
    QString error;
    EXPECT_FALSE(OpenConnection(missing, error, false));
    EXPECT_TRUE(error.contains(u" - "_s)) << error.toStdString();
    EXPECT_FALSE(missing.IsOpen());
}

} // namespace
