// k47105cli demo: the demo installation made by a real process, checked in its databases and
// configuration, and imported end to end.
#include "sql/DbConnection.h"
#include "sql/DbRecordset.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;
using TestSupport::ProgramPath;
using TestSupport::RunProgram;

namespace {

class DemoCommandTest : public ::testing::Test {
protected:
    // The demo's database scripts default to the source tree's db folder. The inherited password
    // and home are removed, so only --home chooses the home.
    QProcessEnvironment environment(const QString& scripts = QStringLiteral(K47105_SOURCE_DIR "/db")) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"K47105_DB_SCRIPTS"_s, scripts);
        env.remove(u"K47105_CONFIG_PASSWORD"_s);
        env.remove(u"K47105_HOME"_s);
        return env;
    }
    TestSupport::ProgramRun cli(const QStringList& arguments, const QProcessEnvironment& env) const {
        // The limit is 120000 ms, since the demo builds several databases.
        return RunProgram(ProgramPath(u"k47105cli"_s), QStringList{u"--home"_s, home.path()} + arguments, env,
                          120000);
    }
    TestSupport::ProgramRun cli(const QStringList& arguments) const { return cli(arguments, environment()); }
    QString config(const QString& key) const { return cli({u"config"_s, u"get"_s, key}).out.trimmed(); }
    QString dbFolder() const { return home.path() + u"/db"_s; }

    // Databases of the demo are read through the program's own client.
    std::unique_ptr<DbConnection> connect(const QString& catalog) const {
        auto connection = std::make_unique<DbConnection>();
        // Each catalog is a separate SQLite database in the home's db folder, opened by name.
        connection->setConnectionString(u"Provider=SQLite;Data Source="_s + dbFolder() +
                                        u";Initial Catalog="_s + catalog);
        connection->Open();
        return connection;
    }
    QList<QVariantList> rows(const QString& catalog, const QString& sql,
                             const QVariantList& values = {}) const {
        const std::unique_ptr<DbConnection> connection = connect(catalog);
        DbRecordset set = DbRecordset::Open(*connection, sql, values);
        QList<QVariantList> result;
        // Every row is read up to EOF_, with each field taken in FieldNames order.
        for (; !set.EOF_(); set.MoveNext()) {
            QVariantList row;
            for (const QString& name : set.FieldNames())
                row << set.Field(name);
            result << row;
        }
        return result;
    }
    // The first column of every row as a number.
    QList<double> numbers(const QString& catalog, const QString& sql) const {
        QList<double> result;
        for (const QVariantList& row : rows(catalog, sql))
            result << row.value(0).toDouble();
        return result;
    }
    QVariant scalar(const QString& catalog, const QString& sql, const QVariantList& values = {}) const {
        const QList<QVariantList> result = rows(catalog, sql, values);
        // No rows gives an invalid QVariant rather than failing.
        return result.isEmpty() ? QVariant() : result.first().value(0);
    }
    void makeDemo() const {
        const auto run = cli({u"demo"_s});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString() << run.out.toStdString();
    }

    // A new home for each test, so every demo starts with no db folder.
    QTemporaryDir home;
};

