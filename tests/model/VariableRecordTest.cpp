/*
 * Tests VariableRecord as it is filled from database column values. It covers empty defaults,
 * decimal places parsed with a fallback of 5, and text fields taken from QVariant values. It also
 * covers the text-list lookup, which gives 1-based positions of distinct non-empty entries and
 * ignores case and surrounding blanks. Finally, it covers the symbol lists, read by 0-based index;
 * an index out of range leaves the out arguments untouched, and SymbolCount resizes the lists.
 */
#include "model/VariableRecord.h"

#include "support/TestSupport.h"
#include "util/CodedError.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(VarRecTest, StartsEmpty) {
    const VariableRecord record;
    EXPECT_EQ(record.SymbolCount(), 0);
    EXPECT_FALSE(record.gLimitToLIST());
    EXPECT_FALSE(record.gAllowSymbol());
    EXPECT_EQ(record.gID(), 0);
    EXPECT_EQ(record.gDecPlaces(), 0);
    EXPECT_EQ(record.gName(), QString());
    // With no text list loaded, any lookup gives 0.
    EXPECT_EQ(record.GetTextListHashIndex(u"A"_s), 0);
}

struct DecimalsCase {
    const char* label;
    QVariant column;
    qint16 decimals;
};

TEST(VarRecTest, DecPlacesFallsBackToFiveForWhatIsNoSmallNumber) {
    // Anything that does not parse to a qint16 falls back to 5; 40000 is above 32767, so it falls
    // back too. 9999 is kept as it is, " 3 " is trimmed to 3, and 4.0 converts to 4.
    const DecimalsCase cases[] = {
        {"null", QVariant(), 5},
        {"typed null", QVariant(QMetaType::fromType<int>()), 5},
        {"empty", u""_s, 5},
        {"word", u"two"_s, 5},
        {"out of 16 bits", 40000, 5},
        {"not fixed", 9999, 9999},
        {"zero", 0, 0},
        {"text number", u" 3 "_s, 3},
        {"long long", qlonglong{2}, 2},
        {"double", 4.0, 4},
    };
    for (const DecimalsCase& c : cases) {
        VariableRecord record;
        record.DecPlaces(c.column);
        EXPECT_EQ(record.gDecPlaces(), c.decimals) << c.label;
    }
}

TEST(VarRecTest, TextFieldsTakeNullAsEmptyAndNumbersAsText) {
    VariableRecord record;
    record.Name(QVariant());
    record.Units(QVariant(QMetaType::fromType<QString>()));
    record.Desc(QVariant());
    record.LimsLocation(QVariant());
    record.LimsTest(12);
    record.LimsUD1(1.5);
    record.LimsUD2(u" b "_s);
    record.LimsUD3(QVariant());
    EXPECT_EQ(record.gName(), QString());
    EXPECT_EQ(record.gUnits(), QString());
    EXPECT_EQ(record.gDesc(), QString());
    EXPECT_EQ(record.gLimsLocation(), QString());
    EXPECT_EQ(record.gLimsTest(), u"12"_s);
    EXPECT_EQ(record.gLimsUd1(), u"1.5"_s);
    EXPECT_EQ(record.gLimsUd2(), u" b "_s); // kept as stored
    EXPECT_EQ(record.gLimsUd3(), QString());
}

TEST(VarRecTest, TextListPositionsCountDistinctNonEmptyEntries) {
    VariableRecord record;
    // The entries are a, B, an empty one, " a " and c. The empty entry is skipped and " a " folds
    // into a, so a is 1, B is 2 and c is 3; blank lookups give 0.
    record.LoadTextListHash(u"a\tB\t\t a \tc"_s);
    const std::pair<QString, qint16> lookups[] = {
        {u"a"_s, 1}, {u"A"_s, 1}, {u" b "_s, 2}, {u"C"_s, 3}, {u"d"_s, 0}, {u""_s, 0}, {u"   "_s, 0},
    };
    for (const auto& [text, position] : lookups)
        EXPECT_EQ(record.GetTextListHashIndex(text), position) << text.toStdString();
}

