/*
 * Maps a PostgreSQL type OID to the QMetaType that QtSql's driver would give it, then turns each
 * text value into a QVariant of that type. The constructor fixes the type once through typeOf.
 * Value switches on that type for each cell and hands doubles to number, which also applies the
 * precision policy to numeric columns. Timestamps go through dateTimeOf, which pads a short zone
 * offset so that Qt's ISO parser accepts it.
 */
#include "sql/PgResultColumn.h"

#include <QByteArray>
#include <QDateTime>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <libpq-fe.h>

using namespace Qt::StringLiterals;

namespace {

// The type OIDs QtSql's driver reads as other than text. It takes 2278 (void) for oid, so a real
// oid column (26) reads as text there, and here.
enum TypeOid : unsigned int {
    Bool = 16,
    Bytea = 17,
    Int8 = 20,
    Int2 = 21,
    RegProc = 24,
    Int4 = 23,
    Xid = 28,
    Cid = 29,
    Float4 = 700,
    Float8 = 701,
    AbsTime = 702,
    RelTime = 703,
    Date = 1082,
    Time = 1083,
    Timestamp = 1114,
    TimestampTz = 1184,
    TimeTz = 1266,
    Numeric = 1700,
    QtSqlOid = 2278,
};

// Unlisted OIDs, oid (26) and the text types among them, fall to QString.
QMetaType typeOf(unsigned int oid) {
    switch (oid) {
    case Bool:
        return QMetaType::fromType<bool>();
    case Int8:
        return QMetaType::fromType<qlonglong>();
    case Int2:
    case Int4:
    case QtSqlOid:
    case RegProc:
    case Xid:
    case Cid:
        return QMetaType::fromType<int>();
    case Numeric:
    case Float4:
    case Float8:
        return QMetaType::fromType<double>();
    case AbsTime:
    case RelTime:
    case Date:
        return QMetaType::fromType<QDate>();
    case Time:
    case TimeTz:
        return QMetaType::fromType<QTime>();
    case Timestamp:
    case TimestampTz:
        return QMetaType::fromType<QDateTime>();
    case Bytea:
        return QMetaType::fromType<QByteArray>();
    default:
        return QMetaType::fromType<QString>();
    }
}

// The session's DateStyle is ISO: "2025-06-02 13:00:00.25" without a zone, "+02" or "+05:30"
// after it with one. A time with a zone comes out in local time.
QDateTime dateTimeOf(const char* text) {
    QString iso = QString::fromLatin1(text);
    // Anything shorter than a date such as 2025-06-02 (10 characters) reads as an invalid
    // QDateTime.
    if (iso.size() < 10)
        return {};
    // An hours-only zone puts its sign third from the end, so "2025-06-02 13:00:00+02" becomes
    // "...+02:00", which Qt::ISODate reads; with "+05:30" a ':' sits there, and a zoneless time
    // has ':' or a digit there.
    const QChar sign = iso[iso.size() - 3];
    if (sign == u'-' || sign == u'+')
        iso += u":00"_s;
    return QDateTime::fromString(iso, Qt::ISODate).toLocalTime();
}

} // namespace

PgResultColumn::PgResultColumn(unsigned int typeOid, QSql::NumericalPrecisionPolicy policy)
    : mOid(typeOid)
    , mType(typeOf(typeOid))
    , mPolicy(policy) {}

QVariant PgResultColumn::Value(const char* text) const {
    switch (mType.id()) {
    case QMetaType::Bool:
        return text[0] == 't';
    case QMetaType::QString:
        return QString::fromUtf8(text);
    case QMetaType::LongLong: { // QtSql gives what is not negative as unsigned
        const QByteArray digits = QByteArray::fromRawData(text, qsizetype(std::strlen(text)));
        // "-5" gives a qlonglong and "5" a qulonglong, both holding the parsed number.
        return text[0] == '-' ? QVariant(digits.toLongLong()) : QVariant(digits.toULongLong());
    }
    case QMetaType::Int:
        return std::atoi(text);
    case QMetaType::Double:
        return number(text);
    case QMetaType::QDate:
        return QDate::fromString(QString::fromLatin1(text), Qt::ISODate);
    case QMetaType::QTime:
        return QTime::fromString(QString::fromLatin1(text), Qt::ISODate);
    case QMetaType::QDateTime:
        return dateTimeOf(text);
    case QMetaType::QByteArray: {
        std::size_t size = 0;
        // PQunescapeBytea decodes the bytea text into a buffer that libpq allocates; it is copied
        // into the QByteArray before PQfreemem releases it.
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
        QByteArray value(reinterpret_cast<const char*>(bytes), qsizetype(size));
        PQfreemem(bytes);
        return value;
    }
    default:
        return {};
    }
}

QVariant PgResultColumn::number(const char* text) const {
    const bool numeric = mOid == Numeric;
    // High precision keeps a numeric exactly as the server wrote it, as a QString.
    if (numeric && mPolicy == QSql::HighPrecision)
        return QString::fromLatin1(text);
    // "NaN", "Infinity" and "-Infinity" included
    const char* const end = text + std::strlen(text);
    double value = 0;
    // Text that does not parse in full, trailing characters included, gives an invalid QVariant.
    if (const auto [last, error] = std::from_chars(text, end, value); error != std::errc() || last != end)
        return {};
    if (numeric && mPolicy == QSql::LowPrecisionInt64)
        return qlonglong(value);
    if (numeric && mPolicy == QSql::LowPrecisionInt32)
        return int(value);
    return value;
}
