/*
 * Checks LimsReader, which opens a source connection from the settings under K47105 and runs the
 * LimsQuery text over its window of approved dates. It turns each row into a LimsMatch, which a
 * cursor hands out through EOF_LimsRec, Get_LimsRec and MoveNext_LimsRec. The fixture creates a
 * SQLite LIMS, fills SAMPLES and TESTS through a separate writer connection, points the source
 * settings at the same file and sets the window to 14 March 2026. The tests pin how rows become
 * records, the reuse of records for a repeated window, when the connection opens and how failures
 * are reported, that the file is left unchanged, the AINFO fields of each record, and the
 * connection string for each database type.
 */
#include "lims/LimsReader.h"

#include "config/Configuration.h"
#include "lims/LimsMatchFinder.h"
#include "lims/LimsTestEnvironment.h"
#include "model/AdditionalInfoMap.h"
#include "sql/DbConnection.h"
#include "sql/DbConnectionString.h"
#include "sql/DbRecordset.h"
#include "support/StandInDatabases.h"
#include "util/CodedError.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Parses texts in the form the tables use, such as 2026-03-14 00:00:00. value() is taken without a
// check, so only texts that parse are passed here.
OleDate at(const QString& text) {
    return OleDate::parse(text, OleDate::Sql).value();
}

// Source settings live under the K47105 section of the global configuration, which is where the
// reader looks them up.
void setSource(const QString& key, const QString& value) {
    gConfig->item(u"K47105\\"_s + key, value);
}

// A null pointer becomes a null QVariant, so the bound INSERT stores SQL NULL; this keeps sample
// 3's missing collect date apart from sample 4's empty text.
QVariant nullable(const char16_t* text) {
    return text ? QVariant(QString::fromUtf16(text)) : QVariant();
}

// lims is the "LIMS#" value that joins a sample to its tests; the query reads sampleId as the
// location code and lab as the sample identifier.
struct Sample {
    int lims;
    const char16_t* lab;
    const char16_t* sampleId;
    const char16_t* collected;
    const char16_t* note;
};

// approved decides whether a row falls in the window; a null result leaves the row out through the
// query's "is not null" filter.
struct TestRow {
    int lims;
    const char16_t* testId;
    const char16_t* result;
    const char16_t* units;
    const char16_t* flag;
    const char16_t* qualifier;
    const char16_t* comment;
    const char16_t* approved;
};

// Samples 3 to 5 hold a null, an empty and an unparseable collect date; their sample ids L-3 to
// L-5 are the ones RowsWithoutCollectionDate reports.
const Sample Samples[] = {
    {1, u"L-1", u"INF", u"2026-03-13 08:00:00", nullptr},
    {2, u"L-2", u"EFF", u"2026-03-13 09:30:00", u"Cloudy"},
    // No collect date: their results are dropped.
    {3, u"L-3", u"INF", nullptr, u"no date"},
    {4, u"L-4", u"INF", u"", nullptr},
    {5, u"L-5", u"INF", u"yesterday", nullptr},
};

// Against the day window, NH3 at exactly the end and NO3 one second before the start fall outside,
// PO4 has no result, and the rows of samples 3 to 5 lack a date. That leaves PH, BOD, TSS, COD,
// TEMP and DO: six records. The padded units, flag and result show that values are trimmed, as
// COD's " < " and " 12.5 " become <12.5.
const TestRow TestRows[] = {
    {1, u"PH", u"5", u" mg/L ", u"<", nullptr, nullptr, u"2026-03-14 00:00:00"},
    {1, u"BOD", u"5", u"mg/L", nullptr, u"J", nullptr, u"2026-03-14 10:00:00"},
    {1, u"TSS", u"ND", nullptr, u"<", nullptr, u"below limit", u"2026-03-14 11:00:00"},
    {2, u"COD", u" 12.5 ", u"mg/L", u" < ", u"E", u"diluted", u"2026-03-14 23:59:59"},
    {2, u"TEMP", u"-1.5E2", nullptr, u"", u"", u"", u"2026-03-14 12:00:00"},
    {2, u"DO", u"8", u"mg/L", nullptr, nullptr, u"probe", u"2026-03-14 13:00:00"},
    {2, u"NH3", u"7", u"mg/L", nullptr, nullptr, nullptr, u"2026-03-15 00:00:00"},
    {2, u"NO3", u"7", u"mg/L", nullptr, nullptr, nullptr, u"2026-03-13 23:59:59"},
    {2, u"PO4", nullptr, u"mg/L", nullptr, nullptr, nullptr, u"2026-03-14 09:00:00"},
    {3, u"PH", u"6", u"mg/L", nullptr, nullptr, nullptr, u"2026-03-14 09:00:00"},
    {4, u"PH", u"6", u"mg/L", nullptr, nullptr, nullptr, u"2026-03-14 09:00:00"},
    {5, u"PH", u"6", u"mg/L", nullptr, nullptr, nullptr, u"2026-03-14 09:00:00"},
};

// The start is included and the end excluded, so these two bounds cover exactly 14 March.
const QString DayStart = u"2026-03-14 00:00:00"_s;
const QString DayEnd = u"2026-03-15 00:00:00"_s;

