/*
 * Converts values between the program's variants and what each backend binds or returns, treating
 * OleDate, QDateTime and QDate as one date-time kind read on the wall clock. IsNull and the
 * wallClock helpers decide what counts as a null date. ForBinding turns a date into the text or
 * UTC QDateTime its backend binds, while ToDate, AsType and TryAsType coerce a value to a
 * parameter type, reporting failures as CodedError. FromPostgresText and WritePostgresText read
 * and write PostgreSQL's text format, with hand-written paths for integers, doubles and plain
 * timestamps.
 */
#include "sql/DbValues.h"

#include "sql/DbError.h"
#include "util/CodedError.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// The wall-clock reading of a date-time value, as the system counts dates. A local QDateTime keeps
// its date and time even where daylight saving skips them (Qt then calls it invalid), so those
// are taken as they are; a QDateTime of another zone is read on the local clock.
std::optional<OleDate> wallClock(const QDateTime& dateTime) {
    if (dateTime.timeSpec() == Qt::LocalTime) {
        if (!dateTime.date().isValid() || !dateTime.time().isValid())
            return std::nullopt;
        return OleDate::fromWallClock(dateTime.date(), dateTime.time().msecsSinceStartOfDay());
    }
    if (!dateTime.isValid())
        return std::nullopt;
    return OleDate::fromDateTime(dateTime);
}

// Whether the value is a date-time type at all (OleDate, QDateTime, QDate).
bool isDateType(const QVariant& value) {
    return value.metaType() == QMetaType::fromType<OleDate>() ||
           value.metaType() == QMetaType::fromType<QDateTime>() ||
           value.metaType() == QMetaType::fromType<QDate>();
}

// The wall-clock reading of a date-time type; nullopt for other types and for null dates.
std::optional<OleDate> wallClock(const QVariant& value) {
    // An OleDate passes as it is; a null QDateTime, an invalid QDate and every other type give
    // nullopt.
    if (value.metaType() == QMetaType::fromType<OleDate>())
        return value.value<OleDate>();
    if (value.metaType() == QMetaType::fromType<QDateTime>())
        return wallClock(value.toDateTime());
    if (value.metaType() == QMetaType::fromType<QDate>() && value.toDate().isValid())
        return OleDate::fromDate(value.toDate());
    return std::nullopt;
}

[[noreturn]] void notConvertible(const QVariant& value, const QString& what, const QString& kind) {
    throw CodedError(DbError::GenericNumber,
                     what % u" does not hold "_s % kind % u": '"_s % value.toString() % u"'"_s);
}

// The SQL format is tried first. Then a space in place of ISO's T is swapped so Qt's ISO parser
// accepts "yyyy-MM-dd HH:mm:ss", and text with an offset is moved onto the local clock by
// wallClock. A bare ISO date comes last.
std::optional<OleDate> parseDateText(const QString& text) {
    if (auto date = OleDate::parse(text, OleDate::Format::Sql))
        return date;
    QString iso = text;
    if (iso.size() > 10 && iso[10] == u' ')
        iso[10] = u'T';
    if (auto date = wallClock(QDateTime::fromString(iso, Qt::ISODateWithMs)))
        return date;
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (date.isValid())
        return OleDate::fromDate(date);
    return std::nullopt;
}

QString kindOf(DbParamType type) {
    switch (type) {
    case DbParamType::Int32:
        return u"a 32-bit integer"_s;
    case DbParamType::Double:
        return u"a number"_s;
    case DbParamType::DateTime:
        return u"a date-time"_s;
    case DbParamType::WText:
    case DbParamType::Text:
        break;
    }
    return u"text"_s;
}

// Replaces the buffer's bytes, reusing its memory: a procedure's buffers carry every call's
// parameters.
void setBytes(QByteArray& buffer, const char* bytes, qsizetype size) {
    buffer.resize(size);
    std::memcpy(buffer.data(), bytes, std::size_t(size));
}

// "yyyy-MM-dd HH:mm:ss.zzz" by hand: QDateTime::toString parses its pattern and snprintf its
// format on every call, and a written value binds up to six dates.
void writePostgresDate(const QDate& date, const QTime& time, QByteArray& out) {
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    // Years from 0 to 9999 take the fast path below.
    if (year < 0 || year > 9999) { // outside what four digits hold: let Qt spell it
        out = (date.toString(u"yyyy-MM-dd "_s) + time.toString(u"HH:mm:ss.zzz"_s)).toLatin1();
        return;
    }
    // Exactly 23 bytes for "yyyy-MM-dd HH:mm:ss.zzz" with no terminator, since setBytes copies
    // only the size given.
    char text[23];
    // Digits are written from the right and zero-padded: put(20, 7, 3) writes "007".
    const auto put = [&text](int at, int value, int digits) {
        for (int i = at + digits - 1; i >= at; --i, value /= 10)
            text[i] = char('0' + value % 10);
    };
    put(0, year, 4);
    text[4] = '-';
    put(5, month, 2);
    text[7] = '-';
    put(8, day, 2);
    text[10] = ' ';
    put(11, time.hour(), 2);
    text[13] = ':';
    put(14, time.minute(), 2);
    text[16] = ':';
    put(17, time.second(), 2);
    text[19] = '.';
    put(20, time.msec(), 3);
    setBytes(out, text, sizeof text);
}

