/*
 * Tests pin how VariableGatherer groups variable ids under facility keys. Keys match without
 * regard to case and are kept upper-cased. Each id is stored once per facility as a whole number,
 * so 12 is never confused with 123. Facilities are walked in the order a HashTable<QString> gives
 * its keys, not in the order they were added, and Clear forgets both the facilities and the ids
 * already seen. The walk helper flattens Facilities() into key and id-list pairs so that whole
 * walks can be compared in one EXPECT_EQ. The last case checks that AinfoColumnDiscovery::Describe
 * keeps a length only for variable-length text types.
 */
#include "model/AinfoColumnDiscovery.h"
#include "model/VariableGatherer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Walk = QList<QPair<QString, QList<qint32>>>;

// What a walk over the gatherer's facilities sees.
Walk walk(const VariableGatherer& gatherer) {
    // Each call runs its own range-for over Facilities(), copying every key and its ids in walk
    // order.
    Walk result;
    for (const VariableGatherer::Facility& facility : gatherer.Facilities())
        result.append({facility.key, facility.variableIds});
    return result;
}

TEST(GathererWalkTest, EmptyGathererHasNothingToWalk) {
    VariableGatherer gatherer;
    EXPECT_TRUE(gatherer.Facilities().isEmpty());
    EXPECT_EQ(gatherer.TotalFacility(), 0);
    EXPECT_EQ(gatherer.TotalVariable(), 0);
}

TEST(GathererWalkTest, IdsAreKeptWholeAndOnce) {
    VariableGatherer gatherer;
    EXPECT_TRUE(gatherer.ADHOCAddVariable(u"plant1"_s, 123));
    EXPECT_TRUE(gatherer.ADHOCAddVariable(u"PLANT1"_s, 12)); // a prefix of 123, still new
    EXPECT_TRUE(gatherer.ADHOCAddVariable(u"Plant1"_s, 12));
    EXPECT_TRUE(gatherer.ADHOCAddVariable(u"PLANT1"_s, 1));
    EXPECT_TRUE(gatherer.ADHOCAddVariable(u"PLANT1"_s, 23)); // the tail of 123
    EXPECT_TRUE(gatherer.ADHOCAddVariable(u"PLANT1"_s, 123));
    // The repeated 12 and 123 still return true, so the return value does not report duplicates;
    // only the count shows they were dropped, leaving 123, 12, 1 and 23.
    EXPECT_EQ(gatherer.TotalVariable(), 4);
    EXPECT_EQ(gatherer.TotalFacility(), 1);
    // Within a facility, ids keep the order they were first added in.
    EXPECT_EQ(walk(gatherer), (Walk{{u"PLANT1"_s, {123, 12, 1, 23}}}));
    EXPECT_TRUE(gatherer.Contains(u"plant1"_s, 23));
    // 2 appears inside 123 and 12 as digits but was never added as an id, so the lookup fails.
    EXPECT_FALSE(gatherer.Contains(u"PLANT1"_s, 2));
    EXPECT_FALSE(gatherer.Contains(u"PLANT2"_s, 23));

    gatherer.Clear(); // forgets the ids too: the same id counts again
    EXPECT_FALSE(gatherer.Contains(u"PLANT1"_s, 23));
    EXPECT_TRUE(gatherer.ADHOCAddVariable(u"PLANT1"_s, 23));
    EXPECT_EQ(gatherer.TotalVariable(), 1);
    EXPECT_EQ(walk(gatherer), (Walk{{u"PLANT1"_s, {23}}}));
}

TEST(GathererWalkTest, FacilitiesComeInTheKeyedTablesOrder) {
    // These keys are chosen so that HashTable order and insertion order differ; the check below
    // guards that choice, since equal orders would let the test pass either way.
    const QStringList added{u"ZULU"_s, u"PLANT1"_s, u"B"_s, u"PLANT2"_s, u"AB"_s, u"ALPHA"_s};
    VariableGatherer gatherer;
    HashTable<QString> expectedOrder;
    for (qsizetype i = 0; i < added.size(); ++i) {
        // Key i gets id i+1, so each facility's single id shows where it was added; for example,
        // PLANT1 at index 1 gets id 2.
        ASSERT_TRUE(gatherer.ADHOCAddVariable(added[i].toLower(), static_cast<qint32>(i + 1)));
        // expectedOrder holds the same keys in a HashTable, so its Keys() gives the order the test
        // requires the gatherer to walk in.
        expectedOrder.Add(added[i], {});
    }
    ASSERT_NE(expectedOrder.Keys(), added) << "pick keys whose table order differs from insertion";

    Walk expected;
    for (const QString& key : expectedOrder.Keys())
        expected.append({key, {static_cast<qint32>(added.indexOf(key) + 1)}});
    EXPECT_EQ(walk(gatherer), expected);
    EXPECT_EQ(gatherer.TotalFacility(), 6);

    gatherer.Clear();
    EXPECT_EQ(gatherer.TotalVariable(), 0);
    EXPECT_EQ(gatherer.TotalFacility(), 0);
    EXPECT_TRUE(gatherer.Facilities().isEmpty());
}

// A walk in the middle of another (a picker during an import) leaves the other where it was.
TEST(GathererWalkTest, WalksDoNotMoveEachOther) {
    VariableGatherer gatherer;
    gatherer.ADHOCAddVariable(u"A"_s, 1);
    gatherer.ADHOCAddVariable(u"A"_s, 2);
    gatherer.ADHOCAddVariable(u"B"_s, 3);
    Walk outer;
    for (const VariableGatherer::Facility& facility : gatherer.Facilities()) {
        // A full inner walk inside the loop must still see both A and B without moving the outer
        // iteration on.
        EXPECT_EQ(walk(gatherer).size(), 2);
        outer.append({facility.key, facility.variableIds});
    }
    EXPECT_EQ(outer, walk(gatherer));
    EXPECT_EQ(outer.size(), 2);
}

TEST(GathererWalkTest, AnEmptyFacilityKeyIsRefused) {
    VariableGatherer gatherer;
    // A null QString key returns false and adds nothing to the count.
    EXPECT_FALSE(gatherer.ADHOCAddVariable(QString(), 5));
    EXPECT_EQ(gatherer.TotalVariable(), 0);
}

TEST(GathererWalkTest, ColumnDescriptionsCarryLengthsOfVariableTextOnly) {
    struct Case {
        QString type;
        QVariant length;
        QString expected;
    };
    // Describe upper-cases the type and always adds a tab. The length follows only for VARCHAR,
    // VARCHAR2, NVARCHAR and NVARCHAR2, whether it arrives as an int, a whole double (4000.0 gives
    // 4000) or text. CHAR and NUMBER drop their length, and a null length leaves nothing after the
    // tab.
    const QList<Case> cases{
        {u"varchar"_s, 255, u"VARCHAR\t255"_s},
        {u"VARCHAR2"_s, 4000.0, u"VARCHAR2\t4000"_s}, // Oracle gives a NUMBER
        {u"nvarchar"_s, u"100"_s, u"NVARCHAR\t100"_s},
        {u"NVARCHAR2"_s, 50, u"NVARCHAR2\t50"_s},
        {u"char"_s, 10, u"CHAR\t"_s},
        {u"NUMBER"_s, 22, u"NUMBER\t"_s},
        {u"VARCHAR"_s, QVariant(), u"VARCHAR\t"_s},
        {u"int"_s, QVariant(), u"INT\t"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AinfoColumnDiscovery::Describe(c.type, c.length), c.expected) << c.type.toStdString();
}

} // namespace