// The LIMS as the source reads it: SQLite stand-in, source type 4.
class LimsReaderTest : public LimsTestEnvironment {
protected:
    void SetUp() override {
        LimsTestEnvironment::SetUp();
        // An ASSERT in the base SetUp ends only that function, so a fatal failure there must stop
        // this one too.
        if (HasFatalFailure())
            return;
        StandInTidewell::Options options;
        options.lims = true;
        lims = std::make_unique<SqliteTidewell>(QStringList{}, options);
        ASSERT_TRUE(lims->IsReady());
        // Type 4 selects the SQLite dialect and literal form of LimsQuery. The password holds a
        // semicolon, so the connection string must quote it and the logs must mask it.
        setSource(u"DB_CONN_DBMS_TYPE"_s, u"4"_s);
        setSource(u"DB_CONN_OLE_DB_PROVIDER"_s, u"SQLite"_s);
        setSource(u"DB_CONN_SOURCE"_s, lims->DataSource());
        setSource(u"DB_CONN_NAME"_s, lims->LimsCatalog());
        setSource(u"DB_CONN_USERNAME"_s, u"reader"_s);
        setSource(u"DB_CONN_PASSWORD"_s, u"s3cr;et"_s);
        // The writer opens the same file as the reader, but through its own connection, so the
        // test data is written without going through the code under test.
        writer.setConnectionString(u"Provider=SQLite;Data Source="_s + lims->DataSource() +
                                   u";Initial Catalog="_s + lims->LimsCatalog());
        writer.Open();
        // All inserts are committed together before the window is set.
        Execute(u"BEGIN"_s, {});
        for (const Sample& sample : Samples)
            AddSample(sample);
        for (const TestRow& test : TestRows)
            AddTest(test);
        Execute(u"COMMIT"_s, {});
        // The default window is the whole of 14 March; tests that need another window reset both
        // bounds.
        source.startdate(at(DayStart));
        source.enddate(at(DayEnd));
    }

    void Execute(const QString& sql, const QVariantList& values) {
        // Runs on the writer, so rows deleted mid-test leave the file but not the records the
        // reader already holds.
        DbRecordset::Execute(writer, sql, values);
    }
    void AddSample(const Sample& s) {
        Execute(
            u"INSERT INTO SAMPLES (\"LIMS#\", \"LAB#\", SAMPLEID, COLLECT_DATE, \"NOTE\") VALUES (?, ?, ?, ?, ?)"_s,
            {s.lims, nullable(s.lab), nullable(s.sampleId), nullable(s.collected), nullable(s.note)});
    }
    void AddTest(const TestRow& t) {
        Execute(u"INSERT INTO TESTS (\"LIMS#\", TESTID, REPORTEDRESULT, UNITS, FLAG, DATA_QUALIFIER, "
                u"TESTCOMMENT, "
                u"APPROVEDDATE) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s,
                {t.lims, nullable(t.testId), nullable(t.result), nullable(t.units), nullable(t.flag),
                 nullable(t.qualifier), nullable(t.comment), nullable(t.approved)});
    }

    // Reads the window; the records as the cursor hands them out.
    std::vector<LimsMatch> Read(bool expectFailure = false) {
        // failed starts as the opposite of the expected outcome, so the check below fails unless
        // ReadLIMSdata sets the flag itself.
        bool failed = !expectFailure;
        source.ReadLIMSdata(failed);
        EXPECT_EQ(failed, expectFailure);
        std::vector<LimsMatch> records;
        // Walking to the end must leave Get_LimsRec null, and the number of records walked must
        // equal RecordCount.
        for (; !source.EOF_LimsRec(); source.MoveNext_LimsRec())
            records.push_back(*source.Get_LimsRec());
        EXPECT_EQ(source.Get_LimsRec(), nullptr);
        EXPECT_EQ(static_cast<qint32>(records.size()), source.RecordCount());
        return records;
    }

    static const LimsMatch* Find(const std::vector<LimsMatch>& records, const QString& test) {
        const auto found = std::find_if(records.begin(), records.end(),
                                        [&](const LimsMatch& r) { return r.LimsTest == test; });
        // The pointer refers into the caller's vector, so after that vector is reassigned the
        // record must be looked up again.
        return found == records.end() ? nullptr : &*found;
    }
    static QStringList TestCodes(const std::vector<LimsMatch>& records) {
        QStringList codes;
        for (const LimsMatch& record : records)
            codes << record.LimsTest;
        // Sorting makes the comparison independent of the order in which the query returns rows.
        codes.sort();
        return codes;
    }

    std::unique_ptr<SqliteTidewell> lims;
    DbConnection writer;
    AdditionalInfoMap navigator;
    // navigator is declared before source, so it is built first and destroyed last, and it
    // outlives the reader that holds its address.
    LimsReader source{&navigator};
};

// The two comment columns hold the expected LIMSResultComment with READTESTCOMMENT on and off.
struct ExpectedRecord {
    const char16_t* test;
    const char16_t* location;
    const char16_t* lab;
    const char16_t* collected;
    const char16_t* result;
    const char16_t* units;
    const char16_t* qualifier; // null: the column was null
    const char16_t* commentWithTestComment;
    const char16_t* commentWithoutTestComment;
};

