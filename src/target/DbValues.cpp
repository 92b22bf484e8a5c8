/*
 * Converts values between the program's types and each backend. localDateTime recognises the three
 * date types; ForBinding turns date-times into the backend's binding form and passes everything
 * else unchanged; ToDate and AsType turn column or output values into parameter types, throwing
 * ZumError through notConvertible.
 */
#include "target/DbValues.h"

#include "target/DbError.h"
#include "util/ZumError.h"

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Each date type comes back as a local QDateTime, a QDate as its local midnight; nullopt means the
// value is no date type.
std::optional<QDateTime> localDateTime(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<ZumDate>())
        return value.value<ZumDate>().toDateTime();
    if (value.metaType() == QMetaType::fromType<QDateTime>())
        return value.toDateTime().toLocalTime();
    if (value.metaType() == QMetaType::fromType<QDate>())
        return value.toDate().startOfDay();
    return std::nullopt;
}

[[noreturn]] void notConvertible(const QVariant& value, const QString& what, const QString& kind) {
    throw ZumError(DbError::GenericNumber,
                   what % u" does not hold "_s % kind % u": '"_s % value.toString() % u"'"_s);
}

// Tries ZumDate's SQL form, then ISO with a space after the ten-character date read as the T
// separator, then an ISO date alone.
std::optional<ZumDate> parseDateText(const QString& text) {
    if (auto date = ZumDate::parse(text, ZumDate::Format::Sql))
        return date;
    QString iso = text;
    if (iso.size() > 10 && iso[10] == u' ')
        iso[10] = u'T';
    const QDateTime dateTime = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (dateTime.isValid())
        return ZumDate::fromDateTime(dateTime);
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (date.isValid())
        return ZumDate::fromDate(date);
    return std::nullopt;
}

} // namespace

bool DbValues::IsNull(const QVariant& value) {
    // Invalid date types count as null, though the QVariant itself is not null.
    if (!value.isValid() || value.isNull())
        return true;
    if (value.metaType() == QMetaType::fromType<QDateTime>())
        return !value.toDateTime().isValid();
    if (value.metaType() == QMetaType::fromType<QDate>())
        return !value.toDate().isValid();
    return false;
}

QVariant DbValues::ForBinding(const QVariant& value, DbBackend backend) {
    const std::optional<QDateTime> dateTime = localDateTime(value);
    if (!dateTime)
        return value;
    if (IsNull(value))
        return backend == DbBackend::Odbc ? QVariant(QMetaType::fromType<QDateTime>()) : QVariant();
    switch (backend) {
    case DbBackend::Sqlite:
        return ZumDate::fromDateTime(*dateTime).format(ZumDate::Format::Sql);
    case DbBackend::Postgres:
        return dateTime->toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s);
    case DbBackend::Odbc:
    case DbBackend::Unknown:
        break;
    }
    // ODBC and Unknown bind the local QDateTime itself.
    return *dateTime;
}

std::optional<ZumDate> DbValues::ToDate(const QVariant& value, const QString& what) {
    if (IsNull(value))
        return std::nullopt;
    if (const std::optional<QDateTime> dateTime = localDateTime(value))
        return ZumDate::fromDateTime(*dateTime);
    // Only strings and byte arrays are parsed, and blank text is null; a number or any other type
    // throws.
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

QVariant DbValues::AsType(const QVariant& value, DbParamType type, const QString& what) {
    switch (type) {
    case DbParamType::Int32: {
        if (IsNull(value))
            return QVariant(QMetaType::fromType<qint32>());
        bool ok = false;
        const double number = value.toDouble(&ok);
        // Half a unit of margin keeps the rounded value in range: 2147483647.4 rounds to the
        // maximum and passes, 2147483647.5 throws, as do NaN and infinity.
        if (!ok || !std::isfinite(number) || number < std::numeric_limits<qint32>::min() - 0.5 ||
            number >= std::numeric_limits<qint32>::max() + 0.5)
            notConvertible(value, what, u"a 32-bit integer"_s);
        return QVariant::fromValue(qint32(qRound64(number)));
    }
    case DbParamType::Double: {
        if (IsNull(value))
            return QVariant(QMetaType::fromType<double>());
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok)
            notConvertible(value, what, u"a number"_s);
        return number;
    }
    case DbParamType::DateTime: {
        const std::optional<ZumDate> date = ToDate(value, what);
        // A null or blank date gives a null typed as QDateTime.
        return date ? QVariant(date->toDateTime()) : QVariant(QMetaType::fromType<QDateTime>());
    }
    case DbParamType::WText:
    case DbParamType::Text:
        if (IsNull(value))
            return QVariant(QMetaType::fromType<QString>());
        // Any type QVariant can turn into a QString is accepted as text.
        if (!value.canConvert<QString>())
            notConvertible(value, what, u"text"_s);
        return value.toString();
    }
    // Types the switch does not handle come back unchanged.
    return value;
}
