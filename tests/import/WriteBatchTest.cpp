// Batched writes against value-by-value writes, on SQLite and on PostgreSQL: the same data set
// imported each way into a fresh stand-in gives the same tables, statistics and activity and log
// lines; a session killed between two batches or inside one loses nothing and doubles nothing.

#include "import/ImportFixture.h"
#include "import/ImportObserver.h"

#include <functional>

using namespace Qt::StringLiterals;
using namespace ImportFixtureData;

namespace {

const QString RangeStart = u"2026-03-14 00:00:00"_s;
const QString RangeEnd = u"2026-03-17 00:00:00"_s;
const QString LockDate = u"2026-03-14 12:00:00"_s;
constexpr int Days = 3;
constexpr int SamplesPerDay = 4;
constexpr int SmallBatch = 4; // a few batches in the data set, and refusals inside them

const QList<std::pair<qint16, double>> SymbolRules{{2, 0}, {0, 0}, {4, 0.5}}; // <, >, ND

// clang-format off
const QList<Variable> Variables{
    {101, u"H"_s, u"mg/l"_s, 2, u"HOURLY"_s},
    {102, u"F"_s, u"mg/l"_s, 2, u"QUARTER"_s},
    {103, u"P"_s, u"mg/l"_s, 2, u"DAILY"_s},  // several results a day: one slot written again
    {104, u"P"_s, u"mg/l"_s, 9999, u"SYMBOL"_s, {}, SymbolRules},
    {105, u"T"_s, {}, 9999, u"APPEAR"_s, u"Clear\tTurbid"_s},
    {106, u"T"_s, {}, 9999, u"NOTES"_s},
    {107, u"P"_s, u"ug/l"_s, 3, u"CONVERT"_s},
};
// clang-format on

QString Stamp(int day, int hour, int minute) {
    return At(RangeStart).addDays(day).addMinutes(hour * 60 + minute).format(OleDate::Sql);
}

// Samples through the day (before the lock date on the first morning), each with one result per
// test: symbols, a text out of the list, a text too long for Tidewell, a value a trigger refuses,
// comments, qualifiers and sample notes that go to additional info.
void GenerateLims(QList<Sample>& samples, QList<Result>& results) {
    qint32 lims = 0;
    for (int day = 0; day < Days; ++day) {
        for (int n = 0; n < SamplesPerDay; ++n) {
            const int hour = 2 + n * 6, minute = 7 * (n + day) % 60;
            ++lims;
            const QString note = n == 1 ? u"Composite restarted"_s : QString();
            samples.append({lims, u"L-"_s + QString::number(lims), Stamp(day, hour, minute), note});
            const QString approved = Stamp(day, hour + 1, minute);
            const double base = lims * 1.25;
            const auto number = [&](double value) { return QString::number(value, 'f', 2); };
            const QString comment = lims % 3 == 0 ? u"check "_s + QString::number(lims) : QString();
            const QString qualifier = lims % 4 == 0 ? u"J"_s : QString();
            results.append({lims,
                            u"HOURLY"_s,
                            lims == 7 ? u"666"_s : number(base),
                            u"mg/l"_s,
                            {},
                            qualifier,
                            comment,
                            approved});
            results.append({lims, u"QUARTER"_s, number(base / 2), u"mg/l"_s, {}, {}, {}, approved});
            results.append({lims, u"DAILY"_s, number(base * 3), u"mg/l"_s, {}, {}, comment, approved});
            const QString symbol = lims % 3 == 0 ? u"<"_s : QString();
            results.append(
                {lims, u"SYMBOL"_s, lims % 5 == 0 ? u"ND"_s : u"0.5"_s, u"mg/l"_s, symbol, {}, {}, approved});
            results.append(
                {lims, u"APPEAR"_s, lims % 2 == 0 ? u"Turbid"_s : u"Cloudy"_s, {}, {}, {}, {}, approved});
            results.append(
                {lims, u"NOTES"_s, lims == 10 ? QString(300, u'n') : u"fine"_s, {}, {}, {}, {}, approved});
            results.append({lims, u"CONVERT"_s, number(base * 100), u"ug/l"_s, {}, {}, {}, approved});
        }
    }
}

// The progress display of a run that ends the other sessions of the facility's database once:
// when the first batch has been committed (its values are told), or before the given record.
class SessionKillingWindows : public RecordingWindows, private ImportObserver {
public:
    SessionKillingWindows(std::function<void()> kill, int beforeRecord)
        : mKill(std::move(kill))
        , mBeforeRecord(beforeRecord) {}
    ImportObserver* ImportProgress() override { return this; }
    void ValueWritten() override {
        if (mBeforeRecord == 0)
            killOnce();
    }
    bool CancelRequested() override {
        if (++mRecords == mBeforeRecord)
            killOnce();
        return false;
    }
    bool killed = false;

private:
    void killOnce() {
        if (!std::exchange(killed, true))
            mKill();
    }
    std::function<void()> mKill;
    int mBeforeRecord;
    int mRecords = 0;
};

class WriteBatchTest : public ImportFixture {
protected:
    // What a run leaves behind, made comparable from one fresh stand-in to the next.
    struct Outcome {
        QStringList tables;
        QStringList lines;
        QStringList log;
    };

