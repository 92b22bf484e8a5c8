// Dates are wall-clock times: a slot that the local clock skips in spring is a slot of Tidewell's day
// like any other, written and read back as it is.

#include "import/ImportFixture.h"
#include "util/OleDatePrint.h"
#include "util/ScopedTimeZone.h"

using namespace Qt::StringLiterals;
using namespace ImportFixtureData;

namespace {

// The empty subclass gives TEST_P and INSTANTIATE_TEST_SUITE_P a suite of their own over
// ImportFixture.
class DaylightSavingImportTest : public ImportFixture {};

TEST_P(DaylightSavingImportTest, TheHourSkippedInSpringKeepsItsOwnSlot) {
    const ScopedTimeZone newYork("America/New_York"); // 2026-03-08 02:00 -> 03:00
    AddVariables({{301, u"H"_s, u"mg/l"_s, 2, u"HOURLY"_s}});
    // The 01:30, 02:30 and 03:10 samples fall in three different hourly slots, and 02:30 lies in
    // the hour the local clock skips.
    AddLims({{1, u"L-1"_s, u"2026-03-08 01:30:00"_s},
             {3, u"L-3"_s, u"2026-03-08 02:30:00"_s},
             {4, u"L-4"_s, u"2026-03-08 03:10:00"_s}},
            {{1, u"HOURLY"_s, u"1"_s, u"mg/l"_s, {}, {}, {}, u"2026-03-08 12:00:00"_s},
             {3, u"HOURLY"_s, u"2.5"_s, u"mg/l"_s, {}, {}, {}, u"2026-03-08 12:00:00"_s},
             {4, u"HOURLY"_s, u"3"_s, u"mg/l"_s, {}, {}, {}, u"2026-03-08 12:00:00"_s}});

    ASSERT_EQ(Import(false, u"2026-03-08 00:00:00"_s, u"2026-03-09 00:00:00"_s), ImportOutcome::Succeeded);
    // The 2.5 value is reported at 02:00, a slot the local clock never shows, printed with two
    // decimals.
    EXPECT_TRUE(
        windows.lines.contains(WroteLine(u"Wrote Data"_s, u"2026-03-08 02:00:00"_s, 301, u"2.50 mg/l"_s)));

    DbRecordset rows = Rows(u"DATADDH"_s, 301);
    const QList<std::pair<QString, double>> expected{
        {u"2026-03-08 01:00:00"_s, 1}, {u"2026-03-08 02:00:00"_s, 2.5}, {u"2026-03-08 03:00:00"_s, 3}};
    // Three rows means the skipped hour was merged into neither 01:00 nor 03:00.
    ASSERT_EQ(rows.RecordCount(), expected.size());
    for (const auto& [slot, value] : expected) {
        SCOPED_TRACE(slot.toStdString());
        // Each expected slot is compared with the current row before the cursor moves on, so the
        // order of expected matters.
        EXPECT_EQ(rows.DateField(u"DATESTAMP"_s), At(slot));
        EXPECT_EQ(rows.Field(u"CURVALUE"_s).toDouble(), value);
        rows.MoveNext();
    }
}

// Runs each test once on SQLite and once on PostgreSQL, with BackendParamName naming the
// instances.
INSTANTIATE_TEST_SUITE_P(Backends, DaylightSavingImportTest,
                         ::testing::Values(DbBackend::Sqlite, DbBackend::Postgres), BackendParamName);

} // namespace
