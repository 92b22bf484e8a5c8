/*
 * Tests DateShortcuts, where RelativeDateRange turns a shortcut name and a current moment into a
 * start and end OleDate, and Names lists the accepted shortcuts. Each parameterized case gives the
 * current moment as US-slashed text, asks for one name and compares both ends in the same layout.
 * The second test checks the list against RelativeDateRange: every listed name must resolve and a
 * few near misses must not.
 */
#include "util/DateShortcuts.h"

#include "OleDatePrint.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Parses a US-slashed date-time. A typo in test data fails the current test, but the helper still
// returns the zero OleDate so the test can go on and report its other checks.
OleDate us(const char* text) {
    const std::optional<OleDate> date = OleDate::parse(QString::fromLatin1(text), OleDate::UsSlashed);
    EXPECT_TRUE(date) << text;
    return date.value_or(OleDate());
}

struct ShortcutCase {
    const char* now;
    const char* name;
    const char* start;
    const char* end;
};

// Names a failing parameter by shortcut and moment instead of the raw struct bytes; GoogleTest
// finds this overload by argument-dependent lookup in this namespace.
void PrintTo(const ShortcutCase& c, std::ostream* os) {
    *os << c.name << " at " << c.now;
}

class RelativeDateRangeTest : public testing::TestWithParam<ShortcutCase> {};

TEST_P(RelativeDateRangeTest, GivesTheRangeOfTheShortcut) {
    const ShortcutCase& c = GetParam();
    const std::optional<DateShortcuts::Range> range =
        DateShortcuts::RelativeDateRange(QString::fromLatin1(c.name), us(c.now));
    // ASSERT rather than EXPECT, because the lines below dereference the result.
    ASSERT_TRUE(range);
    EXPECT_EQ(range->start.format(OleDate::UsSlashed), QString::fromLatin1(c.start));
    EXPECT_EQ(range->end.format(OleDate::UsSlashed), QString::fromLatin1(c.end));
}

constexpr const char* May20 = "05/20/2026 14:37:12";

// Most ranges run from a midnight to a midnight. TODAY, YESTERDAY AND TODAY and ALL end at the
// current moment cut to the minute, so 14:37:12 becomes 14:37:00. LAST HOUR ends at the current
// whole hour and steps back across midnight at 00:20. Quarters end at midnight on the quarter's
// last day, not on the next quarter's first day as months and years do. QUATER, QUARTER and any
// letter case all work. For N DAYS M DAYS AGO the end is today's midnight moved back M days, and
// the start is N days before that.
INSTANTIATE_TEST_SUITE_P(
    Shortcuts, RelativeDateRangeTest,
    testing::Values(
        ShortcutCase{May20, "TODAY", "05/20/2026 00:00:00", "05/20/2026 14:37:00"},
        ShortcutCase{May20, "LAST HOUR", "05/20/2026 13:00:00", "05/20/2026 14:00:00"},
        ShortcutCase{"05/20/2026 00:20:00", "LAST HOUR", "05/19/2026 23:00:00", "05/20/2026 00:00:00"},
        ShortcutCase{May20, "YESTERDAY", "05/19/2026 00:00:00", "05/20/2026 00:00:00"},
        ShortcutCase{May20, "YESTERDAY AND TODAY", "05/19/2026 00:00:00", "05/20/2026 14:37:00"},
        ShortcutCase{May20, "LAST 7 DAYS", "05/13/2026 00:00:00", "05/20/2026 00:00:00"},
        ShortcutCase{May20, "LAST MONTH", "04/01/2026 00:00:00", "05/01/2026 00:00:00"},
        ShortcutCase{May20, "MONTH TO DATE", "05/01/2026 00:00:00", "05/20/2026 00:00:00"},
        ShortcutCase{May20, "LAST QUATER", "01/01/2026 00:00:00", "03/31/2026 00:00:00"},
        ShortcutCase{May20, "last quarter", "01/01/2026 00:00:00", "03/31/2026 00:00:00"},
        ShortcutCase{May20, "QUATER TO DATE", "04/01/2026 00:00:00", "05/20/2026 00:00:00"},
        ShortcutCase{May20, "Quarter To Date", "04/01/2026 00:00:00", "05/20/2026 00:00:00"},
        ShortcutCase{May20, "LAST YEAR", "01/01/2025 00:00:00", "01/01/2026 00:00:00"},
        ShortcutCase{May20, "YEAR TO DATE", "01/01/2026 00:00:00", "05/20/2026 00:00:00"},
        ShortcutCase{May20, "LAST 180 DAYS", "11/21/2025 00:00:00", "05/20/2026 00:00:00"},
        ShortcutCase{May20, "30 DAYS 3 DAYS AGO", "04/17/2026 00:00:00", "05/17/2026 00:00:00"},
        ShortcutCase{May20, "180 DAYS 7 DAYS AGO", "11/14/2025 00:00:00", "05/13/2026 00:00:00"},
        ShortcutCase{May20, "ALL", "01/01/1970 00:00:00", "05/20/2026 14:37:00"},
        ShortcutCase{"03/31/2026 09:15:00", "LAST MONTH", "02/01/2026 00:00:00", "03/01/2026 00:00:00"},
        ShortcutCase{"03/31/2026 09:15:00", "QUATER TO DATE", "01/01/2026 00:00:00", "03/31/2026 00:00:00"},
        ShortcutCase{"02/10/2026 08:00:00", "LAST QUATER", "10/01/2025 00:00:00", "12/31/2025 00:00:00"},
        ShortcutCase{"02/10/2026 08:00:00", "LAST YEAR", "01/01/2025 00:00:00", "01/01/2026 00:00:00"},
        ShortcutCase{"08/15/2026 08:00:00", "LAST QUATER", "04/01/2026 00:00:00", "06/30/2026 00:00:00"}));

// DefaultIndex and positions 17, 34 and 35 are checked, so any reordering of the list shows up
// here.
TEST(RelativeDateRangeNamesTest, ListsTheThirtySixShortcutsAndRefusesOthers) {
    const QStringList& names = DateShortcuts::Names();
    ASSERT_EQ(names.size(), 36);
    EXPECT_EQ(names[DateShortcuts::DefaultIndex], u"YESTERDAY AND TODAY"_s);
    EXPECT_EQ(names[17], u"30 DAYS 3 DAYS AGO"_s);
    EXPECT_EQ(names[34], u"180 DAYS 7 DAYS AGO"_s);
    EXPECT_EQ(names[35], u"ALL"_s);
    const OleDate now = us(May20);
    for (const QString& name : names)
        EXPECT_TRUE(DateShortcuts::RelativeDateRange(name, now)) << name.toStdString();
    // Refused: a day count or an offset that is not in the list, an unknown phrase, a leading
    // space (names are not trimmed) and a null string.
    for (const QString& name :
         {u"LAST 8 DAYS"_s, u"30 DAYS 4 DAYS AGO"_s, u"NEXT WEEK"_s, u" TODAY"_s, QString()})
        EXPECT_FALSE(DateShortcuts::RelativeDateRange(name, now)) << name.toStdString();
}

} // namespace