TEST_F(DemoCommandTest, CreatesLinkedVariablesLimsResultsAndConfiguration) {
    const auto run = cli({u"demo"_s});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The demo reports the home it filled.
    EXPECT_TRUE(run.out.contains(u"Demo installation in "_s + home.path())) << run.out.toStdString();
    // The command to go on with names the program by its full path: it is not on the PATH yet.
    EXPECT_TRUE(run.out.contains(u"Import the results with:\n  "_s + ProgramPath(u"k47105cli"_s) +
                                 u" --home \""_s + home.path() + u"\" import --from \""_s))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(u" import --from \""_s)) << run.out.toStdString();

    // -1 is the true value of these tables, as the R7_Enabled = -1 filters below also use.
    EXPECT_EQ(rows(u"RIROZIR"_s, u"select interface_id, lu_id, enabled from r7_server"_s),
              (QList<QVariantList>{{1, 47105, -1}}));
    EXPECT_EQ(rows(u"RIROZIR"_s, u"select upper(filename) from Facility order by 1"_s),
              (QList<QVariantList>{{u"PLANT1"_s}, {u"PLANT2"_s}}));
    // The demo defines three symbols; only < and > may come with a number.
    EXPECT_EQ(rows(u"RIROZIR"_s, u"select Symbol, AllowNumeric from Symbols order by SymbolID"_s),
              (QList<QVariantList>{{u"<"_s, 1}, {u">"_s, 1}, {u"ND"_s, 0}}));

    // Linked variables of every kind the import writes: hourly, daily, 15-minute, text with a list.
    EXPECT_EQ(
        rows(u"PLANT1"_s, u"select varid, vartype from vardesc where R7_Interface_ID = 1 and R7_Enabled = -1 "
                          u"order by varid"_s),
        (QList<QVariantList>{{101, u"H"_s}, {102, u"P"_s}, {103, u"F"_s}, {104, u"B"_s}, {105, u"P"_s}}));
    // Variable 104 accepts only the tab-separated entries of its list.
    EXPECT_EQ(rows(u"PLANT1"_s, u"select limit_to_list, list from vardesc where varid = 104"_s),
              (QList<QVariantList>{{-1, u"Clear\tSlightly Turbid\tTurbid"_s}}));
    EXPECT_EQ(rows(u"PLANT1"_s,
                   u"select allowsymbol, symbolrule1, symbolrule3, symbolfactor3 from vardesc where "
                   u"varid = 105"_s),
              (QList<QVariantList>{{-1, 2, 4, 0.0}}));
    // PLANT2 links four variables to interface 1.
    EXPECT_EQ(
        scalar(u"PLANT2"_s, u"select count(*) from vardesc where R7_Interface_ID = 1 and R7_Enabled = -1"_s),
        4);
    const QDateTime now = QDateTime::currentDateTime();
    for (const QString& facility : {u"PLANT1"_s, u"PLANT2"_s}) {
        // Each facility's LockDate lies more than 30 days back, earlier than the demo samples,
        // which are collected within the last 5 days.
        const QString lockDate =
            scalar(facility, u"select curvalue from Settings where Setting = 'LockDate'"_s).toString();
        EXPECT_LT(QDateTime::fromString(lockDate, u"yyyy-MM-dd HH:mm:ss"_s), now.addDays(-30))
            << lockDate.toStdString();
    }

    // Every linked variable has approved LIMS results to receive, none approved in the future.
    for (const QString& facility : {u"PLANT1"_s, u"PLANT2"_s}) {
        for (const QVariantList& variable :
             rows(facility, u"select varid, lims_loc, lims_test from vardesc where R7_Enabled = -1"_s)) {
            // Counts per variable the results approved no later than now with a reported value,
            // matched on SAMPLEID to lims_loc and TESTID to lims_test; three or more are expected.
            const QVariant approved =
                scalar(u"ASPEN"_s,
                       u"select count(*) from SAMPLES, TESTS where SAMPLES.\"LIMS#\" = TESTS.\"LIMS#\" and "
                       u"SAMPLEID = ? "
                       u"and TESTID = ? and APPROVEDDATE <= ? and REPORTEDRESULT is not null"_s,
                       {variable[1], variable[2], now.toString(u"yyyy-MM-dd HH:mm:ss"_s)});
            EXPECT_GE(approved.toInt(), 3) << facility.toStdString() << " " << variable[0].toInt();
        }
    }
    // Exactly one test is left unapproved, and none is approved in the future.
    EXPECT_EQ(scalar(u"ASPEN"_s, u"select count(*) from TESTS where APPROVEDDATE is null"_s), 1);
    EXPECT_EQ(scalar(u"ASPEN"_s, u"select count(*) from TESTS where APPROVEDDATE > ?"_s,
                     {now.toString(u"yyyy-MM-dd HH:mm:ss"_s)}),
              0);
    // Compared as text, which works because yyyy-MM-dd HH:mm:ss sorts the same way as time.
    EXPECT_GE(scalar(u"ASPEN"_s, u"select min(COLLECT_DATE) from SAMPLES"_s).toString(),
              now.addDays(-5).toString(u"yyyy-MM-dd HH:mm:ss"_s));
    // The flagged and ND results ordered by test, with FLAG read as '' when null.
    EXPECT_EQ(
        rows(u"ASPEN"_s, u"select REPORTEDRESULT, ifnull(FLAG, '') from TESTS where FLAG is not null or "
                         u"REPORTEDRESULT = 'ND' order by TESTID, \"TEST#\""_s),
        (QList<QVariantList>{{u"100"_s, u"<"_s}, {u"ND"_s, u""_s}, {u"0.5"_s, u"<"_s}, {u"ND"_s, u""_s}}));

    // The configuration points at the databases, and Tidewell answers.
    EXPECT_EQ(config(u"TIDEWELL\\TIDEWELL_CONNECTION_DBTYPE"_s), u"4"_s);
    // Both connections point at the home's db folder; the LIMS side uses the ASPEN catalog.
    EXPECT_EQ(config(u"TIDEWELL\\TIDEWELL_CONNECTION_DATASOURCE"_s), dbFolder());
    EXPECT_EQ(config(u"TIDEWELL\\R7_SERVER_INTERFACE_ID"_s), u"1"_s);
    EXPECT_EQ(config(u"K47105\\DB_CONN_DBMS_TYPE"_s), u"4"_s);
    EXPECT_EQ(config(u"K47105\\DB_CONN_SOURCE"_s), dbFolder());
    EXPECT_EQ(config(u"K47105\\DB_CONN_NAME"_s), u"ASPEN"_s);
    EXPECT_EQ(config(u"TARGET\\AINFO\\ENABLED"_s), u"TRUE"_s);
    EXPECT_EQ(config(u"TARGET\\AINFO\\MAP1\\TARGETID"_s), u"PLANT1.SAMPLE_NOTE"_s);
    EXPECT_EQ(config(u"TARGET\\AINFO\\MAP1\\SOURCEID"_s), u"SAMPLENOTE"_s);
    // With this configuration, the connection test succeeds.
    EXPECT_EQ(cli({u"test-connection"_s}).exitCode, 0);
}