TEST(VarRecTest, TextListOfOnlyBlanksIsEmpty) {
    VariableRecord record;
    // A list of only blanks has no entries, and reloading with a null string leaves it empty as
    // well.
    record.LoadTextListHash(u" \t\t "_s);
    EXPECT_EQ(record.GetTextListHashIndex(u" "_s), 0);
    record.LoadTextListHash(QString());
    EXPECT_EQ(record.GetTextListHashIndex(QString()), 0);
}

TEST(VarRecTest, LongTextListKeepsEveryPosition) {
    QStringList entries;
    for (int i = 1; i <= 3000; ++i)
        entries << u"T"_s + QString::number(i);
    VariableRecord record;
    record.LoadTextListHash(entries.join(u'\t'));
    // Positions keep counting past small sizes; T2999 is at 2999, and a name past the end gives 0.
    EXPECT_EQ(record.GetTextListHashIndex(u"t1"_s), 1);
    EXPECT_EQ(record.GetTextListHashIndex(u"T2999"_s), 2999);
    EXPECT_EQ(record.GetTextListHashIndex(u"T3001"_s), 0);
}

TEST(VarRecTest, SymbolsAreKeptInOrderAndOutOfRangeLeavesOutArguments) {
    VariableRecord record;
    record.AddSymbol(u"<"_s, true, 2, 0);
    record.AddSymbol(u">"_s, true, 6, 0);
    record.AddSymbol(u"ND"_s, false, 4, 0.5);
    EXPECT_EQ(record.SymbolCount(), 3);

    QString symbol;
    bool allowNumeric = true;
    qint16 rule = -1;
    double factor = -1;
    // The index is 0-based, so 2 reads ND, the third symbol added.
    record.GetSymbolByIndex(2, symbol, allowNumeric, rule, factor);
    EXPECT_EQ(symbol, u"ND"_s);
    EXPECT_FALSE(allowNumeric);
    EXPECT_EQ(rule, 4);
    EXPECT_DOUBLE_EQ(factor, 0.5);

    // 3 equals the count, so it is out of range along with -1 and the largest qint16.
    for (const qint16 outside : {qint16{3}, qint16{-1}, qint16{32767}}) {
        QString unchanged = u"keep"_s;
        bool flag = true;
        qint16 keptRule = 77;
        double keptFactor = 7.5;
        record.GetSymbolByIndex(outside, unchanged, flag, keptRule, keptFactor);
        EXPECT_EQ(unchanged, u"keep"_s) << outside;
        EXPECT_TRUE(flag);
        EXPECT_EQ(keptRule, 77);
        EXPECT_DOUBLE_EQ(keptFactor, 7.5);
    }
}

TEST(VarRecTest, SymbolCountResizesTheLists) {
    VariableRecord record;
    record.AddSymbol(u"<"_s, true, 2, 0);
    // Resizing to 2 adds a blank entry at index 1, with an empty symbol and allowNumeric false;
    // the next AddSymbol appends after it, so ND lands at index 2.
    record.SymbolCount(2);
    record.AddSymbol(u"ND"_s, false, 4, 1);
    ASSERT_EQ(record.SymbolCount(), 3);
    QString symbol = u"x"_s;
    bool allowNumeric = true;
    qint16 rule = 9;
    double factor = 9;
    record.GetSymbolByIndex(1, symbol, allowNumeric, rule, factor);
    EXPECT_EQ(symbol, QString());
    EXPECT_FALSE(allowNumeric);
    record.GetSymbolByIndex(2, symbol, allowNumeric, rule, factor);
    EXPECT_EQ(symbol, u"ND"_s);

    record.SymbolCount(0);
    EXPECT_EQ(record.SymbolCount(), 0);
    // A negative count throws CodedError rather than resizing.
    EXPECT_THROW(record.SymbolCount(-1), CodedError);
}

} // namespace