    void SetUp() override {
        ImportFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QList<Sample> samples;
        QList<Result> results;
        GenerateLims(samples, results);
        AddLims(samples, results);
    }

    // The facility as the data set needs it: variables, lock date, values stored before (one
    // approved above the interface's level, one below), and triggers that refuse a value and an
    // additional-info row.
    void PrepareFacility() {
        SetLockDate(LockDate);
        AddVariables(Variables);
        Facility(
            u"INSERT INTO DATATBL (DATESTAMP, VARID, CURVALUE, TEXTVALUE, STATUS) VALUES (?, 103, 9, '9', 3)"_s,
            {Stamp(1, 0, 0)});
        Facility(
            u"INSERT INTO DATADDH (DATESTAMP, VARID, CURVALUE, TEXTVALUE, STATUS) VALUES (?, 101, 9, '9', 0)"_s,
            {Stamp(2, 8, 0)});
        if (GetParam() == DbBackend::Postgres) {
            Facility(u"CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                     u"RAISE EXCEPTION 'refused by the plant'; END $$"_s);
            Facility(u"CREATE TRIGGER refuse_value BEFORE INSERT ON DATADDH FOR EACH ROW "
                     u"WHEN (NEW.CURVALUE = 666) EXECUTE FUNCTION refuse()"_s);
            Facility(u"CREATE TRIGGER refuse_lab BEFORE INSERT ON DATATBL_I FOR EACH ROW "
                     u"WHEN (NEW.LAB_NUMBER = 'L-6') EXECUTE FUNCTION refuse()"_s);
        } else {
            Facility(u"CREATE TRIGGER refuse_value BEFORE INSERT ON DATADDH WHEN NEW.CURVALUE = 666 "
                     u"BEGIN SELECT RAISE(ABORT, 'refused by the plant'); END"_s);
            Facility(u"CREATE TRIGGER refuse_lab BEFORE INSERT ON DATATBL_I WHEN NEW.LAB_NUMBER = 'L-6' "
                     u"BEGIN SELECT RAISE(ABORT, 'refused by the plant'); END"_s);
        }
    }

    // A test-mode run and a real one into a fresh stand-in, writing in batches of batchSize
    // (0: value by value); the real run shows its progress to the given windows. Below the trace
    // level a batch writes the matches it found when it planned its seeks.
    Outcome ImportIntoFreshTidewell(int batchSize, qint16 verbosity, RecordingWindows* progress = nullptr) {
        MakeTidewell();
        PrepareFacility();
        gConfig->item(u"TARGET\\WRITEBATCH\\SIZE"_s, QString::number(batchSize));
        gConfig->item(u"TARGET\\RECOVERY\\SECONDS"_s, u"0"_s);
        gLogger->Verbosity(verbosity);
        windows.lines.clear();
        logLines.clear();
        EXPECT_EQ(Import(true, RangeStart, RangeEnd), ImportOutcome::Succeeded);
        RecordingWindows& shown = progress ? *progress : windows;
        InstallWindows(&shown);
        EXPECT_EQ(Import(false, RangeStart, RangeEnd), ImportOutcome::Succeeded);
        InstallWindows(&windows);
        const QStringList lines = progress ? windows.lines + progress->lines : windows.lines;
        return {Tables(), Comparable(lines), Comparable(logLines)};
    }

    // Lines without what differs from one stand-in or one second to the next.
    QStringList Comparable(const QStringList& lines) const {
        static const QStringList timed{u"# Seconds Elapsed"_s, u"per Second"_s, u"[Log Verbosity"_s};
        QStringList kept;
        for (QString line : lines) {
            if (std::ranges::any_of(timed, [&](const QString& part) { return line.contains(part); }))
                continue;
            kept << line.replace(facility, u"PLANT1"_s).replace(tidewell->DataSource(), u"SOURCE"_s);
        }
        return kept;
    }

    // Every row of the data, comment and additional-info tables, without the audit time.
    QStringList Tables() const {
        QStringList rows;
        std::unique_ptr<DbConnection> connection = tidewell->Connect(u"PLANT1"_s);
        if (!connection)
            return rows;
        for (const QString& data : {u"DATATBL"_s, u"DATADDH"_s, u"DATADDF"_s}) {
            for (const QString& table : QStringList{data, data + u"_C"_s, data + u"_I"_s}) {
                DbRecordset found = DbRecordset::Open(*connection, u"SELECT * FROM "_s + table +
                                                                       u" ORDER BY VARID, DATESTAMP"_s);
                for (; !found.EOF_(); found.MoveNext()) {
                    QStringList fields{table};
                    for (const QString& column : found.FieldNames())
                        if (column.compare(u"audittimestamp"_s, Qt::CaseInsensitive) != 0)
                            fields << column.toLower() + u'=' + found.Field(column).toString();
                    rows << fields.join(u' ');
                }
            }
        }
        connection->Close();
        return rows;
    }
};

TEST_P(WriteBatchTest, BatchesWriteWhatValueByValueWrites) {
    for (const qint16 verbosity : {9, 3}) {
        SCOPED_TRACE(verbosity);
        const Outcome single = ImportIntoFreshTidewell(0, verbosity);
        // The data set reaches every rule: refusals by lock date, approval level and the database.
        EXPECT_FALSE(single.lines.filter(u"Approval Level of Data (Or Lock Date) disallowed"_s).isEmpty());
        EXPECT_FALSE(single.lines.filter(u"Tidewell refused the value of"_s).isEmpty());
        EXPECT_FALSE(single.lines.filter(u"Tidewell refused the additional info of"_s).isEmpty());
        EXPECT_FALSE(single.lines.filter(u"Wrote Comment"_s).isEmpty());
        EXPECT_FALSE(single.lines.filter(u"variables matching source record #"_s).isEmpty());
        EXPECT_FALSE(single.tables.filter(u"DATATBL_I "_s).isEmpty());

        for (const int size : {SmallBatch, 500}) {
            SCOPED_TRACE(size);
            const Outcome batched = ImportIntoFreshTidewell(size, verbosity);
            EXPECT_EQ(batched.tables, single.tables);
            EXPECT_EQ(batched.lines, single.lines);
            EXPECT_EQ(batched.log, single.log);
        }
    }
}

// The session ends when the first batch has been committed, or in the middle of the second
// batch: recovery opens a new one, the batch is written again from its start, and the tables
// and the values told are those of a run that lost nothing.
TEST_P(WriteBatchTest, ASessionKilledBetweenOrInsideBatchesLosesNothing) {
    if (GetParam() != DbBackend::Postgres)
        GTEST_SKIP() << "only a server can end a session";
    for (const qint16 verbosity : {9, 3}) {
        SCOPED_TRACE(verbosity);
        const Outcome clean = ImportIntoFreshTidewell(SmallBatch, verbosity);
        for (const int beforeRecord : {0, SmallBatch + 2}) {
            SCOPED_TRACE(beforeRecord);
            SessionKillingWindows killing(
                [this] {
                    Facility(u"SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
                             u"current_database() AND pid <> pg_backend_pid()"_s);
                },
                beforeRecord);
            const Outcome killed = ImportIntoFreshTidewell(SmallBatch, verbosity, &killing);
            EXPECT_TRUE(killing.killed);
            EXPECT_EQ(killed.tables, clean.tables);
            for (const QString& prefix : {u"Wrote "_s, u"Tidewell refused"_s, u"Approval Level"_s})
                EXPECT_EQ(Matching(killed.lines, prefix), Matching(clean.lines, prefix))
                    << prefix.toStdString();
            EXPECT_EQ(Statistic(killed.lines, u"# of Logical Write Transactions"_s),
                      Statistic(clean.lines, u"# of Logical Write Transactions"_s));
            EXPECT_EQ(Statistic(killed.lines, u"# of Target Connection Failures"_s), u"1"_s);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, WriteBatchTest, ::testing::Values(DbBackend::Sqlite, DbBackend::Postgres),
                         BackendParamName);

} // namespace
