// Whole imports through ImportAll with a given range, from a SQLite Aspen LIMS into a stand-in
// Tidewell on SQLite and on PostgreSQL.

#include "import/ImportFixture.h"
#include "import/ImportObserver.h"
#include "support/StallingProxy.h"
#include "util/OleDatePrint.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>
#include <functional>

using namespace Qt::StringLiterals;
using namespace ImportFixtureData;

namespace {

const QString RangeStart = u"2026-03-14 00:00:00"_s;
const QString RangeEnd = u"2026-03-15 00:00:00"_s;
const QString LockDate = u"2026-03-14 00:00:00"_s;
// Sample 1 and 3 were collected at 10:47:31 on the day of the range.
const QString Collected = u"2026-03-14 10:47:31"_s;
const QString LongComment(2500, u'x');

const QList<std::pair<qint16, double>> SymbolRules{{2, 0}, {0, 0}, {4, 0.5}}; // <, >, ND

// clang-format off
const QList<Variable> Variables{
    {101, u"H"_s, u"mg/l"_s, 2, u"HOURLY"_s},
    {102, u"F"_s, u"mg/l"_s, 2, u"QUARTER"_s},
    {103, u"4"_s, u"mg/l"_s, 2, u"FOURH"_s},
    {104, u"3"_s, u"mg/l"_s, 2, u"HALFH"_s},
    {105, u"5"_s, u"mg/l"_s, 2, u"FIVEM"_s},
    {106, u"1"_s, u"mg/l"_s, 2, u"MINUTE"_s},
    {107, u"P"_s, u"mg/l"_s, 2, u"DAILY"_s},
    {201, u"P"_s, u"mg/l"_s, 3, u"PB"_s},
    {202, u"P"_s, u"mg/l"_s, 2, u"ROUND"_s},
    {203, u"P"_s, u"mg/l"_s, 2, u"PAD"_s},
    {204, u"P"_s, u"mg/l"_s, 9999, u"FREE"_s},
    {205, u"P"_s, u"mg/l"_s, 9999, u"FREEUG"_s},
    {206, u"T"_s, {}, 9999, u"APPEAR"_s, u"Clear\tTurbid"_s},
    {207, u"T"_s, {}, 9999, u"COLOR"_s, u"Clear\tTurbid"_s},
    {208, u"P"_s, u"mg/l"_s, 9999, u"LEAD"_s, {}, SymbolRules},
    {209, u"P"_s, u"mg/l"_s, 2, u"NICKEL"_s, {}, SymbolRules},
    {210, u"P"_s, u"mg/l"_s, 2, u"LONG"_s},
    {211, u"P"_s, u"mg/l"_s, 2, u"APPROVE"_s},
    {212, u"P"_s, u"mg/l"_s, 2, u"TURB"_s},
    {213, u"P"_s, u"mg/l"_s, 2, u"ODD"_s},
};

const QList<Sample> Samples{
    {1, u"L-1"_s, Collected},
    {2, u"L-2"_s, u"2026-03-13 21:30:00"_s}, // before the lock date
    {3, u"L-3"_s, Collected, u"Composite restarted"_s},
    {4, u"L-4"_s, u"2026-03-15 05:00:00"_s}, // approved after the range
};

const QList<Result> Results{
    {1, u"HOURLY"_s, u"7.2"_s, u"mg/l"_s},
    {1, u"QUARTER"_s, u"1.5"_s, u"mg/l"_s},
    {1, u"FOURH"_s, u"12"_s, u"mg/l"_s},
    {1, u"HALFH"_s, u"3.25"_s, u"mg/l"_s},
    {1, u"FIVEM"_s, u"0.4"_s, u"mg/l"_s},
    {1, u"MINUTE"_s, u"-1.5"_s, u"mg/l"_s},
    {1, u"DAILY"_s, u"250"_s, u"mg/l"_s},
    {1, u"PB"_s, u"1234"_s, u"ug/l"_s},
    {1, u"ROUND"_s, u"5.126"_s, u"mg/l"_s},
    {1, u"PAD"_s, u"5.1"_s, u"mg/l"_s, {}, u"J"_s},
    {1, u"FREE"_s, u"1.25"_s, u"mg/l"_s},
    {1, u"FREEUG"_s, u"1234"_s, u"ug/l"_s},
    {1, u"APPEAR"_s, u"Turbid"_s},
    {3, u"COLOR"_s, u"Cloudy"_s, {}, {}, {}, u"recheck"_s},
    {1, u"LEAD"_s, u"0.5"_s, u"mg/l"_s, u"<"_s},
    {1, u"NICKEL"_s, u"ND"_s, u"mg/l"_s},
    {1, u"LONG"_s, u"3"_s, u"mg/l"_s, {}, {}, LongComment},
    {1, u"APPROVE"_s, u"4"_s, u"mg/l"_s},
    {3, u"TURB"_s, u"2.5"_s, u"mg/l"_s},
    {1, u"ODD"_s, u"  "_s, u"mg/l"_s}, // blank: neither value nor comment
    {2, u"HOURLY"_s, u"6.9"_s, u"mg/l"_s, {}, {}, u"late"_s, u"2026-03-14 08:00:00"_s},
    {4, u"DAILY"_s, u"260"_s, u"mg/l"_s, {}, {}, {}, u"2026-03-15 06:00:00"_s},
};

// Where each value of the range lands.
struct Landed {
    qint32 varid;
    QString table;
    QString slot;
    double value;
    QString text;
};

const QList<Landed> Values{
    {101, u"DATADDH"_s, u"2026-03-14 10:00:00"_s, 7.2, u"7.20"_s},
    {102, u"DATADDF"_s, u"2026-03-14 10:45:00"_s, 1.5, u"1.50"_s},
    {103, u"DATADD4"_s, u"2026-03-14 08:00:00"_s, 12, u"12"_s},
    {104, u"DATADD3"_s, u"2026-03-14 10:30:00"_s, 3.25, u"3.25"_s},
    {105, u"DATADD5"_s, u"2026-03-14 10:45:00"_s, 0.4, u"0.40"_s},
    {106, u"DATADD1"_s, u"2026-03-14 10:47:00"_s, -1.5, u"-1.50"_s},
    {107, u"DATATBL"_s, RangeStart, 250, u"250"_s},
    {201, u"DATATBL"_s, RangeStart, 1.234, u"1.234"_s},   // ug/l -> mg/l
    {202, u"DATATBL"_s, RangeStart, 5.13, u"5.13"_s},     // rounded to 2 decimals
    {203, u"DATATBL"_s, RangeStart, 5.1, u"5.10"_s},      // text padded to 2 decimals
    {204, u"DATATBL"_s, RangeStart, 1.25, u"1.25"_s},     // decimals not fixed
    {205, u"DATATBL"_s, RangeStart, 1.234, u"1.2340"_s},  // not fixed, converted: the result's length counts
    {206, u"DATATBL"_s, RangeStart, 2, u"Turbid"_s},      // position in the list
    {208, u"DATATBL"_s, RangeStart, 0.25, u"<0.5"_s},     // < halves
    {209, u"DATATBL"_s, RangeStart, 0.5, u"ND"_s},        // ND stands alone, factor 0.5
    {210, u"DATATBL"_s, RangeStart, 3, u"3"_s},
    {212, u"DATATBL"_s, RangeStart, 2.5, u"2.50"_s},
};
// clang-format on

const QStringList DataTables{u"DATADDH"_s, u"DATADDF"_s, u"DATADD4"_s, u"DATADD3"_s,
                             u"DATADD5"_s, u"DATADD1"_s, u"DATATBL"_s};

// Of the range: 21 results read; 17 values and 4 comments written; the value and comment of the
// sample before the lock date and the value over a higher approval level refused.
constexpr int RecordsInRange = 21;
constexpr int Written = 21;
constexpr int Refused = 3;

class ImportRunTest : public ImportFixture {
protected:
    void SetUp() override {
        ImportFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        SetLockDate(LockDate);
        AddVariables(Variables);
        AddLims(Samples, Results);
        // A value approved at level 3 that the interface (level 1) must not replace.
        Facility(
            u"INSERT INTO DATATBL (DATESTAMP, VARID, CURVALUE, TEXTVALUE, STATUS) VALUES (?, 211, 99, '99', 3)"_s,
            {RangeStart});
    }

