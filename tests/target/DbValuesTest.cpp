// How date-times are bound: the local clock's wall time, whichever form the date arrives in.
#include "target/DbValues.h"

#include "util/LocalClockDays.h"
#include "util/ScopedTimeZone.h"
#include "util/ZumDate.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

ZumDate at(const QString& sql) {
    return ZumDate::parse(sql, ZumDate::Format::Sql).value();
}

TEST(DbValues, DatesBindAsTheLocalClockShowsThem) {
    const ScopedTimeZone berlin("Europe/Berlin"); // spring forward: 2026-03-29 02:00 -> 03:00
    const struct {
        ZumDate date;
        const char* postgres;
        QString sqlite;
    } cases[] = {
        {at(u"2026-03-14 10:00:00"_s), "2026-03-14 10:00:00.000", u"2026-03-14 10:00:00"_s},
        {at(u"2026-03-14 10:00:00"_s).addSeconds(59).addDays(0.25 / 86400.0), "2026-03-14 10:00:59.250",
         u"2026-03-14 10:00:59"_s},
        {at(u"1899-12-30 00:00:00"_s), "1899-12-30 00:00:00.000", u"1899-12-30 00:00:00"_s},
        // Skipped by daylight saving: moved past the gap, as QDateTime reads it.
        {at(u"2026-03-29 02:30:00"_s), "2026-03-29 03:30:00.000", u"2026-03-29 03:30:00"_s},
        // Shown twice in autumn: the wall time stays.
        {at(u"2026-10-25 02:30:00"_s), "2026-10-25 02:30:00.000", u"2026-10-25 02:30:00"_s},
    };
    LocalClockDays days; // shared by every case, as one procedure's calls share it
    for (const auto& c : cases) {
        SCOPED_TRACE(c.postgres);
        const QVariant asZumDate = QVariant::fromValue(c.date);
        const QVariant asDateTime = c.date.toDateTime();
        for (const QVariant& value : {asZumDate, asDateTime}) {
            const QVariant typed = DbValues::AsType(value, DbParamType::DateTime, u"date"_s);
            EXPECT_EQ(DbValues::PostgresText(value), QByteArray(c.postgres));
            EXPECT_EQ(DbValues::PostgresText(value, &days), QByteArray(c.postgres));
            EXPECT_EQ(DbValues::ForBinding(value, DbBackend::Postgres).toString(),
                      QString::fromLatin1(c.postgres));
            EXPECT_EQ(DbValues::ForBinding(value, DbBackend::Sqlite).toString(), c.sqlite);
            const std::optional<QVariant> kept = DbValues::TryAsType(value, DbParamType::DateTime);
            ASSERT_TRUE(kept.has_value());
            EXPECT_EQ(DbValues::PostgresText(*kept), QByteArray(c.postgres));
            EXPECT_EQ(DbValues::ToDate(typed, u"date"_s), DbValues::ToDate(*kept, u"date"_s));
        }
    }
    EXPECT_EQ(DbValues::PostgresText(QVariant(QMetaType::fromType<QDateTime>())), std::nullopt);
    EXPECT_FALSE(days.IsSteady(QDate(2026, 3, 29)));  // 23 hours
    EXPECT_FALSE(days.IsSteady(QDate(2026, 10, 25))); // 25 hours
    EXPECT_TRUE(days.IsSteady(QDate(2026, 3, 30)));
}

} // namespace