// The comment joins Qualifier, Test Comment and Sample Note parts with "; " in that order and
// leaves out each empty or null part. So TEMP, whose qualifier and comment are empty texts, keeps
// only its note. Null units read as an empty text. TSS keeps ND without its < flag, while PH's <
// flag and result 5 give <5.
const ExpectedRecord ExpectedRecords[] = {
    {u"PH", u"INF", u"L-1", u"2026-03-13 08:00:00", u"<5", u"mg/L", nullptr, u"", u""},
    {u"BOD", u"INF", u"L-1", u"2026-03-13 08:00:00", u"5", u"mg/L", u"J", u"Qualifier: J", u"Qualifier: J"},
    {u"TSS", u"INF", u"L-1", u"2026-03-13 08:00:00", u"ND", u"", nullptr, u"Test Comment: below limit", u""},
    {u"COD", u"EFF", u"L-2", u"2026-03-13 09:30:00", u"<12.5", u"mg/L", u"E",
     u"Qualifier: E; Test Comment: diluted; Sample Note: Cloudy", u"Qualifier: E; Sample Note: Cloudy"},
    {u"TEMP", u"EFF", u"L-2", u"2026-03-13 09:30:00", u"-1.5E2", u"", u"", u"Sample Note: Cloudy",
     u"Sample Note: Cloudy"},
    {u"DO", u"EFF", u"L-2", u"2026-03-13 09:30:00", u"8", u"mg/L", nullptr,
     u"Test Comment: probe; Sample Note: Cloudy", u"Sample Note: Cloudy"},
};

class LimsReaderRecordsTest : public LimsReaderTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LimsReaderRecordsTest, ResultsCommentsAndFieldsPerRecord) {
    // The parameter sets READTESTCOMMENT to TRUE or FALSE before the read.
    const bool readTestComment = GetParam();
    setSource(u"READTESTCOMMENT"_s, readTestComment ? u"TRUE"_s : u"FALSE"_s);
    const std::vector<LimsMatch> records = Read();
    // Rows without a collect date, outside the window or without a result are not there.
    ASSERT_EQ(records.size(), std::size(ExpectedRecords));
    for (const ExpectedRecord& e : ExpectedRecords) {
        SCOPED_TRACE(QString::fromUtf16(e.test).toStdString());
        const LimsMatch* record = Find(records, QString::fromUtf16(e.test));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->LimsLocation, QString::fromUtf16(e.location));
        EXPECT_EQ(record->LimsSampleIdentifier.toString(), QString::fromUtf16(e.lab));
        EXPECT_EQ(record->LimsCollectedDate, at(QString::fromUtf16(e.collected)));
        EXPECT_EQ(record->LimsResult.toString(), QString::fromUtf16(e.result));
        EXPECT_EQ(record->LimsUnits.toString(), QString::fromUtf16(e.units));
        EXPECT_EQ(record->LimsResultFLAG.isNull(), e.qualifier == nullptr);
        if (e.qualifier) {
            EXPECT_EQ(record->LimsResultFLAG.toString(), QString::fromUtf16(e.qualifier));
        }
        EXPECT_EQ(
            record->LIMSResultComment,
            QString::fromUtf16(readTestComment ? e.commentWithTestComment : e.commentWithoutTestComment));
        // What this source does not fill stays empty; no map, no source fields.
        EXPECT_FALSE(record->LimsResultStatus.isValid());
        EXPECT_FALSE(record->LimsUD1.isValid());
        EXPECT_FALSE(record->LimsResultRAW.isValid());
        EXPECT_EQ(record->LimsAINFO, nullptr);
    }
    // One read logs its query once, and the TESTCOMMENT column appears in it only when test
    // comments are read.
    const QStringList queries = LogMessagesStartingWith(u"CustomSource.LoadResultRecords() Query : "_s);
    ASSERT_EQ(queries.size(), 1);
    EXPECT_EQ(queries[0].contains(u"TESTS.TESTCOMMENT as TESTCOMMENT"_s), readTestComment);
}

INSTANTIATE_TEST_SUITE_P(TestComment, LimsReaderRecordsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Names the two instances Read and NotRead.
                             return info.param ? "Read" : "NotRead";
                         });

struct Window {
    const char16_t* start;
    const char16_t* end;
    // tests are listed sorted, as TestCodes returns them.
    QStringList tests;
};

TEST_F(LimsReaderTest, WindowIncludesItsStartAndExcludesItsEnd) {
    // The first window holds BOD at its start and loses TSS at its end. Moving it by one second
    // takes TSS and drops BOD. The third window takes COD at 23:59:59 and NH3 at midnight of the
    // 15th, the fourth only NO3, and the fifth lies past every approval.
    const Window windows[] = {
        {u"2026-03-14 10:00:00", u"2026-03-14 11:00:00", {u"BOD"_s}},
        {u"2026-03-14 10:00:01", u"2026-03-14 11:00:01", {u"TSS"_s}},
        {u"2026-03-14 23:59:59", u"2026-03-15 00:00:01", {u"COD"_s, u"NH3"_s}},
        {u"2026-03-13 23:59:59", u"2026-03-14 00:00:00", {u"NO3"_s}},
        {u"2026-03-16 00:00:00", u"2026-03-17 00:00:00", {}},
    };
    for (const Window& window : windows) {
        SCOPED_TRACE(QString::fromUtf16(window.start).toStdString());
        source.startdate(at(QString::fromUtf16(window.start)));
        source.enddate(at(QString::fromUtf16(window.end)));
        EXPECT_EQ(TestCodes(Read()), window.tests);
    }
}

TEST_F(LimsReaderTest, EveryReadReplacesTheRecordsAndRewindsTheCursor) {
    EXPECT_EQ(Read().size(), 6u);
    source.startdate(at(u"2026-03-14 10:00:00"_s));
    source.enddate(at(u"2026-03-14 11:00:00"_s));
    bool failed = true;
    source.ReadLIMSdata(failed);
    ASSERT_FALSE(failed);
    // The six earlier records are gone, and the cursor already stands on the first new record
    // without a MoveNext.
    EXPECT_EQ(source.RecordCount(), 1);
    ASSERT_NE(source.Get_LimsRec(), nullptr);
    EXPECT_EQ(source.Get_LimsRec()->LimsTest, u"BOD"_s);
}