    void ExpectEveryValueLanded() const {
        for (const Landed& value : Values) {
            DbRecordset rows = Rows(value.table, value.varid);
            ASSERT_EQ(rows.RecordCount(), 1) << value.varid;
            EXPECT_EQ(rows.Field(u"TEXTVALUE"_s).toString(), value.text) << value.varid;
        }
    }
    // Rows in every data, comment and additional-info table.
    qint64 StoredRows() const {
        qint64 rows = 0;
        for (const QString& table : DataTables)
            rows += RowCount(table) + RowCount(table + u"_C"_s) + RowCount(table + u"_I"_s);
        return rows;
    }
};

TEST_P(ImportRunTest, ValuesCommentsAndAdditionalInfoLandInTheirSlots) {
    ASSERT_EQ(Import(false, RangeStart, RangeEnd), ImportOutcome::Succeeded);
    const QStringList& lines = windows.lines;
    EXPECT_TRUE(lines.contains(u"Import was successful."_s));

    for (const Landed& expected : Values) {
        SCOPED_TRACE(expected.varid);
        DbRecordset rows = Rows(expected.table, expected.varid);
        ASSERT_EQ(rows.RecordCount(), 1);
        EXPECT_EQ(rows.DateField(u"DATESTAMP"_s), At(expected.slot));
        EXPECT_NEAR(rows.Field(u"CURVALUE"_s).toDouble(), expected.value, 1e-12);
        EXPECT_EQ(rows.Field(u"TEXTVALUE"_s).toString(), expected.text);
        EXPECT_EQ(rows.Field(u"STATUS"_s).toInt(), 1);
    }
    EXPECT_TRUE(lines.contains(WroteLine(u"Wrote Data"_s, u"2026-03-14 10:00:00"_s, 101, u"7.20 mg/l"_s)));
    EXPECT_TRUE(lines.contains(WroteLine(u"Wrote Data"_s, RangeStart, 206, u"Turbid "_s)));

    // Out of the list: no value, the text leads the comment.
    EXPECT_EQ(Rows(u"DATATBL"_s, 207).RecordCount(), 0);
    const QString composed = u"Cloudy; Test Comment: recheck; Sample Note: Composite restarted"_s;
    const QList<std::pair<qint32, QString>> comments{
        {203, u"Qualifier: J"_s},
        {207, composed},
        {210, QString(u"Test Comment: "_s + LongComment).left(2000)},
        {212, u"Sample Note: Composite restarted"_s},
    };
    for (const auto& [varid, text] : comments) {
        DbRecordset stored = Rows(u"DATATBL_C"_s, varid);
        ASSERT_EQ(stored.RecordCount(), 1) << varid;
        EXPECT_EQ(stored.DateField(u"DATESTAMP"_s), At(RangeStart)) << varid;
        EXPECT_EQ(stored.Field(u"COMMENTS"_s).toString(), text) << varid;
    }
    EXPECT_TRUE(lines.contains(WroteLine(u"Wrote Comment"_s, RangeStart, 207, composed)));

    // A result that gives nothing to write is passed over; the run goes on.
    EXPECT_EQ(Rows(u"DATATBL"_s, 213).RecordCount() + Rows(u"DATATBL_C"_s, 213).RecordCount(), 0);
    EXPECT_TRUE(lines.contains(u"Skipped source result '' for "_s + facility +
                               u":213: it gives neither a value nor a comment"_s));

    // Before the lock date neither value nor comment; over approval level 3 the old value stays.
    EXPECT_EQ(Rows(u"DATADDH_C"_s, 101).RecordCount(), 0);
    DbRecordset approved = Rows(u"DATATBL"_s, 211);
    ASSERT_EQ(approved.RecordCount(), 1);
    EXPECT_EQ(approved.Field(u"CURVALUE"_s).toDouble(), 99);
    EXPECT_EQ(approved.Field(u"STATUS"_s).toInt(), 3);
    const QString refusal = u"Approval Level of Data (Or Lock Date) disallowed interface to write "_s;
    QStringList refusals = Matching(lines, refusal);
    refusals.sort();
    EXPECT_EQ(refusals,
              (QStringList{
                  refusal + u"comment '"_s +
                      WroteLine(u"Wrote Comment"_s, u"2026-03-13 21:00:00"_s, 101, u"Test Comment: late"_s) +
                      u"'"_s,
                  refusal + u"record '"_s +
                      WroteLine(u"Wrote Data"_s, u"2026-03-13 21:00:00"_s, 101, u"6.90 mg/l"_s) + u"'"_s,
                  refusal + u"record '"_s + WroteLine(u"Wrote Data"_s, RangeStart, 211, u"4 mg/l"_s) + u"'"_s,
              }));

    // Additional info goes with every value written; an empty source field is stored as null.
    struct Info {
        qint32 varid;
        QString table;
        QString lab;
        QVariant note;
        QVariant qualifier;
    };
    for (const Info& info :
         {Info{101, u"DATADDH_I"_s, u"L-1"_s, {}, {}}, Info{203, u"DATATBL_I"_s, u"L-1"_s, {}, u"J"_s},
          Info{212, u"DATATBL_I"_s, u"L-3"_s, u"Composite restarted"_s, {}}}) {
        DbRecordset row = Rows(info.table, info.varid);
        ASSERT_EQ(row.RecordCount(), 1) << info.varid;
        EXPECT_EQ(row.Field(u"LAB_NUMBER"_s).toString(), info.lab) << info.varid;
        EXPECT_EQ(row.Field(u"SAMPLE_NOTE"_s).isNull(), info.note.isNull()) << info.varid;
        EXPECT_EQ(row.Field(u"SAMPLE_NOTE"_s).toString(), info.note.toString()) << info.varid;
        EXPECT_EQ(row.Field(u"DATA_QUALIFIER"_s).isNull(), info.qualifier.isNull()) << info.varid;
        EXPECT_EQ(row.Field(u"DATA_QUALIFIER"_s).toString(), info.qualifier.toString()) << info.varid;
    }
    EXPECT_EQ(Rows(u"DATATBL_I"_s, 207).RecordCount(), 0); // a comment alone has none
    EXPECT_EQ(Rows(u"DATATBL_I"_s, 211).RecordCount(), 0); // nor a refused value

    // The statistics block, line by line: exact counts, times as rounded numbers without trailing zeros.
    const QString whole = u"(0|[1-9][0-9]*)"_s;
    const QString twoDecimals = whole + u"(\\.[0-9]?[1-9])?"_s;
    const QList<std::pair<QString, QString>> statistics{
        {u"# of Logical Write Transactions   : "_s, QString::number(Written)},
        {u"# of Physical Write Transactions  : "_s, QString::number(Written)},
        {u"# of Skipped Write Transactions   : "_s, QString::number(Refused)},
        {u"# of Source Connection Failures   : "_s, u"0"_s},
        {u"# of Target Connection Failures   : "_s, u"0"_s},
        {u"# Seconds Elapsed                 : "_s, whole},
        {u"# Read Total Records              : "_s, QString::number(RecordsInRange)},
        {u"# Read Records per Second         : "_s, twoDecimals},
        {u"# Write Transactions per Second   : "_s, twoDecimals},
    };
    const QStringList block = StatisticsBlock(lines);
    ASSERT_EQ(block.size(), statistics.size());
    for (qsizetype i = 0; i < block.size(); ++i) {
        const QRegularExpression line(u"^ "_s + QRegularExpression::escape(statistics[i].first) + u"\t"_s +
                                      statistics[i].second + u"$"_s);
        EXPECT_TRUE(line.match(block[i]).hasMatch()) << block[i].toStdString();
    }
    EXPECT_EQ(lines.indexOf(u"Import was successful."_s), lines.indexOf(block.last()) + 1);
}

TEST_P(ImportRunTest, RangeBeforeTheLockDateSkipsTheFacility) {
    ASSERT_EQ(Import(false, u"2026-03-12 00:00:00"_s, u"2026-03-13 23:59:59"_s), ImportOutcome::Succeeded);
    const QStringList& lines = windows.lines;
    EXPECT_TRUE(
        lines.contains(u"Unable to import into 'North Plant' because selected date range violates Lock Date "
                       u"of 3/14/2026"_s));
    EXPECT_FALSE(lines.contains(u"Loading records from source ..."_s));
    EXPECT_EQ(Statistic(lines, u"# Read Total Records"_s), u"0"_s);
    EXPECT_EQ(Statistic(lines, u"# of Logical Write Transactions"_s), u"0"_s);
}

TEST_P(ImportRunTest, TestModeWritesNothingYetCountsLikeARealRun) {
    const qint64 before = StoredRows();
    ASSERT_EQ(Import(true, RangeStart, RangeEnd), ImportOutcome::Succeeded);
    const QStringList testRun = windows.lines;
    EXPECT_EQ(StoredRows(), before);
    EXPECT_EQ(Statistic(testRun, u"# of Logical Write Transactions"_s), QString::number(Written));
    EXPECT_EQ(Statistic(testRun, u"# of Physical Write Transactions"_s), u"0"_s);
    EXPECT_EQ(Statistic(testRun, u"# of Skipped Write Transactions"_s), QString::number(Refused));

    windows.lines.clear();
    ASSERT_EQ(Import(false, RangeStart, RangeEnd), ImportOutcome::Succeeded);
    const QStringList realRun = windows.lines;
    EXPECT_GT(StoredRows(), before);
    for (const QString& label : {u"# of Logical Write Transactions"_s, u"# of Skipped Write Transactions"_s,
                                 u"# Read Total Records"_s})
        EXPECT_EQ(Statistic(testRun, label), Statistic(realRun, label)) << label.toStdString();
    EXPECT_EQ(Statistic(realRun, u"# of Physical Write Transactions"_s), QString::number(Written));
    for (const QString& prefix :
         {u"Wrote "_s, u"Approval Level of Data"_s, u"Loaded "_s, u"Date Range for import into "_s})
        EXPECT_EQ(Matching(testRun, prefix), Matching(realRun, prefix)) << prefix.toStdString();
}

// Activity lines as a window shows them; on the second wait for the source it puts the LIMS
// back a moment later, from the event loop that the wait keeps running.
class SourceRestoringWindows : public RecordingWindows {
public:
    SourceRestoringWindows(QString away, QString file)
        : mAway(std::move(away))
        , mFile(std::move(file)) {
        QObject::connect(&Activity(), &ActivityLog::lineAdded, [this](const QString& line) {
            if (line.startsWith(u"Waiting for "_s) && ++mWaits == 2)
                QTimer::singleShot(300, [this] { restored = QFile::rename(mAway, mFile); });
        });
    }
    bool restored = false;

private:
    QString mAway;
    QString mFile;
    int mWaits = 0;
};

TEST_P(ImportRunTest, SourceThatFailsTwiceIsRetriedAndCounted) {
    gConfig->item(u"SOURCE\\RECOVERY\\SECONDS"_s, u"1"_s);
    const QString file = lims->Folder() + u"/ASPEN.db"_s;
    const QString away = file + u".away"_s;
    ASSERT_TRUE(QFile::rename(file, away));
    SourceRestoringWindows restoring(away, file);
    InstallWindows(&restoring);

    ASSERT_EQ(Import(false, RangeStart, RangeEnd), ImportOutcome::Succeeded);
    EXPECT_TRUE(restoring.restored);
    const QStringList& lines = restoring.lines;
    const QString retry =
        u"Connection error occured while communicating with source. Will attempt to re-connect "
        u"to source for "_s;
    EXPECT_EQ(Matching(lines, retry), (QStringList{retry + u"6 times"_s, retry + u"5 times"_s}));
    EXPECT_EQ(Matching(lines, u"Waiting for "_s),
              QStringList(2, u"Waiting for 1 seconds before attempting to re-connect ... "_s));
    EXPECT_FALSE(lines.contains(u"Unable to connect to source."_s));
    EXPECT_TRUE(
        lines.contains(u"Loaded "_s + QString::number(RecordsInRange) + u" record(s) from source."_s));
    const QStringList block = StatisticsBlock(lines);
    ASSERT_EQ(block.size(), 9);
    EXPECT_EQ(block[3], u" # of Source Connection Failures   : \t2"_s);
    EXPECT_EQ(block[0], u" # of Logical Write Transactions   : \t"_s + QString::number(Written));
    EXPECT_EQ(block[6], u" # Read Total Records              : \t"_s + QString::number(RecordsInRange));
}

TEST_P(ImportRunTest, TargetThatStaysDownStopsTheRun) {
    struct Case {
        QString attempts;
        bool targetDown; // the writer's connection probe fails
        int retries;
    };
    const QString retry = u"Connection error occured while communicating with Tidewell."_s;
    const qint64 before = StoredRows();
    for (const Case& c : {Case{u"1"_s, true, 1}, Case{u"2"_s, true, 2}}) {
        SCOPED_TRACE(c.attempts.toStdString());
        gConfig->item(u"TARGET\\RECOVERY\\ATTEMPTS"_s, c.attempts);
        gConfig->item(u"TARGET\\RECOVERY\\SECONDS"_s, u"0"_s);
        if (c.targetDown)
            Facility(u"ALTER TABLE approvalini RENAME TO approvalini_away"_s);
        windows.lines.clear();

        EXPECT_EQ(Import(false, RangeStart, RangeEnd), ImportOutcome::Failed);
        const QStringList& lines = windows.lines;
        EXPECT_EQ(Matching(lines, retry).size(), c.retries);
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines.mid(lines.size() - 2),
                  (QStringList{u"Unable to connect to Tidewell."_s, u"Import terminated with error(s)."_s}));
        EXPECT_FALSE(lines.contains(QString::fromUtf16(SessionStatistics)));
        EXPECT_TRUE(Matching(lines, u"Wrote "_s).isEmpty());
        EXPECT_EQ(StoredRows(), before);
        if (c.targetDown)
            Facility(u"ALTER TABLE approvalini_away RENAME TO approvalini"_s);
    }
}

