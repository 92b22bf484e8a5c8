/*
 * Tests HashTable, which stores values under string keys in a fixed number of buckets; each bucket
 * is a chain of entries drawn from a slot pool that grows in chunks. The tests pin the hash
 * function, the order in which Keys and Values walk the entries, slot reuse and pool growth, and
 * case folding. They also cover the difference between reading and writing through item, and the
 * coded errors the table throws while leaving its contents as they were. expectError runs one
 * operation and checks the number and text of the CodedError it must throw.
 */
#include "util/HashTable.h"

#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Fails when nothing is thrown. An exception of any other type is not caught here, so it fails the
// test from outside.
template <typename Value> void expectError(int number, const QString& text, Value&& operation) {
    try {
        operation();
        ADD_FAILURE() << "no error raised, expected " << number;
    } catch (const CodedError& error) {
        EXPECT_EQ(error.number(), number);
        EXPECT_EQ(error.text(), text);
    }
}

// With 8 buckets a one-letter key lands in bucket (code mod 8): A, I, Q and Y share bucket 1,
// B shares bucket 2 with J.
HashTable<> smallTable() {
    HashTable<> table;
    table.SetSize(8, 4, 2);
    return table;
}

} // namespace

// A key's Latin-1 bytes are cut into 4-byte little-endian words that are XORed together, with a
// short tail padded by zeros. ABCDE gives 0x44434241 XOR 0x00000045 = 0x44434204, and ABCDABCD
// XORs two equal words to 0.
TEST(HashTableTest, HashCodeXorsLittleEndianWordsOfLatin1Bytes) {
    const struct {
        QString key;
        quint32 hash;
    } cases[] = {
        {u"AB"_s, 0x00004241u}, {u"ABCDE"_s, 0x44434204u},   {u"ABCD"_s, 0x44434241u},
        {u"ABCDABCD"_s, 0u},    {u"\u00B5g"_s, 0x000067B5u}, {u"\u20AC"_s, 0x0000003Fu}, // beyond 8 bits: '?'
    };
    for (const auto& c : cases)
        EXPECT_EQ(HashTable<>::HashCode(c.key), c.hash) << c.key.toStdString();
}

TEST(HashTableTest, WalksBucketsAscendingThenChainsInInsertionOrder) {
    HashTable<> table = smallTable();
    table.Add(u"J"_s, 1);
    table.Add(u"Y"_s, 2);
    table.Add(u"B"_s, 3);
    table.Add(u"A"_s, 4);
    // Y and A share bucket 1, so they come first in the order they were added; J and B from bucket
    // 2 follow.
    EXPECT_EQ(table.Keys(), QStringList({u"Y"_s, u"A"_s, u"J"_s, u"B"_s}));
    EXPECT_EQ(table.Values(), QVariantList({2, 4, 1, 3}));
    EXPECT_EQ(table.Count(), 4);

    // Same keys in the same order give the same walk in another table.
    HashTable<> twin = smallTable();
    // Inserting through item instead of Add, and with other values, shows that the walk depends
    // only on the keys and the order they arrive in.
    for (const QString& key : {u"J"_s, u"Y"_s, u"B"_s, u"A"_s})
        twin.item(key, 0);
    EXPECT_EQ(twin.Keys(), table.Keys());
}

TEST(HashTableTest, RemovingTheMiddleOfAChainKeepsTheRestInOrder) {
    HashTable<> table = smallTable();
    for (const QString& key : {u"I"_s, u"A"_s, u"Q"_s})
        table.Add(key, key);
    table.Remove(u"A"_s);
    EXPECT_EQ(table.Keys(), QStringList({u"I"_s, u"Q"_s}));
    EXPECT_FALSE(table.Exists(u"A"_s));
    EXPECT_EQ(table.Count(), 2);

    table.Add(u"Y"_s, u"Y"_s);
    table.Add(u"A"_s, u"again"_s);
    // The re-added A goes to the tail of the chain, after Y, not back to its old middle place.
    EXPECT_EQ(table.Keys(), QStringList({u"I"_s, u"Q"_s, u"Y"_s, u"A"_s}));
    EXPECT_EQ(table.item(u"A"_s), QVariant(u"again"_s));

    table.Remove(u"I"_s); // chain head
    table.Remove(u"A"_s); // chain tail
    EXPECT_EQ(table.Keys(), QStringList({u"Q"_s, u"Y"_s}));
}

TEST(HashTableTest, PoolGrowsByChunksOnlyWhenNoFreedSlotIsLeft) {
    HashTable<> table;
    table.SetSize(4, 3, 2);
    for (const QString& key : {u"a"_s, u"b"_s, u"c"_s})
        table.Add(key, key);
    EXPECT_EQ(table.Capacity(), 3);

    table.Remove(u"b"_s);
    table.Add(u"d"_s, u"d"_s);
    EXPECT_EQ(table.Capacity(), 3) << "a freed slot is reused before the pool grows";

    QStringList added{u"a"_s, u"c"_s, u"d"_s};
    for (int i = 0; i < 20; ++i) {
        const QString key = u"key"_s + QString::number(i);
        table.Add(key, i);
        added << key;
    }
    // The pool starts full at 3 slots and grows by 2. The 20 new keys need 20 more slots, so it
    // grows ten times, to 3 + 10 × 2 = 23. RemoveAll then drops it back to the starting 3.
    EXPECT_EQ(table.Capacity(), 23);
    EXPECT_EQ(table.Count(), 23);
    for (const QString& key : added)
        EXPECT_TRUE(table.Exists(key)) << key.toStdString();
    EXPECT_EQ(table.item(u"key13"_s), QVariant(13));

    table.RemoveAll();
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(table.Capacity(), 3);
    EXPECT_TRUE(table.Keys().isEmpty());
    EXPECT_TRUE(table.Values().isEmpty());
    EXPECT_FALSE(table.Exists(u"a"_s));
}