TEST_F(LimsReaderTest, OneRunReadsAWindowOnceForAllItsFacilities) {
    // The repeated window returns six although DO was deleted. The earlier end gives BOD, PH, TEMP
    // and TSS, because DO is gone and COD at 23:59:59 lies past 23:00. Back at DayEnd, five
    // remain. After BOD is deleted, a new connection gives four. The failed read under an unknown
    // owner keeps nothing, so the next read queries again. With keeping switched off, deleting PH
    // shows at once as three.
    source.KeepRecordsForTheSameQuery(true);
    EXPECT_EQ(Read().size(), 6u);
    EXPECT_FALSE(source.ReusedRecords());
    Execute(u"DELETE FROM TESTS WHERE TESTID = 'DO'"_s, {}); // unseen until the window changes
    EXPECT_EQ(Read().size(), 6u);
    EXPECT_TRUE(source.ReusedRecords());

    source.enddate(at(u"2026-03-14 23:00:00"_s)); // another window reads again
    EXPECT_EQ(TestCodes(Read()), (QStringList{u"BOD"_s, u"PH"_s, u"TEMP"_s, u"TSS"_s}));
    EXPECT_FALSE(source.ReusedRecords());
    source.enddate(at(DayEnd));
    EXPECT_EQ(Read().size(), 5u);

    Execute(u"DELETE FROM TESTS WHERE TESTID = 'BOD'"_s, {});
    source.DestroyConnection(); // a new connection reads again
    EXPECT_EQ(Read().size(), 4u);
    setSource(u"TABLEOWNER"_s, u"elsewhere"_s);
    EXPECT_TRUE(Read(true).empty()); // a failed read keeps nothing to reuse
    setSource(u"TABLEOWNER"_s, u""_s);
    EXPECT_EQ(Read().size(), 4u);
    EXPECT_FALSE(source.ReusedRecords());

    source.KeepRecordsForTheSameQuery(false);
    Execute(u"DELETE FROM TESTS WHERE TESTID = 'PH'"_s, {});
    EXPECT_EQ(Read().size(), 3u);
}

TEST_F(LimsReaderTest, LogsTheQueryTheConnectionAndEachRow) {
    // The logged query is the full Build text for type 4 over the default window. Each row is
    // logged with its collect date in month/day/year 12-hour form, and PH's null qualifier ends
    // its line with an empty "Data Qualifier: ".
    Read();
    const QStringList queries = LogMessagesStartingWith(u"CustomSource.LoadResultRecords() Query : "_s);
    ASSERT_EQ(queries.size(), 1);
    EXPECT_EQ(
        queries[0],
        uR"(CustomSource.LoadResultRecords() Query : SELECT SAMPLES.SAMPLEID as LOCCode, TESTS.TESTID as ACode, TESTS.APPROVEDDATE as ApprovedDate, "SAMPLES"."LAB#" as LabNumber, SAMPLES.COLLECT_DATE as ColDate, TESTS.UNITS as Units, TESTS.REPORTEDRESULT as Result, TESTS.TESTCOMMENT as TESTCOMMENT, "SAMPLES"."NOTE" as SAMPLENOTE, TESTS.DATA_QUALIFIER as DataQualifier,  TESTS.FLAG as TESTFLAG, TESTS.APPROVEDDATE from SAMPLES,TESTS where "SAMPLES"."LIMS#"="TESTS"."LIMS#" and TESTS.APPROVEDDATE >= '2026-03-14 00:00:00' and TESTS.APPROVEDDATE < '2026-03-15 00:00:00' and TESTS.REPORTEDRESULT is not null)"_s);
    EXPECT_TRUE(
        LogMessages().contains(u"Collect Date: 3/13/2026 9:30:00 AM, Location: EFF, Test: COD, Result: "
                               u"<12.5, Sample ID: L-2, Units: mg/L, Data Qualifier: E"_s));
    EXPECT_TRUE(
        LogMessages().contains(u"Collect Date: 3/13/2026 8:00:00 AM, Location: INF, Test: PH, Result: "
                               u"<5, Sample ID: L-1, Units: mg/L, Data Qualifier: "_s));
    const QStringList connections = LogMessagesStartingWith(u" Source Connection: "_s);
    ASSERT_FALSE(connections.isEmpty());
    for (const QString& line : connections) {
        // Every logged connection line shows ### in place of the password and none of its
        // characters.
        EXPECT_TRUE(line.contains(u"Password=###;"_s)) << line.toStdString();
        EXPECT_FALSE(line.contains(u"s3cr"_s)) << line.toStdString();
    }
}

TEST_F(LimsReaderTest, TableOwnerQualifiesBothTables) {
    // main is the name SQLite gives the opened database, so owner main still finds both tables; an
    // unknown owner makes the query fail and logs one read error.
    setSource(u"TABLEOWNER"_s, u"main"_s);
    EXPECT_EQ(Read().size(), 6u);
    EXPECT_TRUE(LogMessagesStartingWith(u"CustomSource.LoadResultRecords() Query : "_s)
                    .constFirst()
                    .contains(u" from main.SAMPLES,main.TESTS where "_s));

    setSource(u"TABLEOWNER"_s, u"elsewhere"_s);
    EXPECT_TRUE(Read(true).empty());
    EXPECT_EQ(LogMessagesStartingWith(u"Unable to read records from source. Error : "_s).size(), 1);
}

TEST_F(LimsReaderTest, ConnectionStaysOpenUntilDestroyed) {
    EXPECT_EQ(Read().size(), 6u);
    // Settings are read when the connection opens, not for every read.
    setSource(u"DB_CONN_NAME"_s, u"MISSING"_s);
    EXPECT_EQ(Read().size(), 6u);

    // Only after DestroyConnection are the settings read again. The open then fails and names
    // MISSING.db, so the catalogue name becomes a file name ending in .db in the data source
    // folder.
    source.DestroyConnection();
    EXPECT_TRUE(Read(true).empty());
    const QStringList failures =
        LogMessagesStartingWith(u"Unable to Open Connection to database. Error : "_s);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].contains(u"MISSING.db"_s)) << failures[0].toStdString();

    setSource(u"DB_CONN_NAME"_s, lims->LimsCatalog());
    EXPECT_EQ(Read().size(), 6u); // the failed attempt left no connection behind
}