// No try at all would blame a reachable Tidewell: an attempts setting of 0 still makes one.
TEST_P(ImportRunTest, NoRetryAttemptsStillWritesOnce) {
    gConfig->item(u"TARGET\\RECOVERY\\ATTEMPTS"_s, u"0"_s);
    EXPECT_EQ(Import(false, RangeStart, RangeEnd), ImportOutcome::Succeeded);
    EXPECT_FALSE(Matching(windows.lines, u"Wrote "_s).isEmpty());
}

// A text longer than Tidewell's text value is refused alone: reported with the database's
// reason, counted as skipped, and every other value of the run is written.
TEST_P(ImportRunTest, AValueTidewellRefusesIsSkippedAndTheRunGoesOn) {
    AddVariables({{301, u"T"_s, {}, 9999, u"NOTES"_s}});
    AddLims({}, {{1, u"NOTES"_s, QString(300, u'n')}});
    ASSERT_EQ(Import(false, RangeStart, RangeEnd), ImportOutcome::Succeeded);
    const QStringList& lines = windows.lines;
    const QStringList refused =
        Matching(lines, u"Tidewell refused the value of "_s + facility + u":301 (Var 301) for "_s);
    ASSERT_EQ(refused.size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_GT(refused.first().size(), 60); // the database's own words follow
    EXPECT_TRUE(Matching(lines, u"Connection error occured"_s).isEmpty());
    EXPECT_FALSE(lines.contains(u"Unable to connect to Tidewell."_s));
    EXPECT_EQ(Statistic(lines, u"# of Logical Write Transactions"_s), QString::number(Written));
    EXPECT_EQ(Statistic(lines, u"# of Skipped Write Transactions"_s), QString::number(Refused + 1));
    EXPECT_EQ(Statistic(lines, u"# of Target Connection Failures"_s), u"0"_s);
    EXPECT_EQ(Rows(u"DATATBL"_s, 301).RecordCount(), 0);
    ExpectEveryValueLanded();
}

// An additional-info row Tidewell refuses is reported; its value is written and counted.
TEST_P(ImportRunTest, AnAdditionalInfoRowTidewellRefusesIsReported) {
    if (GetParam() == DbBackend::Postgres) {
        Facility(u"CREATE FUNCTION refuse_lab() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                 u"RAISE EXCEPTION 'lab number refused'; END $$"_s);
        Facility(u"CREATE TRIGGER refuse_lab BEFORE INSERT ON DATATBL_I FOR EACH ROW "
                 u"WHEN (NEW.LAB_NUMBER = 'L-3') EXECUTE FUNCTION refuse_lab()"_s);
    } else {
        Facility(u"CREATE TRIGGER refuse_lab BEFORE INSERT ON DATATBL_I WHEN NEW.LAB_NUMBER = 'L-3' "
                 u"BEGIN SELECT RAISE(ABORT, 'lab number refused'); END"_s);
    }
    ASSERT_EQ(Import(false, RangeStart, RangeEnd), ImportOutcome::Succeeded);
    const QStringList refused = Matching(windows.lines, u"Tidewell refused the additional info of "_s +
                                                            facility + u":212 (Var 212) for "_s);
    ASSERT_EQ(refused.size(), 1) << windows.lines.join(u'\n').toStdString();
    EXPECT_TRUE(refused.first().contains(u"lab number refused"_s)) << refused.first().toStdString();
    EXPECT_EQ(Statistic(windows.lines, u"# of Logical Write Transactions"_s), QString::number(Written));
    EXPECT_EQ(Rows(u"DATATBL"_s, 212).RecordCount(), 1);
    EXPECT_EQ(Rows(u"DATATBL_I"_s, 212).RecordCount(), 0);
}

// Another run (a manual import beside the service) adds the additional-info row between this
// run's select and its insert: the insert meets the taken key, and the row is written once more,
// over the other run's. SQLite keeps the row a trigger adds before the failing insert when the key
// fails with ON CONFLICT FAIL, which plays the other run here.
TEST_P(ImportRunTest, AnAdditionalInfoRowAddedMeanwhileIsWrittenOverNotRefused) {
    if (GetParam() != DbBackend::Sqlite)
        GTEST_SKIP() << "the other run is played by a SQLite trigger";
    Facility(u"DROP TABLE DATATBL_I"_s);
    Facility(u"CREATE TABLE DATATBL_I (DATESTAMP DATETIME NOT NULL, VARID INTEGER NOT NULL, "
             u"AUDITUSER VARCHAR(50), AUDITTIMESTAMP DATETIME, SAMPLE_NOTE VARCHAR(255), TEST_COMMENT "
             u"VARCHAR(255), "
             u"DATA_QUALIFIER VARCHAR(50), LAB_NUMBER VARCHAR(50), APPROVED_DATE VARCHAR(50), "
             u"PRIMARY KEY (VARID, DATESTAMP) ON CONFLICT FAIL)"_s);
    Facility(u"CREATE TRIGGER other_run BEFORE INSERT ON DATATBL_I WHEN NEW.AUDITUSER <> 'OTHER RUN' BEGIN "
             u"INSERT INTO DATATBL_I (DATESTAMP, VARID, AUDITUSER, LAB_NUMBER) "
             u"VALUES (NEW.DATESTAMP, NEW.VARID, 'OTHER RUN', 'L-other'); END"_s);

    ASSERT_EQ(Import(false, RangeStart, RangeEnd), ImportOutcome::Succeeded);
    EXPECT_TRUE(Matching(windows.lines, u"Tidewell refused"_s).isEmpty())
        << windows.lines.join(u'\n').toStdString();
    DbRecordset row = Rows(u"DATATBL_I"_s, 212);
    ASSERT_EQ(row.RecordCount(), 1);
    EXPECT_EQ(row.Field(u"LAB_NUMBER"_s).toString(), u"L-3"_s);
    EXPECT_NE(row.Field(u"AUDITUSER"_s).toString(), u"OTHER RUN"_s);
    EXPECT_EQ(Statistic(windows.lines, u"# of Logical Write Transactions"_s), QString::number(Written));
}

// Windows that call back once on the first activity line that starts with the prefix.
class OnceOnLineWindows : public RecordingWindows {
public:
    OnceOnLineWindows(const QString& prefix, std::function<void()> then) {
        QObject::connect(&Activity(), &ActivityLog::lineAdded, [this, prefix, then](const QString& line) {
            if (!mDone && line.startsWith(prefix)) {
                mDone = true;
                then();
            }
        });
    }

private:
    bool mDone = false;
};

TEST_P(ImportRunTest, ALostSessionGoesThroughRecoveryAndLosesNothing) {
    if (GetParam() != DbBackend::Postgres)
        GTEST_SKIP() << "only a server can end a session";
    gConfig->item(u"TARGET\\RECOVERY\\SECONDS"_s, u"0"_s);
    // Value by value: a batch tells its values once committed (WriteBatchTest kills inside one).
    gConfig->item(u"TARGET\\WRITEBATCH\\SIZE"_s, u"0"_s);
    // Every other session of the facility's database ends once, when the first value is written.
    OnceOnLineWindows killing(u"Wrote Data"_s, [this] {
        Facility(u"SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() "
                 u"AND pid <> pg_backend_pid()"_s);
    });
    InstallWindows(&killing);

    ASSERT_EQ(Import(false, RangeStart, RangeEnd), ImportOutcome::Succeeded);
    const QStringList& lines = killing.lines;
    EXPECT_EQ(Matching(lines, u"Tidewell connection lost, retrying in "_s),
              QStringList{u"Tidewell connection lost, retrying in 0 s (attempt 2 of 6)"_s});
    EXPECT_EQ(Matching(lines, u"Connection error occured while communicating with Tidewell."_s).size(), 1);
    EXPECT_TRUE(Matching(lines, u"Tidewell refused"_s).isEmpty());
    EXPECT_EQ(Statistic(lines, u"# of Target Connection Failures"_s), u"1"_s);
    EXPECT_EQ(Statistic(lines, u"# of Logical Write Transactions"_s), QString::number(Written));
    ExpectEveryValueLanded();
}

// A statement that meets a lock held past the command time-out is not a verdict on its value: it
// is tried again under the recovery schedule, and lands once the lock is gone; a lock that stays
// stops the run without a last-run date. Value by value and in batches alike.
TEST_P(ImportRunTest, AStatementTimedOutOnAHeldLockIsRetriedNotRefused) {
    if (GetParam() != DbBackend::Postgres)
        GTEST_SKIP() << "the server's statement time-out";
    gConfig->item(u"TIDEWELL\\TIDEWELL_CONNECTION_COMMAND_TIMEOUT"_s, u"1"_s);
    gConfig->item(u"TARGET\\RECOVERY\\ATTEMPTS"_s, u"3"_s);
    gConfig->item(u"TARGET\\RECOVERY\\SECONDS"_s, u"0"_s);
    for (const bool released : {true, false}) {
        for (const QString& batch : {u"0"_s, u"500"_s}) {
            SCOPED_TRACE((released ? "released, batch " : "held, batch ") + batch.toStdString());
            gConfig->item(u"TARGET\\WRITEBATCH\\SIZE"_s, batch);
            for (const QString& table : DataTables)
                Facility(u"DELETE FROM "_s + table);
            Tidewell(u"RIROZIR"_s, u"DELETE FROM r7_server_run"_s);
            std::unique_ptr<DbConnection> holder = tidewell->Connect(u"PLANT1"_s);
            ASSERT_TRUE(holder);
            holder->BeginTransaction();
            holder->Run(u"LOCK TABLE DATATBL IN ACCESS EXCLUSIVE MODE"_s);
            OnceOnLineWindows releasing(u"Waiting for "_s, [&] {
                if (released)
                    holder->RollbackTransaction();
            });
            InstallWindows(&releasing);

            const ImportOutcome outcome = Import(false, RangeStart, RangeEnd, ImportMode::Service);
            holder.reset();
            InstallWindows(&windows);
            const QStringList& lines = releasing.lines;
            EXPECT_TRUE(Matching(lines, u"Tidewell refused"_s).isEmpty()) << lines.join(u'\n').toStdString();
            EXPECT_FALSE(Matching(lines, u"Tidewell connection lost, retrying in 0 s"_s).isEmpty());
            if (released) {
                EXPECT_EQ(outcome, ImportOutcome::Succeeded);
                ExpectEveryValueLanded();
            } else {
                EXPECT_EQ(outcome, ImportOutcome::Failed);
                EXPECT_EQ(lines.mid(lines.size() - 2), (QStringList{u"Unable to connect to Tidewell."_s,
                                                                    u"Import terminated with error(s)."_s}));
                EXPECT_EQ(
                    DbRecordset::Open(*tidewell->Connect(u"RIROZIR"_s), u"SELECT * FROM r7_server_run"_s)
                        .RecordCount(),
                    0);
            }
        }
    }
}

// A server that stops answering in the middle of the run (a proxy that stops forwarding after the
// first value) does not hold the run: each wait ends after the command time-out, and the run ends
// in error after its recovery attempts, without a last-run date.
TEST_P(ImportRunTest, AServerThatStopsAnsweringEndsTheRunAfterItsAttempts) {
    if (GetParam() != DbBackend::Postgres)
        GTEST_SKIP() << "a server behind a TCP proxy";
    const QString socketFolder = tidewell->DataSource().section(u':', 0, 0);
    const QString port = tidewell->DataSource().section(u':', 1);
    StallingProxy proxy(socketFolder + u"/.s.PGSQL."_s + port);
    ASSERT_NE(proxy.port(), 0);
    gConfig->item(u"TIDEWELL\\TIDEWELL_CONNECTION_DATASOURCE"_s,
                  u"127.0.0.1:"_s + QString::number(proxy.port()));
    gConfig->item(u"TIDEWELL\\TIDEWELL_CONNECTION_COMMAND_TIMEOUT"_s, u"1"_s);
    gConfig->item(u"TIDEWELL\\TIDEWELL_CONNECTION_TIMEOUT"_s, u"2"_s);
    gConfig->item(u"TARGET\\RECOVERY\\ATTEMPTS"_s, u"2"_s);
    gConfig->item(u"TARGET\\RECOVERY\\SECONDS"_s, u"0"_s);
    gConfig->item(u"TARGET\\WRITEBATCH\\SIZE"_s, u"0"_s);
    OnceOnLineWindows stalling(u"Wrote Data"_s, [&] { proxy.StopForwarding(); });
    InstallWindows(&stalling);

    QElapsedTimer run;
    run.start();
    EXPECT_EQ(Import(false, RangeStart, RangeEnd, ImportMode::Service), ImportOutcome::Failed);
    // Two attempts of at most the command time-out, its grace and the connect time-out each.
    EXPECT_LT(run.elapsed(), 20'000);
    InstallWindows(&windows);
    const QStringList& lines = stalling.lines;
    EXPECT_EQ(Matching(lines, u"Connection error occured while communicating with Tidewell."_s).size(), 2)
        << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.mid(lines.size() - 2),
              (QStringList{u"Unable to connect to Tidewell."_s, u"Import terminated with error(s)."_s}));
    EXPECT_EQ(
        DbRecordset::Open(*tidewell->Connect(u"RIROZIR"_s), u"SELECT * FROM r7_server_run"_s).RecordCount(),
        0);
}

// Windows whose progress display answers "cancel" once the first value has been written.
class CancellingWindows : public RecordingWindows, private ImportObserver {
public:
    ImportObserver* ImportProgress() override { return this; }
    void ValueWritten() override { ++written; }
    bool CancelRequested() override { return written > 0; }
    int written = 0;
};

TEST_P(ImportRunTest, ACancelStopsTheRunBetweenRecordsAsFailed) {
    CancellingWindows cancelling;
    InstallWindows(&cancelling);
    gConfig->item(u"TARGET\\WRITEBATCH\\SIZE"_s, u"0"_s); // values are told once their batch is committed

    EXPECT_EQ(Import(false, RangeStart, RangeEnd), ImportOutcome::Failed);
    const QStringList& lines = cancelling.lines;
    EXPECT_EQ(Matching(lines, u"Import cancelled by user."_s).size(), 1);
    EXPECT_EQ(lines.last(), u"Import terminated with error(s)."_s);
    EXPECT_TRUE(StatisticsBlock(lines).isEmpty());
    // The values of the first record only: fewer than the whole range gives.
    EXPECT_GE(cancelling.written, 1);
    EXPECT_LT(cancelling.written, Written);
    EXPECT_LT(StoredRows(), Written);
}

// Recovery counts that are not numbers use their defaults; a source type that is not one stops the
// run at once, naming the key, instead of being retried as a lost connection.
TEST_P(ImportRunTest, BadSettingsFallBackOrStopTheRunNamingTheKey) {
    gConfig->item(u"TARGET\\RECOVERY\\ATTEMPTS"_s, u"six"_s);
    gConfig->item(u"SOURCE\\RECOVERY\\ATTEMPTS"_s, u"many"_s);
    EXPECT_EQ(Import(false, RangeStart, RangeEnd), ImportOutcome::Succeeded);
    EXPECT_FALSE(windows.lines.contains(u"Unable to connect to Tidewell."_s));

    gConfig->item(u"K47105\\DB_CONN_DBMS_TYPE"_s, u"SQL Server"_s);
    windows.lines.clear();
    EXPECT_EQ(Import(false, RangeStart, RangeEnd), ImportOutcome::Failed);
    const QStringList& lines = windows.lines;
    EXPECT_TRUE(Matching(lines, u"Connection error occured"_s).isEmpty());
    EXPECT_TRUE(lines.contains(
        u"Invalid value 'SQL Server' for K47105\\DB_CONN_DBMS_TYPE: accepted a whole number from 1 to 4."_s))
        << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.last(), u"Import terminated with error(s)."_s);
}

INSTANTIATE_TEST_SUITE_P(Backends, ImportRunTest, ::testing::Values(DbBackend::Sqlite, DbBackend::Postgres),
                         BackendParamName);

} // namespace
