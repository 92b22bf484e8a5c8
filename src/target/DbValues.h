#pragma once

#include "target/DbBackend.h"
#include "target/DbParameter.h"
#include "util/ZumDate.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>

class LocalClockDays;

// Conversions between the program's values and what each backend binds and returns.
class DbValues {
public:
    // The value as bound on the backend. Date-times (ZumDate, QDateTime, QDate) are local times:
    // text "yyyy-MM-dd HH:mm:ss" on SQLite (to the second, as the stand-in stores them), text with
    // milliseconds on PostgreSQL (a QDateTime would go as UTC with time zone), QDateTime on ODBC.
    static QVariant ForBinding(const QVariant& value, DbBackend backend);

    // A date-time from a column or output: ZumDate, QDateTime, QDate or text in the SQL form.
    // Null (or an invalid date-time) gives nullopt; anything else throws ZumError naming `what`.
    // A ZumDate on a day in `days` whose clock runs steadily comes back as it is; on other days
    // (or without `days`) it goes through the local clock, which moves a skipped time past the gap.
    static std::optional<ZumDate> ToDate(const QVariant& value, const QString& what,
                                         LocalClockDays* days = nullptr);

    // The value as the parameter type holds it (qint32, double, ZumDate, QString); a null
    // stays null with that type. Throws ZumError naming `what` when it does not convert.
    static QVariant AsType(const QVariant& value, DbParamType type, const QString& what);
    // A null of the type, as AsType gives it for a null value.
    static QVariant NullOf(DbParamType type);
    // The same without the error: nullopt when the value does not convert. Date-times are held as
    // ZumDate wall-clock times, converted only when bound.
    static std::optional<QVariant> TryAsType(const QVariant& value, DbParamType type);
    // "does not hold <kind>" for a value that does not convert to the type.
    [[noreturn]] static void NotConvertible(const QVariant& value, DbParamType type, const QString& what);

    // A value as PostgreSQL's text form for a statement parameter; nullopt is null. `days`, when
    // given, remembers which days need no daylight-saving check.
    static std::optional<QByteArray> PostgresText(const QVariant& value, LocalClockDays* days = nullptr);
    // The same into `text`, reusing its memory; false for null (and `text` is left as it was).
    static bool WritePostgresText(const QVariant& value, QByteArray& text, LocalClockDays* days);

    // A value from PostgreSQL's text form: qint32, double or ZumDate straight from the common
    // forms ("42", "0.1", "2025-06-02 13:00:00.5" on a day in `days` whose clock runs steadily),
    // otherwise the text itself, for TryAsType to convert or refuse.
    static QVariant FromPostgresText(QByteArrayView text, DbParamType type, LocalClockDays& days);

    // Null, a null-typed value, or an invalid date-time.
    static bool IsNull(const QVariant& value);
};