// The LIMS is only read: its file keeps its bytes, its time and its journal mode; an empty file
// stays empty and is told as such.
TEST_F(LimsReaderTest, TheLimsFileIsNeverWritten) {
    // The writer is closed first, so only the reader has the file open during the check.
    writer.Close();
    const QString file = lims->DataSource() + u'/' + lims->LimsCatalog() + u".db"_s;
    {
        // A separate named QSqlDatabase switches the file to a rollback journal. removeDatabase
        // comes after the block so that no copy of that connection is still alive.
        QSqlDatabase plain = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"rollback-journal"_s);
        plain.setDatabaseName(file);
        ASSERT_TRUE(plain.open());
        QSqlQuery(plain).exec(u"PRAGMA journal_mode = DELETE"_s);
        plain.close();
    }
    QSqlDatabase::removeDatabase(u"rollback-journal"_s);
    const auto contents = [](const QString& path) {
        QFile read(path);
        return read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray();
    };
    const QByteArray before = contents(file);
    const QDateTime modified = QFileInfo(file).lastModified();
    // Bytes 18 and 19 of a SQLite header are the write and read format versions, and 1 means a
    // rollback journal. A switch to WAL by the reader would change them and fail the byte
    // comparison below.
    ASSERT_EQ(before.mid(18, 2), QByteArray("\x01\x01", 2)) << "the file uses a rollback journal";

    EXPECT_EQ(Read().size(), 6u);
    source.DestroyConnection();
    // Bytes and modification time are compared only after DestroyConnection, when the reader no
    // longer holds the file.
    EXPECT_EQ(contents(file), before);
    EXPECT_EQ(QFileInfo(file).lastModified(), modified);

    QTemporaryDir empty;
    // Opening WriteOnly creates a zero-byte file. The reader must refuse it without writing a
    // database into it, and its LastFailure must say the file is empty.
    ASSERT_TRUE(QFile(empty.path() + u"/ASPEN.db"_s).open(QIODevice::WriteOnly));
    setSource(u"DB_CONN_SOURCE"_s, empty.path());
    setSource(u"DB_CONN_NAME"_s, u"ASPEN"_s);
    EXPECT_TRUE(Read(true).empty());
    EXPECT_EQ(QFileInfo(empty.path() + u"/ASPEN.db"_s).size(), 0);
    EXPECT_TRUE(source.LastFailure().contains(u"is empty"_s)) << source.LastFailure().toStdString();
}

// Rows without a usable collection date are left out and counted once each, with their sample ids.
TEST_F(LimsReaderTest, RowsWithoutACollectionDateAreCountedOnce) {
    EXPECT_EQ(Read().size(), 6u);
    EXPECT_EQ(source.RowsWithoutCollectionDate(), 3);
    // This window holds only the 09:00 approvals of samples 3 to 5, plus PO4, which has no result.
    // The count stays three, so each row counts once however often it is read.
    source.startdate(at(u"2026-03-14 09:00:00"_s));
    source.enddate(at(u"2026-03-14 09:00:01"_s));
    EXPECT_EQ(Read().size(), 0u); // the same three rows again
    EXPECT_EQ(source.RowsWithoutCollectionDate(), 3);
    EXPECT_EQ(source.SampleIdsWithoutCollectionDate(), (QStringList{u"L-3"_s, u"L-4"_s, u"L-5"_s}));
}

// A setting that cannot be used is no lost connection: it is raised, naming the key, not retried.
TEST_F(LimsReaderTest, UnusableSettingsAreRaisedNamingTheKey) {
    // Each case uses a fresh default-constructed reader, so no connection that is already open can
    // skip the reading of settings.
    struct Case {
        const char16_t* key;
        const char16_t* value;
        const char16_t* accepted;
    };
    // 40000 lies past 32767, the top of the accepted range; a non-number and 7 fail the type
    // setting the same way.
    const Case cases[] = {
        {u"DB_CONN_DBMS_TYPE", u"SQLite", u"a whole number from 1 to 4"},
        {u"DB_CONN_DBMS_TYPE", u"7", u"a whole number from 1 to 4"},
        {u"DB_CONN_TIMEOUT", u"40000", u"a whole number from 0 to 32767"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.value).toStdString());
        LimsReader fresh;
        const QString key = QString::fromUtf16(c.key);
        const QString before = gConfig->item(u"K47105\\"_s + key);
        setSource(key, QString::fromUtf16(c.value));
        bool failed = false;
        try {
            // The error is thrown from ReadLIMSdata rather than reported through failed, so
            // reaching the next line means the value was accepted.
            fresh.ReadLIMSdata(failed);
            ADD_FAILURE() << "read";
        } catch (const CodedError& error) {
            EXPECT_EQ(error.text(), u"Invalid value '"_s + QString::fromUtf16(c.value) + u"' for K47105\\"_s +
                                        key + u": accepted "_s + QString::fromUtf16(c.accepted) + u'.');
        }
        // The old value is restored so that the next case starts from usable settings.
        setSource(key, before);
    }
}