QByteArray postgresDateText(const QDate& date, const QTime& time) {
    QByteArray text;
    writePostgresDate(date, time, text);
    return text;
}

// "yyyy-MM-dd HH:mm:ss" with up to three digits of a second's fraction, as the wall clock reads it;
// anything else (a wider fraction, an offset, BC) is left to the general conversion.
std::optional<OleDate> plainPostgresDate(QByteArrayView text) {
    // Size 19 has no fraction, and 21 to 23 have a dot and one to three digits. Size 20 would be a
    // bare dot, and longer text, offsets or "BC" fail here and fall to the caller's general
    // conversion.
    const qsizetype size = text.size();
    if (size < 19 || size == 20 || size > 23 || text[4] != '-' || text[7] != '-' || text[10] != ' ' ||
        text[13] != ':' || text[16] != ':' || (size > 19 && text[19] != '.'))
        return std::nullopt;
    const auto number = [&text](qsizetype at, qsizetype count) {
        int value = 0;
        for (qsizetype i = at; i < at + count; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const int hour = number(11, 2);
    const int minute = number(14, 2);
    const int second = number(17, 2);
    int ms = size > 19 ? number(20, size - 20) : 0;
    // The fraction is scaled to milliseconds: ".5" gives 5, then 50, then 500, and ".05" gives 50.
    // With no fraction the loop starts at 3 and does nothing.
    for (qsizetype digits = size > 19 ? size - 20 : 3; digits < 3; ++digits)
        ms *= 10;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || ms < 0)
        return std::nullopt;
    // A non-digit makes number return -1, so year < 1 rejects both year 0000 and bad digits, and a
    // -1 month or day makes the QDate invalid.
    const int year = number(0, 4);
    const QDate date(year, number(5, 2), number(8, 2));
    if (year < 1 || !date.isValid())
        return std::nullopt;
    return OleDate::fromWallClock(date, ((hour * 60 + minute) * 60 + second) * 1000 + ms);
}

} // namespace

// A date type whose wall clock cannot be read, such as a null QDateTime or an invalid QDate,
// counts as null like any other null value.
bool DbValues::IsNull(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return true;
    return isDateType(value) && !wallClock(value);
}

// Non-dates pass unchanged. A null date becomes a typed null QDateTime for ODBC and an invalid
// QVariant elsewhere. A readable date becomes SQL-format text for SQLite, "yyyy-MM-dd
// HH:mm:ss.zzz" text for PostgreSQL, and a UTC QDateTime of the same wall-clock date and time for
// ODBC and Unknown.
QVariant DbValues::ForBinding(const QVariant& value, DbBackend backend) {
    if (!isDateType(value))
        return value;
    const std::optional<OleDate> date = wallClock(value);
    if (!date)
        return backend == DbBackend::Odbc ? QVariant(QMetaType::fromType<QDateTime>()) : QVariant();
    switch (backend) {
    case DbBackend::Sqlite:
        return date->format(OleDate::Format::Sql);
    case DbBackend::Postgres:
        return QString::fromLatin1(postgresDateText(date->date(), date->timeOfDay()));
    case DbBackend::Odbc:
    case DbBackend::Unknown:
        break;
    }
    // The driver binds a QDateTime's own date and time; in UTC they are never moved by daylight saving.
    return QDateTime(date->date(), date->timeOfDay(), Qt::UTC);
}

// Blank text means null rather than an error, while a number, any other type or unparsable text
// throws with what in the message.
std::optional<OleDate> DbValues::ToDate(const QVariant& value, const QString& what) {
    if (IsNull(value))
        return std::nullopt;
    if (const std::optional<OleDate> date = wallClock(value))
        return date;
    if (value.metaType() == QMetaType::fromType<QString>() ||
        value.metaType() == QMetaType::fromType<QByteArray>()) {
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return std::nullopt;
        if (auto date = parseDateText(text))
            return date;
    }
    notConvertible(value, what, u"a date-time"_s);
}

// A null date comes back as a typed null QDateTime; when TryAsType finds no conversion,
// NotConvertible throws.
QVariant DbValues::AsType(const QVariant& value, DbParamType type, const QString& what) {
    if (type == DbParamType::DateTime) { // a date's own error names what the text was
        const std::optional<OleDate> date = ToDate(value, what);
        return date ? QVariant::fromValue(*date) : QVariant(QMetaType::fromType<QDateTime>());
    }
    if (std::optional<QVariant> typed = TryAsType(value, type))
        return *std::move(typed);
    NotConvertible(value, type, what);
}

