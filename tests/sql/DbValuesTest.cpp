// How date-times are bound and read: the wall-clock time, whichever form the date arrives in, never
// moved by the local daylight-saving rules.
#include "sql/DbValues.h"

#include "util/OleDate.h"
#include "util/ScopedTimeZone.h"

#include <QDateTime>
#include <bit>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

OleDate at(const QString& sql) {
    return OleDate::parse(sql, OleDate::Format::Sql).value();
}

TEST(DbValues, DatesBindAsTheWallClockShowsThem) {
    const ScopedTimeZone berlin("Europe/Berlin"); // spring forward: 2026-03-29 02:00 -> 03:00
    const struct {
        OleDate date;
        const char* postgres;
        QString sqlite;
    } cases[] = {
        {at(u"2026-03-14 10:00:00"_s), "2026-03-14 10:00:00.000", u"2026-03-14 10:00:00"_s},
        {at(u"2026-03-14 10:00:00"_s).addSeconds(59).addDays(0.25 / 86400.0), "2026-03-14 10:00:59.250",
         u"2026-03-14 10:00:59"_s},
        {at(u"1899-12-30 00:00:00"_s), "1899-12-30 00:00:00.000", u"1899-12-30 00:00:00"_s},
        // Skipped by the local clock, yet a slot of Tidewell's day like any other.
        {at(u"2026-03-29 02:30:00"_s), "2026-03-29 02:30:00.000", u"2026-03-29 02:30:00"_s},
        // Shown twice in autumn: the wall time stays.
        {at(u"2026-10-25 02:30:00"_s), "2026-10-25 02:30:00.000", u"2026-10-25 02:30:00"_s},
    };
    QByteArray reused = "a longer text than any date, left in the buffer by an earlier call";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.postgres);
        const QVariant asOleDate = QVariant::fromValue(c.date);
        // As a driver builds it from the wall clock: Qt calls a skipped time invalid but keeps it.
        const QVariant asDateTime = QDateTime(c.date.date(), c.date.timeOfDay());
        for (const QVariant& value : {asOleDate, asDateTime}) {
            const QVariant typed = DbValues::AsType(value, DbParamType::DateTime, u"date"_s);
            EXPECT_EQ(typed.value<OleDate>().timeOfDay(), c.date.timeOfDay());
            EXPECT_EQ(DbValues::ToDate(value, u"date"_s)->timeOfDay(), c.date.timeOfDay());
            EXPECT_FALSE(DbValues::IsNull(value));
            EXPECT_EQ(DbValues::PostgresText(value), QByteArray(c.postgres));
            ASSERT_TRUE(DbValues::WritePostgresText(value, reused));
            EXPECT_EQ(reused, QByteArray(c.postgres));
            EXPECT_EQ(DbValues::ForBinding(value, DbBackend::Postgres).toString(),
                      QString::fromLatin1(c.postgres));
            EXPECT_EQ(DbValues::ForBinding(value, DbBackend::Sqlite).toString(), c.sqlite);
            const QDateTime odbc = DbValues::ForBinding(value, DbBackend::Odbc).toDateTime();
            EXPECT_TRUE(odbc.isValid());
            EXPECT_EQ(QDateTime(odbc.date(), odbc.time()), QDateTime(c.date.date(), c.date.timeOfDay()));
            const std::optional<QVariant> kept = DbValues::TryAsType(value, DbParamType::DateTime);
            ASSERT_TRUE(kept.has_value());
            EXPECT_EQ(DbValues::PostgresText(*kept), QByteArray(c.postgres));
            EXPECT_EQ(DbValues::ToDate(typed, u"date"_s), DbValues::ToDate(*kept, u"date"_s));
        }
    }
    EXPECT_EQ(DbValues::PostgresText(QVariant(QMetaType::fromType<QDateTime>())), std::nullopt);
    EXPECT_TRUE(DbValues::IsNull(QDateTime()));
    EXPECT_TRUE(DbValues::ForBinding(QDateTime(), DbBackend::Odbc).isNull());
    // A moment given in another zone is read on the local clock.
    EXPECT_EQ(DbValues::ToDate(QDateTime(QDate(2026, 3, 14), QTime(9, 0), Qt::UTC), u"date"_s),
              at(u"2026-03-14 10:00:00"_s));
}

// The server's texts are typed straight away only where that gives exactly what the general
// conversion of the text gives; every other text is left to it.
TEST(DbValues, ServerTextsReadAsTheGeneralConversionReadsThem) {
    const ScopedTimeZone berlin("Europe/Berlin");
    const struct {
        DbParamType type;
        const char* text;
        bool typedStraightAway;
    } cases[] = {
        {DbParamType::Int32, "42", true},
        {DbParamType::Int32, "-2147483648", true},
        {DbParamType::Int32, "2147483647", true},
        {DbParamType::Int32, "+7", false},
        {DbParamType::Double, "0.1", true},
        {DbParamType::Double, "-0", true},
        {DbParamType::Double, "1.7976931348623157e+308", true},
        {DbParamType::Double, "4.9e-324", true},
        {DbParamType::Double, "12.5000", true},
        {DbParamType::Double, "NaN", false},
        {DbParamType::Double, "Infinity", false},
        {DbParamType::Double, " 1", false},
        {DbParamType::DateTime, "2026-06-02 13:04:05", true},
        {DbParamType::DateTime, "2026-06-02 13:04:05.5", true},
        {DbParamType::DateTime, "2026-06-02 13:04:05.25", true},
        {DbParamType::DateTime, "2026-06-02 13:04:05.125", true},
        {DbParamType::DateTime, "1899-12-30 00:00:00", true},
        {DbParamType::DateTime, "2026-06-02 13:04:05.123456", false},
        {DbParamType::DateTime, "2026-06-02 13:04:05+02", false},
        {DbParamType::DateTime, "2026-02-30 13:04:05", false},
        {DbParamType::DateTime, "-202-06-02 13:04:05", false},
        {DbParamType::DateTime, "2026-06-02 24:00:00", false},
        {DbParamType::DateTime, "2026-03-29 02:30:00", true}, // skipped by daylight saving
        {DbParamType::DateTime, "2026-03-29 02:30:00.5", true},
        {DbParamType::DateTime, "2026-10-25 02:30:00", true}, // shown twice
        {DbParamType::WText, "2026-06-02 13:04:05", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QVariant read = DbValues::FromPostgresText(QByteArrayView(c.text), c.type);
        EXPECT_EQ(read.metaType() != QMetaType::fromType<QString>(), c.typedStraightAway);
        const std::optional<QVariant> typed = DbValues::TryAsType(read, c.type);
        const std::optional<QVariant> general = DbValues::TryAsType(QString::fromLatin1(c.text), c.type);
        ASSERT_EQ(typed.has_value(), general.has_value());
        if (!typed)
            continue;
        if (c.type == DbParamType::DateTime) {
            EXPECT_EQ(DbValues::ToDate(*typed, u"date"_s), DbValues::ToDate(*general, u"date"_s));
        } else if (c.type == DbParamType::Double) {
            // Bit for bit: -0 and NaN included.
            EXPECT_EQ(std::bit_cast<quint64>(typed->toDouble()), std::bit_cast<quint64>(general->toDouble()));
        } else {
            EXPECT_EQ(*typed, *general);
        }
    }
}

} // namespace