TEST_F(LimsReaderTest, UnknownProviderFailsTheOpenWithItsReason) {
    LimsReader fresh;
    setSource(u"DB_CONN_OLE_DB_PROVIDER"_s, u"NoSuchProvider"_s);
    bool failed = false;
    // An unknown provider does not throw: the read sets failed, leaves no records and logs the
    // provider's error text.
    fresh.ReadLIMSdata(failed);
    EXPECT_TRUE(failed);
    EXPECT_EQ(fresh.RecordCount(), 0);
    const QStringList reports = LogMessagesStartingWith(u"Unable to Open Connection to database. Error : "_s);
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_TRUE(reports.constLast().contains(u"Provider cannot be found"_s))
        << reports.constLast().toStdString();
}

TEST_F(LimsReaderTest, BadQueryFailsTheReadAndKeepsTheConnectionUsable) {
    // The read after the column is restored works without DestroyConnection, so a failed query
    // keeps the connection.
    EXPECT_EQ(Read().size(), 6u);
    setSource(u"LIMS_LOC"_s, u"SAMPLES.NO_SUCH_COLUMN"_s);
    EXPECT_TRUE(Read(true).empty());
    EXPECT_EQ(LogMessagesStartingWith(u"Unable to read records from source. Error : "_s).size(), 1);
    setSource(u"LIMS_LOC"_s, u"SAMPLES.SAMPLEID"_s);
    EXPECT_EQ(Read().size(), 6u);
}

TEST_F(LimsReaderTest, ReadRefreshesTheCommentWriterSwitch) {
    struct Case {
        const char16_t* value;
        bool enabled;
    };
    // The accepted spellings are TRUE or FALSE in any case, 0 and -1, with surrounding spaces
    // trimmed.
    const Case cases[] = {
        {u"FALSE", false}, {u"true", true}, {u"0", false}, {u" -1 ", true}, {u"False ", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.value).toStdString());
        gConfig->item(u"TARGET\\COMMENTWRITER\\ENABLED"_s, QString::fromUtf16(c.value));
        Read();
        EXPECT_EQ(source.CommentWriterEnabled(), c.enabled);
    }
    // Not a boolean: no reason to fail the read (and retry it as a lost connection); the default
    // is used and said once.
    gConfig->item(u"TARGET\\COMMENTWRITER\\ENABLED"_s, u"FALSE"_s);
    // Reading with FALSE first means the true seen at the end can come only from the default.
    Read();
    gConfig->item(u"TARGET\\COMMENTWRITER\\ENABLED"_s, u"maybe"_s);
    Read();
    // A second read with the same bad value adds no second warning.
    Read();
    EXPECT_TRUE(source.CommentWriterEnabled());
    EXPECT_EQ(
        LogMessagesStartingWith(u"TARGET\\COMMENTWRITER\\ENABLED = 'maybe' is not TRUE or FALSE"_s).size(),
        1);
}

TEST_F(LimsReaderTest, HoldLastRundateIsResetPerFacility) {
    // PrepareForNextFacility clears the hold, and with no tag or status set, LogLimsQuery is just
    // the two labels, each followed by a tab.
    source.HoldLastRundate(true);
    source.PrepareForNextFacility(u"PLANT1"_s);
    EXPECT_FALSE(source.HoldLastRundate());
    EXPECT_EQ(source.LogLimsQuery(), u"[SourceTag:] \t[SourceStat:] \t"_s);
}

QMap<QString, QString> asMap(const std::shared_ptr<HashTable<QString>>& table) {
    QMap<QString, QString> map;
    // Keys and Values are parallel by index, and QMap sorts by key, so the comparison ignores the
    // table's order.
    const QStringList keys = table->Keys();
    const QList<QString> values = table->Values();
    for (qsizetype i = 0; i < keys.size(); ++i)
        map.insert(keys[i], values[i]);
    return map;
}

void mapSourceField(int row, const QString& sourceId, const QString& targetId) {
    // Each map row is three keys under TARGET\AINFO\MAP<row>\; row 2, for example, writes
    // TARGET\AINFO\MAP2\SOURCEID.
    const QString prefix = u"TARGET\\AINFO\\MAP"_s + QString::number(row) + u'\\';
    gConfig->item(prefix + u"ENABLED"_s, u"TRUE"_s);
    gConfig->item(prefix + u"SOURCEID"_s, sourceId);
    gConfig->item(prefix + u"TARGETID"_s, targetId);
}

