/*
 * Tests the VariableGatherer cursor, which is a facility cursor with a variable cursor inside it,
 * together with its add, contains and clear rules, and AinfoColumnDiscovery::Describe. walk
 * follows an import run: MoveFirst, then every variable of the current facility until
 * EOF_Variable, then the next facility. Facility keys come back in upper case and in the order of
 * HashTable's keys; each facility's ids come in insertion order and are kept once.
 */
#include "model/AinfoColumnDiscovery.h"
#include "model/VariableGatherer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Walk = QList<QPair<QString, QList<qint32>>>;

// The import run's walk over the cursor.
Walk walk(VariableGatherer& gatherer) {
    Walk result;
    // MoveFirst sets both cursors; each MoveNext_Facility moves the variable cursor to the new
    // facility's first id.
    for (gatherer.MoveFirst(); !gatherer.EOF_Facility(); gatherer.MoveNext_Facility()) {
        QList<qint32> ids;
        for (; !gatherer.EOF_Variable(); gatherer.MoveNext_Variable())
            ids << gatherer.Current_Variable();
        result.append({gatherer.Current_Facility(), ids});
    }
    return result;
}

TEST(GathererCursorTest, EmptyGathererHasNothingToWalk) {
    VariableGatherer gatherer;
    EXPECT_TRUE(gatherer.EOF_Facility());
    EXPECT_TRUE(gatherer.EOF_Variable());
    // Called before MoveFirst, both moves leave the empty gatherer at its end.
    gatherer.MoveNext_Facility(); // no cursor yet: nothing happens
    gatherer.MoveNext_Variable();
    gatherer.MoveFirst();
    EXPECT_TRUE(gatherer.EOF_Facility());
    EXPECT_TRUE(gatherer.EOF_Variable());
    EXPECT_EQ(gatherer.TotalFacility(), 0);
    EXPECT_EQ(gatherer.TotalVariable(), 0);
    EXPECT_EQ(gatherer.Current_Facility(), QString());
}

// Ids are compared as whole numbers: 12, 1 and 23 are all new next to 123. A repeated id still
// returns true but is not added again, so six calls leave four ids.
TEST(GathererCursorTest, IdsAreKeptWholeAndOnce) {
    VariableGatherer gatherer;
    EXPECT_TRUE(gatherer.ADHOCAddVariable(u"plant1"_s, 123));
    EXPECT_TRUE(gatherer.ADHOCAddVariable(u"PLANT1"_s, 12)); // a prefix of 123, still new
    EXPECT_TRUE(gatherer.ADHOCAddVariable(u"Plant1"_s, 12));
    EXPECT_TRUE(gatherer.ADHOCAddVariable(u"PLANT1"_s, 1));
    EXPECT_TRUE(gatherer.ADHOCAddVariable(u"PLANT1"_s, 23)); // the tail of 123
    EXPECT_TRUE(gatherer.ADHOCAddVariable(u"PLANT1"_s, 123));
    EXPECT_EQ(gatherer.TotalVariable(), 4);
    EXPECT_EQ(gatherer.TotalFacility(), 1);
    // Ids keep the order in which they were first added.
    EXPECT_EQ(walk(gatherer), (Walk{{u"PLANT1"_s, {123, 12, 1, 23}}}));
    EXPECT_TRUE(gatherer.Contains(u"plant1"_s, 23));
    EXPECT_FALSE(gatherer.Contains(u"PLANT1"_s, 2));
    EXPECT_FALSE(gatherer.Contains(u"PLANT2"_s, 23));

    // Clear also forgets which ids were seen, so 23 can be added again.
    gatherer.Clear(); // forgets the ids too: the same id counts again
    EXPECT_FALSE(gatherer.Contains(u"PLANT1"_s, 23));
    EXPECT_TRUE(gatherer.ADHOCAddVariable(u"PLANT1"_s, 23));
    EXPECT_EQ(gatherer.TotalVariable(), 1);
    EXPECT_EQ(walk(gatherer), (Walk{{u"PLANT1"_s, {23}}}));
}

// Facilities are walked in the order of HashTable<QString> keys, not in insertion order;
// expectedOrder is filled with the same keys to get that order.
TEST(GathererCursorTest, FacilitiesComeInTheKeyedTablesOrder) {
    const QStringList added{u"ZULU"_s, u"PLANT1"_s, u"B"_s, u"PLANT2"_s, u"AB"_s, u"ALPHA"_s};
    VariableGatherer gatherer;
    HashTable<QString> expectedOrder;
    for (qsizetype i = 0; i < added.size(); ++i) {
        // Keys are added in lower case and read back in upper case; facility i carries the single
        // id i + 1.
        ASSERT_TRUE(gatherer.ADHOCAddVariable(added[i].toLower(), static_cast<qint32>(i + 1)));
        expectedOrder.Add(added[i], {});
    }
    // Guards the test itself: if the table order matched insertion order, the walk could not tell
    // the two apart.
    ASSERT_NE(expectedOrder.Keys(), added) << "pick keys whose table order differs from insertion";

    Walk expected;
    for (const QString& key : expectedOrder.Keys())
        expected.append({key, {static_cast<qint32>(added.indexOf(key) + 1)}});
    EXPECT_EQ(walk(gatherer), expected);
    EXPECT_EQ(gatherer.TotalFacility(), 6);

    // Past the end both cursors stay at the end.
    gatherer.MoveNext_Facility();
    EXPECT_TRUE(gatherer.EOF_Facility());
    // At the end of the facilities, Current_Variable reads 0.
    EXPECT_EQ(gatherer.Current_Variable(), 0);

    gatherer.Clear();
    EXPECT_EQ(gatherer.TotalVariable(), 0);
    EXPECT_EQ(gatherer.TotalFacility(), 0);
    gatherer.MoveFirst();
    EXPECT_TRUE(gatherer.EOF_Facility());
}

// A facility left half walked does not affect the next one: B starts at 3, or A starts at 1,
// whichever comes second in table order.
TEST(GathererCursorTest, EachFacilityStartsAtItsFirstId) {
    VariableGatherer gatherer;
    gatherer.ADHOCAddVariable(u"A"_s, 1);
    gatherer.ADHOCAddVariable(u"A"_s, 2);
    gatherer.ADHOCAddVariable(u"B"_s, 3);
    gatherer.MoveFirst();
    // Leave the first facility half walked.
    const QString first = gatherer.Current_Facility();
    gatherer.MoveNext_Facility();
    ASSERT_FALSE(gatherer.EOF_Facility());
    EXPECT_NE(gatherer.Current_Facility(), first);
    EXPECT_EQ(gatherer.Current_Variable(), first == u"A"_s ? 3 : 1);
}

// An empty facility key is refused, and nothing is counted.
TEST(GathererCursorTest, AnEmptyFacilityKeyIsRefused) {
    VariableGatherer gatherer;
    EXPECT_FALSE(gatherer.ADHOCAddVariable(QString(), 5));
    EXPECT_EQ(gatherer.TotalVariable(), 0);
}

// Describe upper-cases the type and always adds a tab. Only the VARCHAR, VARCHAR2, NVARCHAR and
// NVARCHAR2 types add a length after it: 4000.0 prints as 4000, and the text "100" is accepted. A
// null length gives nothing after the tab.
TEST(GathererCursorTest, ColumnDescriptionsCarryLengthsOfVariableTextOnly) {
    struct Case {
        QString type;
        QVariant length;
        QString expected;
    };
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