TEST_F(DemoCommandTest, RunningAgainRecreatesTheDatabases) {
    makeDemo();
    const QList<QVariantList> firstVariables = rows(u"PLANT1"_s, u"select * from vardesc order by varid"_s);
    const QVariant firstTests = scalar(u"ASPEN"_s, u"select count(*) from TESTS"_s);
    // A row added by hand, and a stray file below, must both be gone after the second demo.
    DbRecordset::Execute(*connect(u"PLANT1"_s),
                         u"insert into vardesc (varid, name) values (999, 'left over')"_s);
    TestSupport::WriteText(dbFolder() + u"/OLD.db"_s, u"stale"_s);

    makeDemo();
    // The rebuilt variables and test counts equal those of the first demo, so the rerun rebuilds
    // instead of adding to the databases.
    EXPECT_EQ(rows(u"PLANT1"_s, u"select * from vardesc order by varid"_s), firstVariables);
    EXPECT_EQ(scalar(u"ASPEN"_s, u"select count(*) from TESTS"_s), firstTests);
    EXPECT_EQ(scalar(u"RIROZIR"_s, u"select count(*) from Symbols"_s), 3);
    // The stray OLD.db was removed too: a successful demo clears the db folder.
    EXPECT_FALSE(QFile::exists(dbFolder() + u"/OLD.db"_s));
}

TEST_F(DemoCommandTest, WithoutScriptsFailsAndKeepsTheDatabases) {
    // An empty folder as the scripts folder, so the demo finds no create.sh.
    QTemporaryDir empty;
    ASSERT_TRUE(QDir().mkpath(dbFolder()));
    TestSupport::WriteText(dbFolder() + u"/keep.txt"_s, u"mine"_s);

    const auto run = cli({u"demo"_s}, environment(empty.path()));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(u"Unable to create the demo installation"_s)) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(u"create.sh"_s)) << run.err.toStdString();
    // The failed demo left the existing db folder and its file alone.
    EXPECT_TRUE(QFile::exists(dbFolder() + u"/keep.txt"_s));
    // The configuration was not changed either: the interface id keeps its default 0.
    EXPECT_EQ(config(u"TIDEWELL\\R7_SERVER_INTERFACE_ID"_s), u"0"_s);

    // demo takes no arguments.
    EXPECT_EQ(cli({u"demo"_s, u"now"_s}).exitCode, 2);
}

