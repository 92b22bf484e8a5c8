#pragma once

#include "sql/DbBackend.h"
#include "sql/DbParameter.h"
#include "util/OleDate.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>

// Conversions between the program's values and what each backend binds and returns.
class DbValues {
public:
    // The value as bound on the backend. Date-times (OleDate, QDateTime, QDate) go as the wall clock
    // reads them, never through the local daylight-saving rules (Tidewell has every slot of every
    // day): text "yyyy-MM-dd HH:mm:ss" on SQLite (to the second, as the stand-in stores them), text
    // with milliseconds on PostgreSQL (a QDateTime would go as UTC with time zone), on ODBC a
    // QDateTime in UTC whose date and time are the wall-clock ones.
    static QVariant ForBinding(const QVariant& value, DbBackend backend);

    // A date-time from a column or output: OleDate, QDateTime, QDate or text in the SQL form.
    // Null (or a date-time without a date) gives nullopt; anything else throws CodedError naming
    // `what`. A local QDateTime is read as its wall clock shows, even at a time daylight saving
    // skips (the drivers build those, Qt calls them invalid).
    static std::optional<OleDate> ToDate(const QVariant& value, const QString& what);

    // The value as the parameter type holds it (qint32, double, OleDate, QString); a null
    // stays null with that type. Throws CodedError naming `what` when it does not convert.
    static QVariant AsType(const QVariant& value, DbParamType type, const QString& what);
    // A null of the type, as AsType gives it for a null value.
    static QVariant NullOf(DbParamType type);
    // The same without the error: nullopt when the value does not convert. Date-times are held as
    // OleDate wall-clock times, converted only when bound.
    static std::optional<QVariant> TryAsType(const QVariant& value, DbParamType type);
    // "does not hold <kind>" for a value that does not convert to the type.
    [[noreturn]] static void NotConvertible(const QVariant& value, DbParamType type, const QString& what);

    // A value as PostgreSQL's text form for a statement parameter; nullopt is null.
    static std::optional<QByteArray> PostgresText(const QVariant& value);
    // The same into `text`, reusing its memory; false for null (and `text` is left as it was).
    static bool WritePostgresText(const QVariant& value, QByteArray& text);

    // A value from PostgreSQL's text form: qint32, double or OleDate straight from the common
    // forms ("42", "0.1", "2025-06-02 13:00:00.5"), otherwise the text itself, for TryAsType to
    // convert or refuse.
    static QVariant FromPostgresText(QByteArrayView text, DbParamType type);

    // Null, a null-typed value, or a date-time without a date.
    static bool IsNull(const QVariant& value);
};
