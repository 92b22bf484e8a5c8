/*
 * Checks that Guid::GetNewGUID returns upper-case hex in the 8-4-4-4-12 layout without braces, and
 * that 100 calls in a row give 100 distinct values, counted through a QSet.
 */
#include "util/Guid.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(Guid, NewGuidsAreUpperCaseWithoutBracesAndDiffer) {
    const QRegularExpression layout(u"^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"_s);
    QSet<QString> seen;
    for (int i = 0; i < 100; ++i) {
        const QString guid = Guid::GetNewGUID();
        EXPECT_TRUE(layout.match(guid).hasMatch()) << guid.toStdString();
        seen.insert(guid);
    }
    EXPECT_EQ(seen.size(), 100);
}