// A collector id edited by hand into something that is not a number: the command says which
// setting is wrong and ends with exit 2 instead of aborting.
TEST_F(DemoCommandTest, ImportWithACollectorIdThatIsNotANumberNamesTheKey) {
    makeDemo();
    // The home's configuration is edited as text, as a user would edit it by hand.
    const QString path = home.path() + u"/k47105.xml"_s;
    QStringList lines = TestSupport::ReadLines(path);
    for (QString& line : lines)
        line.replace(u"<R7_SERVER_INTERFACE_ID>1</R7_SERVER_INTERFACE_ID>"_s,
                     u"<R7_SERVER_INTERFACE_ID>one</R7_SERVER_INTERFACE_ID>"_s);
    TestSupport::WriteText(path, lines.join(u'\n'));
    // get prints the stored text without checking it, so the bad value is in place.
    ASSERT_EQ(config(u"TIDEWELL\\R7_SERVER_INTERFACE_ID"_s), u"one"_s);

    const QDateTime now = QDateTime::currentDateTime();
    const auto run = cli({u"import"_s, u"--from"_s, now.addDays(-5).toString(u"MM-dd-yyyy HH:mm:ss"_s),
                          u"--to"_s, now.toString(u"MM-dd-yyyy HH:mm:ss"_s)});
    // The import refuses with the same exit 2 and message that set gives for a bad value.
    EXPECT_EQ(run.exitCode, 2) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(
        u"Invalid value 'one' for TIDEWELL\\R7_SERVER_INTERFACE_ID: accepted a whole number from 0 to 2147483647."_s))
        << run.err.toStdString();
}

TEST_F(DemoCommandTest, ImportOfTheDemoRangeWritesTheResults) {
    makeDemo();
    const QDateTime now = QDateTime::currentDateTime();
    // The range ends a minute ahead, so results approved up to now are included.
    const auto run = cli({u"import"_s, u"--from"_s, now.addDays(-5).toString(u"MM-dd-yyyy HH:mm:ss"_s),
                          u"--to"_s, now.addSecs(60).toString(u"MM-dd-yyyy HH:mm:ss"_s)});
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(u"Import was successful."_s)) << run.out.toStdString();

    // The data table follows VarTypeDataTable: type H (101) goes to DATADDH, type P (102, 105) to
    // DATATBL and type F (103) to DATADDF.
    EXPECT_EQ(scalar(u"PLANT1"_s, u"select count(*) from DATADDH where VARID = 101"_s), 8);
    // ug/l into mg/l, one composite a day.
    const auto expectValues = [](const QList<double>& actual, const QList<double>& expected) {
        ASSERT_EQ(actual.size(), expected.size());
        for (qsizetype i = 0; i < actual.size(); ++i)
            EXPECT_NEAR(actual[i], expected[i], 1e-9) << i;
    };
    expectValues(numbers(u"PLANT1"_s, u"select CURVALUE from DATATBL where VARID = 102 order by DATESTAMP"_s),
                 {0.91, 0.62, 1.24, 0.85});
    // Lead: the unapproved newest result is not there; "<0.5" is written as half, ND as 0.
    expectValues(numbers(u"PLANT1"_s, u"select CURVALUE from DATATBL where VARID = 105 order by DATESTAMP"_s),
                 {1.2, 0.0, 0.25});
    // TEXTVALUE keeps two decimals and the symbol of a qualified result.
    EXPECT_EQ(rows(u"PLANT1"_s, u"select TEXTVALUE from DATATBL where VARID = 105 order by DATESTAMP"_s),
              (QList<QVariantList>{{u"1.20"_s}, {u"ND"_s}, {u"<0.50"_s}}));
    // degF into degC, one decimal.
    expectValues(numbers(u"PLANT1"_s,
                         u"select CURVALUE from DATADDF where VARID = 103 order by DATESTAMP desc "
                         u"limit 1"_s),
                 {20.1});
    // The import also fills DATADDH_I, with a lab number for at least the 8 hourly values.
    EXPECT_GE(scalar(u"PLANT1"_s, u"select count(*) from DATADDH_I where LAB_NUMBER is not null"_s).toInt(),
              8);
    // PLANT2's hourly variable 201 receives its 8 values as well.
    EXPECT_EQ(scalar(u"PLANT2"_s, u"select count(*) from DATADDH where VARID = 201"_s), 8);
}