QVariant DbValues::NullOf(DbParamType type) {
    switch (type) {
    case DbParamType::Int32:
        return QVariant(QMetaType::fromType<qint32>());
    case DbParamType::Double:
        return QVariant(QMetaType::fromType<double>());
    case DbParamType::DateTime:
        return QVariant(QMetaType::fromType<QDateTime>());
    case DbParamType::WText:
    case DbParamType::Text:
        break;
    }
    return QVariant(QMetaType::fromType<QString>());
}

void DbValues::NotConvertible(const QVariant& value, DbParamType type, const QString& what) {
    notConvertible(value, what, kindOf(type));
}

std::optional<QVariant> DbValues::TryAsType(const QVariant& value, DbParamType type) {
    switch (type) {
    case DbParamType::Int32: {
        if (value.metaType() == QMetaType::fromType<qint32>())
            return value; // the common case, without the conversion machinery
        if (IsNull(value))
            return NullOf(type);
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok || !std::isfinite(number) || number < std::numeric_limits<qint32>::min() - 0.5 ||
            number >= std::numeric_limits<qint32>::max() + 0.5)
            return std::nullopt;
        return QVariant::fromValue(qint32(qRound64(number)));
    }
    case DbParamType::Double: {
        if (value.metaType() == QMetaType::fromType<double>())
            return value;
        if (IsNull(value))
            return NullOf(type);
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok)
            return std::nullopt;
        return number;
    }
    case DbParamType::DateTime: {
        if (IsNull(value))
            return NullOf(type);
        // Held as a OleDate, converted only when bound, the cheapest way the backend allows.
        if (value.metaType() == QMetaType::fromType<OleDate>())
            return value;
        if (const std::optional<OleDate> date = wallClock(value))
            return QVariant::fromValue(*date);
        if (value.metaType() != QMetaType::fromType<QString>() &&
            value.metaType() != QMetaType::fromType<QByteArray>())
            return std::nullopt;
        // Blank text is a null date, as in ToDate; text that no date format reads gives nullopt.
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return NullOf(type);
        const std::optional<OleDate> date = parseDateText(text);
        return date ? std::optional<QVariant>(QVariant::fromValue(*date)) : std::nullopt;
    }
    case DbParamType::WText:
    case DbParamType::Text:
        if (IsNull(value))
            return NullOf(type);
        if (!value.canConvert<QString>())
            return std::nullopt;
        return value.toString();
    }
    return value;
}

// from_chars must consume the whole text, so "12 " as an Int32 does not parse, and a double must
// be finite, so NaN or Infinity does not either. Any text its type cannot read comes back as a
// QString of the UTF-8 text, so the caller still gets a value.
QVariant DbValues::FromPostgresText(QByteArrayView text, DbParamType type) {
    const char* const first = text.data();
    const char* const last = first + text.size();
    switch (type) {
    case DbParamType::Int32: {
        qint32 number = 0;
        const auto [end, error] = std::from_chars(first, last, number);
        if (error == std::errc() && end == last)
            return QVariant::fromValue(number);
        break;
    }
    case DbParamType::Double: {
        double number = 0;
        const auto [end, error] = std::from_chars(first, last, number);
        if (error == std::errc() && end == last && std::isfinite(number))
            return number;
        break;
    }
    case DbParamType::DateTime:
        if (const std::optional<OleDate> date = plainPostgresDate(text))
            return QVariant::fromValue(*date);
        break;
    case DbParamType::WText:
    case DbParamType::Text:
        break;
    }
    return QString::fromUtf8(text);
}

std::optional<QByteArray> DbValues::PostgresText(const QVariant& value) {
    QByteArray text;
    if (!WritePostgresText(value, text))
        return std::nullopt;
    return text;
}

// False means SQL NULL and leaves text untouched. An int's sign and ten digits fit the 12-byte
// buffer, NaN and infinities take PostgreSQL's spellings, dates take the timestamp text, and
// everything else is its toString in UTF-8.
bool DbValues::WritePostgresText(const QVariant& value, QByteArray& text) {
    if (IsNull(value))
        return false;
    switch (value.typeId()) {
    case QMetaType::Int: {
        char digits[12];
        setBytes(text, digits, std::to_chars(digits, digits + sizeof digits, value.toInt()).ptr - digits);
        return true;
    }
    case QMetaType::Double: {
        const double number = value.toDouble();
        if (std::isnan(number))
            setBytes(text, "NaN", 3);
        else if (std::isinf(number))
            text = number > 0 ? QByteArray("Infinity") : QByteArray("-Infinity");
        else {
            char digits[32]; // the shortest text that reads back as the same number
            setBytes(text, digits, std::to_chars(digits, digits + sizeof digits, number).ptr - digits);
        }
        return true;
    }
    default:
        break;
    }
    if (const std::optional<OleDate> date = wallClock(value))
        writePostgresDate(date->date(), date->timeOfDay(), text);
    else
        text = value.toString().toUtf8();
    return true;
}