TEST_F(LimsReaderTest, EachRecordCarriesItsOwnMappedSourceFields) {
    gConfig->item(u"TARGET\\AINFO\\ENABLED"_s, u"TRUE"_s);
    mapSourceField(1, u"TESTCOMMENT"_s, u"PLANT1.TEST_COMMENT"_s);
    mapSourceField(2, u"SAMPLENOTE"_s, u"PLANT1.SAMPLE_NOTE"_s);
    mapSourceField(3, u"DATAQUALIFIER"_s, u"PLANT1.DATA_QUALIFIER"_s);
    mapSourceField(4, u"LABNUMBER"_s, u"PLANT1.LAB_NUMBER"_s);
    mapSourceField(5, u"APPROVEDDATE"_s, u"PLANT1.APPROVED_DATE"_s);
    mapSourceField(6, u"RAWRESULT"_s, u"PLANT1.RAW"_s); // not a field of this source
    // LoadMap reads the settings just written; all six rows load, although RAWRESULT names no
    // field of this reader.
    navigator.LoadMap();
    ASSERT_EQ(navigator.Count_Map(), 6);

    std::vector<LimsMatch> records = Read();
    const LimsMatch* cod = Find(records, u"COD"_s);
    const LimsMatch* ph = Find(records, u"PH"_s);
    ASSERT_TRUE(cod && ph && cod->LimsAINFO && ph->LimsAINFO);
    // Each record owns its own table, so COD and PH hold different pointers; RAWRESULT is absent
    // from both, which leaves five fields.
    EXPECT_NE(cod->LimsAINFO, ph->LimsAINFO);
    EXPECT_EQ(asMap(cod->LimsAINFO),
              (QMap<QString, QString>{{u"TESTCOMMENT"_s, u"diluted"_s},
                                      {u"SAMPLENOTE"_s, u"Cloudy"_s},
                                      {u"DATAQUALIFIER"_s, u"E"_s},
                                      {u"LABNUMBER"_s, u"L-2"_s},
                                      {u"APPROVEDDATE"_s, u"3/14/2026 11:59:59 PM"_s}}));
    // Nulls become empty texts; a date at midnight shows only the date.
    EXPECT_EQ(asMap(ph->LimsAINFO), (QMap<QString, QString>{{u"TESTCOMMENT"_s, u""_s},
                                                            {u"SAMPLENOTE"_s, u""_s},
                                                            {u"DATAQUALIFIER"_s, u""_s},
                                                            {u"LABNUMBER"_s, u"L-1"_s},
                                                            {u"APPROVEDDATE"_s, u"3/14/2026"_s}}));

    // The import turns them into the facility's columns.
    AdditionalInfoMap::FacilityColumns columns;
    // Each facility column carries a type text, here VARCHAR and 255 separated by a tab, and the
    // columns are keyed by facility.
    auto plant1 = std::make_shared<HashTable<QString>>();
    for (const QString& column :
         {u"TEST_COMMENT"_s, u"SAMPLE_NOTE"_s, u"DATA_QUALIFIER"_s, u"LAB_NUMBER"_s, u"APPROVED_DATE"_s})
        plant1->Add(column, u"VARCHAR\t255"_s);
    columns.Add(u"PLANT1"_s, plant1);
    // The source field is renamed to the column part of its target id for PLANT1, so TESTCOMMENT
    // becomes TEST_COMMENT.
    const auto written = navigator.TransposeSource2Result(cod->LimsAINFO, u"PLANT1"_s, columns);
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(asMap(written), (QMap<QString, QString>{{u"TEST_COMMENT"_s, u"diluted"_s},
                                                      {u"SAMPLE_NOTE"_s, u"Cloudy"_s},
                                                      {u"DATA_QUALIFIER"_s, u"E"_s},
                                                      {u"LAB_NUMBER"_s, u"L-2"_s},
                                                      {u"APPROVED_DATE"_s, u"3/14/2026 11:59:59 PM"_s}}));

    // Without test comments the TESTCOMMENT field stays out.
    setSource(u"READTESTCOMMENT"_s, u"FALSE"_s);
    records = Read();
    cod = Find(records, u"COD"_s);
    ASSERT_TRUE(cod && cod->LimsAINFO);
    EXPECT_FALSE(cod->LimsAINFO->Exists(u"TESTCOMMENT"_s));
    // Four of the five fields remain.
    EXPECT_EQ(cod->LimsAINFO->Count(), 4);

    // Map switched off: no source fields at all.
    gConfig->item(u"TARGET\\AINFO\\ENABLED"_s, u"FALSE"_s);
    // LoadMap is called again so the disabled setting takes effect before the next read.
    navigator.LoadMap();
    records = Read();
    for (const LimsMatch& record : records)
        EXPECT_EQ(record.LimsAINFO, nullptr);
}

TEST_F(LimsReaderTest, LocationCodeWithQuotesIsReadAndMatched) {
    // The location holds quotes, a semicolon and a double dash. It is written as a bound value and
    // must be read back and matched unchanged.
    const QString well = u"O'Brien's \"Well\"; --"_s;
    Execute(u"INSERT INTO SAMPLES (\"LIMS#\", \"LAB#\", SAMPLEID, COLLECT_DATE) VALUES (?, ?, ?, ?)"_s,
            {6, u"L-6"_s, well, u"2026-03-14 06:00:00"_s});
    AddTest({6, u"PH", u"7.1", u"pH", nullptr, nullptr, nullptr, u"2026-03-14 08:00:00"});
    const std::vector<LimsMatch> records = Read();
    const auto found = std::find_if(records.begin(), records.end(),
                                    [&](const LimsMatch& r) { return r.LimsLocation == well; });
    ASSERT_NE(found, records.end());

    VariableCatalogue catalogue(false);
    catalogue.AddRecord(MakeVariable(u"PLANT1"_s, 1001, well, u"PH"_s));
    catalogue.AddRecord(MakeVariable(u"PLANT1"_s, 1002, u"INF"_s, u"PH"_s));
    LimsMatchFinder finder;
    ASSERT_TRUE(finder.MatchExists(catalogue, *found, u"PLANT1"_s));
    // Only 1001 matches; 1002 shares the test code but not the location.
    ASSERT_EQ(finder.RecordCount(), 1);
    const VariableCatalogue::Record variable = finder.CurrentTypeVarRec();
    ASSERT_NE(variable, nullptr);
    EXPECT_EQ(variable->gID(), 1001);
    EXPECT_EQ(finder.getCustomResult().toString(), u"7.1"_s);
}