TEST(HashTableTest, SetSizeKeepsListAndChunkSizesBelowOne) {
    HashTable<> table;
    table.SetSize(16, 5, 3);
    // Giving only a bucket count keeps the earlier 5 and 3. The sixth add overflows the 5 slots
    // once, giving 5 + 3 = 8.
    table.SetSize(32);
    EXPECT_EQ(table.Capacity(), 5);
    for (int i = 0; i < 6; ++i)
        table.Add(QString::number(i), i);
    EXPECT_EQ(table.Capacity(), 8);
}

TEST(HashTableTest, IgnoreCaseFoldsKeysOnStoreAndLookUp) {
    HashTable<> exact;
    exact.Add(u"Abc"_s, 1);
    exact.Add(u"ABC"_s, 2);
    EXPECT_EQ(exact.Count(), 2);
    EXPECT_FALSE(exact.Exists(u"abc"_s));

    HashTable<> folded;
    folded.IgnoreCase(true);
    folded.Add(u"Abc"_s, 1);
    EXPECT_TRUE(folded.Exists(u"aBC"_s));
    folded.item(u"abc"_s, 2);
    EXPECT_EQ(folded.Count(), 1);
    // Folded keys are stored upper case, and the later item write replaced the value of that same
    // entry.
    EXPECT_EQ(folded.Keys(), QStringList{u"ABC"_s});
    EXPECT_EQ(folded.item(u"ABC"_s), QVariant(2));
    folded.Remove(u"abc"_s);
    EXPECT_EQ(folded.Count(), 0);
}

TEST(HashTableTest, ItemGetCreatesNothingAndItemLetInsertsOrReplaces) {
    HashTable<> table;
    EXPECT_FALSE(table.item(u"MISSING"_s).isValid());
    EXPECT_EQ(table.Count(), 0);
    table.item(u"K"_s, u"one"_s);
    table.item(u"K"_s, u"two"_s);
    EXPECT_EQ(table.Count(), 1);
    EXPECT_EQ(table.item(u"K"_s), QVariant(u"two"_s));

    // Keys compare exactly beyond ASCII: the micro sign is not taken for u.
    table.Add(u"\u00B5g/l"_s, 7);
    EXPECT_TRUE(table.Exists(u"\u00B5g/l"_s));
    EXPECT_FALSE(table.Exists(u"ug/l"_s));
}

TEST(HashTableTest, SharesObjectValuesInsteadOfCopying) {
    HashTable<std::shared_ptr<QString>> table;
    auto object = std::make_shared<QString>(u"first"_s);
    table.item(u"OBJ"_s, object);
    *table.item(u"OBJ"_s) = u"changed"_s;
    EXPECT_EQ(*object, u"changed"_s);
    EXPECT_EQ(table.item(u"NONE"_s), nullptr);

    table.Remove(u"OBJ"_s);
    // After removal, only the local pointer still holds the string.
    EXPECT_EQ(object.use_count(), 1) << "a removed entry lets its object go";
}

TEST(HashTableTest, ReportsErrorsAndChangesNothing) {
    HashTable<> table;
    table.Add(u"KEY"_s, u"kept"_s);

    const QString invalidKey = u"Invalid key"_s;
    expectError(1001, invalidKey, [&] { table.Exists({}); });
    expectError(1001, invalidKey, [&] { table.Add({}, 1); });
    expectError(1001, invalidKey, [&] { table.item(QString()); });
    expectError(1001, invalidKey, [&] { table.item({}, 1); });
    expectError(1001, invalidKey, [&] { table.Remove({}); });
    expectError(457, u"This key is already associated with an element of this collection"_s,
                [&] { table.Add(u"KEY"_s, u"new"_s); });
    expectError(5, u"Invalid procedure call or argument"_s, [&] { table.Remove(u"OTHER"_s); });
    // IgnoreCase can change only on an empty table, and the refused call leaves it off.
    expectError(1001, u"The Hash Table isn't empty"_s, [&] { table.IgnoreCase(true); });
    EXPECT_FALSE(table.IgnoreCase());
    EXPECT_EQ(table.Count(), 1);
    EXPECT_EQ(table.item(u"KEY"_s), QVariant(u"kept"_s));

    // A zero bucket count is refused, and the entry stays.
    expectError(5, u"Invalid procedure call or argument"_s, [&] { table.SetSize(0); });
    EXPECT_EQ(table.Count(), 1);
}
