// A recordset's columns by name: any case, the first of equal names, names beyond ASCII.
#include "sql/DbRecordset.h"

#include "sql/DbError.h"
#include "util/CodedError.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class DbRecordsetColumnsTest : public ::testing::TestWithParam<int> {};

// Of one row and of many (whose names asked are remembered), each name asked twice.
TEST_P(DbRecordsetColumnsTest, FindsTheFirstColumnOfTheNameInAnyCase) {
    // U+212A KELVIN SIGN is a K in any case; ß has no capital of one letter.
    const QVariantList values{1, 2, 3, 4, 5, 6, 7, 8, 9};
    const DbRecordset row({u"Name"_s, u"NAME"_s, u"symbolrule1"_s, u"symbolrule10"_s, u"Straße"_s,
                           u"\u212A"_s, u"[x]"_s, u"{x}"_s, u"x@"_s},
                          QList<QVariantList>(GetParam(), values));
    const struct {
        QString asked;
        int value;
    } found[] = {
        {u"name"_s, 1},   {u"NAME"_s, 1},   {u"nAmE"_s, 1}, {u"SYMBOLRULE1"_s, 3}, {u"symbolRule10"_s, 4},
        {u"STRAßE"_s, 5}, {u"straße"_s, 5}, {u"k"_s, 6},    {u"K"_s, 6},           {u"[X]"_s, 7},
        {u"{X}"_s, 8},    {u"X@"_s, 9}};
    for (int round = 0; round < 2; ++round)
        for (const auto& [asked, value] : found)
            EXPECT_EQ(row.Field(asked), QVariant(value)) << asked.toStdString();
    for (const QString& asked : {u"nam"_s, u"names"_s, u"symbolrule2"_s, u"STRASSE"_s, u"{x]"_s, u"x`"_s}) {
        try {
            row.Field(asked);
            ADD_FAILURE() << asked.toStdString() << " found";
        } catch (const CodedError& error) {
            EXPECT_EQ(error.number(), DbError::ItemNotFound);
            EXPECT_EQ(error.text(), u"Item cannot be found in the collection corresponding to the requested "
                                    u"name or ordinal: "_s +
                                        asked);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, DbRecordsetColumnsTest, ::testing::Values(1, 3));

} // namespace