struct ConnectionCase {
    const char* name;
    const char16_t* type;
    bool mask;
    const char16_t* expected;
};

// Types 2 and 4 give the same layout, and type 1 leaves out Initial Catalog. Type 3 uses Jet
// OLEDB:System Database and User Id, and drops Persist Security Info and the trailing service and
// application pairs. The customization comes last each time, and masking replaces only the
// password with ###. Type 5 and a non-number give an empty string rather than an error.
const ConnectionCase ConnectionCases[] = {
    {"Oracle", u"1", false,
     u"Provider=OraOLEDB.Oracle;Persist Security Info=False;Data Source=LIMSDB;User ID=lims;Password=pw;OLE "
     u"DB "
     u"Services =-2;Application Name=47105;Extra=1"},
    {"SqlServer", u"2", false,
     u"Provider=OraOLEDB.Oracle;Persist Security Info=False;Data Source=LIMSDB;Initial Catalog=Aspen;User "
     u"ID=lims;Password=pw;OLE DB Services =-2;Application Name=47105;Extra=1"},
    {"SqlServerMasked", u"2", true,
     u"Provider=OraOLEDB.Oracle;Persist Security Info=False;Data Source=LIMSDB;Initial Catalog=Aspen;User "
     u"ID=lims;Password=###;OLE DB Services =-2;Application Name=47105;Extra=1"},
    {"Access", u"3", false,
     u"Provider=OraOLEDB.Oracle;Data Source=LIMSDB;Jet OLEDB:System Database=Aspen;User "
     u"Id=lims;Password=pw;Extra=1"},
    {"AccessMasked", u"3", true,
     u"Provider=OraOLEDB.Oracle;Data Source=LIMSDB;Jet OLEDB:System Database=Aspen;User "
     u"Id=lims;Password=###;Extra=1"},
    {"Sqlite", u"4", false,
     u"Provider=OraOLEDB.Oracle;Persist Security Info=False;Data Source=LIMSDB;Initial Catalog=Aspen;User "
     u"ID=lims;Password=pw;OLE DB Services =-2;Application Name=47105;Extra=1"},
    {"OtherType", u"5", false, u""},
    {"NotANumber", u"two", false, u""},
};

class LimsReaderConnStringTest : public LimsTestEnvironment,
                                 public ::testing::WithParamInterface<ConnectionCase> {};

TEST_P(LimsReaderConnStringTest, BuildsTheTypesString) {
    const ConnectionCase& c = GetParam();
    setSource(u"DB_CONN_DBMS_TYPE"_s, QString::fromUtf16(c.type));
    setSource(u"DB_CONN_OLE_DB_PROVIDER"_s, u"OraOLEDB.Oracle"_s);
    setSource(u"DB_CONN_SOURCE"_s, u"LIMSDB"_s);
    setSource(u"DB_CONN_NAME"_s, u"Aspen"_s);
    setSource(u"DB_CONN_USERNAME"_s, u"lims"_s);
    setSource(u"DB_CONN_PASSWORD"_s, u"pw"_s);
    setSource(u"DB_CONN_CUSTOMIZATION"_s, u"Extra=1"_s);
    // The reader is a temporary; building the string only reads the configuration.
    EXPECT_EQ(LimsReader().GenerateSourceConnString(c.mask), QString::fromUtf16(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Types, LimsReaderConnStringTest, ::testing::ValuesIn(ConnectionCases),
                         [](const ::testing::TestParamInfo<ConnectionCase>& info) {
                             return info.param.name;
                         });

// Uses LimsTestEnvironment directly because no database is needed.
TEST_F(LimsTestEnvironment, ConnectionStringQuotesValuesThatWouldSplitIt) {
    gConfig->item(u"K47105\\DB_CONN_DBMS_TYPE"_s, u"2"_s);
    gConfig->item(u"K47105\\DB_CONN_SOURCE"_s, u"host"_s);
    gConfig->item(u"K47105\\DB_CONN_PASSWORD"_s, u"a;b\"c"_s);
    gConfig->item(u"K47105\\DB_CONN_CUSTOMIZATION"_s, u"Encrypt=yes;Pwd=hidden"_s);
    const QString built = LimsReader().GenerateSourceConnString(false);
    // The password's semicolon would split the string, so the value is wrapped in double quotes
    // with its inner quote doubled, and DbConnectionString reads back the original text.
    EXPECT_TRUE(built.contains(u";Password=\"a;b\"\"c\";OLE DB Services =-2;"_s)) << built.toStdString();
    EXPECT_EQ(DbConnectionString(built).Password(), u"a;b\"c"_s);
    // The customization's pairs stay separate keys of the parsed string.
    EXPECT_EQ(DbConnectionString(built).value(u"Encrypt"_s), u"yes"_s);
    // Any logged connection line must hide both the password and the customization's Pwd value.
    for (const QString& line : LogMessagesStartingWith(u" Source Connection: "_s))
        EXPECT_FALSE(line.contains(u"a;b"_s) || line.contains(u"hidden"_s)) << line.toStdString();
}

} // namespace