// A service run started from the command line is the service's run: it stores last-run dates,
// and its activity goes to the log only, leaving stdout the one line that says how it ended.
TEST_F(DemoCommandTest, ServiceRunStoresLastRunsAndPrintsOnlyItsOutcome) {
    makeDemo();
    const auto run = cli({u"service-run"_s});
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith(u"Import was successful. See the log: "_s)) << run.out.toStdString();
    EXPECT_EQ(run.out.count(u'\n'), 1) << run.out.toStdString();
    // The service run leaves one r7_server_run row for each facility.
    EXPECT_EQ(rows(u"RIROZIR"_s, u"select upper(filename) from r7_server_run order by 1"_s),
              (QList<QVariantList>{{u"PLANT1"_s}, {u"PLANT2"_s}}));
}

TEST_F(DemoCommandTest, TestImportWithIsoDatesSaysItWritesNothingAndShowsProgress) {
    makeDemo();
    const QDateTime now = QDateTime::currentDateTime();
    // The start is given as a date alone and the end as yyyy-MM-ddTHH:mm:ss, covering both ISO
    // forms.
    const QDate first = now.date().addDays(-5);
    const auto run = cli({u"import"_s, u"--test"_s, u"--from"_s, first.toString(u"yyyy-MM-dd"_s), u"--to"_s,
                          now.addSecs(60).toString(u"yyyy-MM-ddTHH:mm:ss"_s)});
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();

    const QStringList lines = run.out.trimmed().split(u'\n');
    EXPECT_EQ(lines.first(), u"TEST IMPORT: nothing is written to Tidewell; the \"Wrote\" lines show what an "
                             u"import would write."_s);
    // The closing summary must give the same count as the "Wrote Data" lines that were printed.
    const qsizetype wouldWrite = lines.filter(QRegularExpression(u"^Wrote Data "_s)).size();
    EXPECT_GT(wouldWrite, 10);
    EXPECT_EQ(lines.last(), u"TEST IMPORT: nothing was written; an import would write "_s +
                                QString::number(wouldWrite) + u" value(s)."_s);
    // A date alone is its midnight.
    EXPECT_TRUE(run.out.contains(u"Date Range for import into PLANT1 is set to "_s +
                                 first.toString(u"MM/dd/yyyy"_s) + u" 00:00:00 to "_s))
        << run.out.toStdString();
    // A test import leaves the data tables empty.
    EXPECT_EQ(scalar(u"PLANT1"_s, u"select count(*) from DATADDH"_s), 0);
    EXPECT_EQ(scalar(u"PLANT1"_s, u"select count(*) from DATATBL"_s), 0);

    // Not a terminal: plain progress lines on stderr, one as each facility starts and one when it is done.
    const QStringList progress = run.err.split(u'\n').filter(QRegularExpression(u"^facility \\d of 2 "_s));
    // Two facilities, each with a start line and an end line, give 4.
    ASSERT_EQ(progress.size(), 4) << run.err.toStdString();
    EXPECT_EQ(progress[0], u"facility 1 of 2 (PLANT1): loading records ..."_s);
    // In a test import the end line says "values to write" instead of "values written".
    const QRegularExpression done(
        u"^facility 2 of 2 \\(PLANT2\\): \\d+ records, \\d+ values to write, \\d+ values/s$"_s); // a test
                                                                                                 // writes
                                                                                                 // nothing
    EXPECT_TRUE(progress[3].contains(done)) << progress[3].toStdString();
}

} // namespace
