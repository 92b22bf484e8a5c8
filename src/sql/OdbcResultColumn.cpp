/*
 * Holds the memory one result column is read into, either bound as an array of rows or filled by
 * SQLGetData. Values come back as Qt types: QDate, QTime, QDateTime, signed or unsigned integers,
 * double, QString or QByteArray, and nulls are typed by kind. KindOf maps the driver's SQL type
 * and signedness to a Kind, and that Kind fixes the element size and C type. Get reads texts and
 * binaries in pieces of the buffer's size, while Value and Overflow read rows a bound fetch has
 * filled.
 */
#include "sql/OdbcResultColumn.h"

#include <QDateTime>
#include <cstring>
#include <sql.h>
#include <sqlext.h>

namespace {

constexpr SQLUINTEGER NanosecondsPerMs = 1'000'000;

// The element is copied out rather than cast, so no alignment is assumed inside the char buffer.
template <typename T> T stored(const char* element) {
    T value;
    std::memcpy(&value, element, sizeof value);
    return value;
}

// A text takes room characters plus a NUL, so room 4 gives 10 bytes. A binary takes exactly room
// bytes, with no terminator.
std::size_t elementBytesOf(OdbcResultColumn::Kind kind, int room) {
    using Kind = OdbcResultColumn::Kind;
    switch (kind) {
    case Kind::Int32:
    case Kind::UInt32:
        return sizeof(SQLINTEGER);
    case Kind::Int64:
    case Kind::UInt64:
        return sizeof(SQLBIGINT);
    case Kind::Double:
        return sizeof(SQLDOUBLE);
    case Kind::Date:
        return sizeof(SQL_DATE_STRUCT);
    case Kind::Time:
        return sizeof(SQL_TIME_STRUCT);
    case Kind::Timestamp:
        return sizeof(SQL_TIMESTAMP_STRUCT);
    case Kind::Text:
        return (std::size_t(room) + 1) * sizeof(SQLWCHAR); // and the terminating NUL
    case Kind::Binary:
        break;
    }
    return std::size_t(room);
}

} // namespace

// A tinyint is read as UInt32 whether or not the driver reports it as unsigned. Smallint, integer
// and bit follow the signedness flag.
OdbcResultColumn::Kind OdbcResultColumn::KindOf(SQLSMALLINT sqlType, bool isUnsigned) {
    switch (sqlType) {
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIT:
        return isUnsigned ? Kind::UInt32 : Kind::Int32;
    case SQL_TINYINT:
        return Kind::UInt32;
    case SQL_BIGINT:
        return isUnsigned ? Kind::UInt64 : Kind::Int64;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return Kind::Double;
    case SQL_DATE:
    case SQL_TYPE_DATE:
        return Kind::Date;
    case SQL_TIME:
    case SQL_TYPE_TIME:
    case -154: // SQL Server's time(n)
        return Kind::Time;
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIMESTAMP:
        return Kind::Timestamp;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        return Kind::Binary;
    default: // texts, and what QtSql reads as text (real among them)
        return Kind::Text;
    }
}

// The column starts with one row, which is what Get reads through.
OdbcResultColumn::OdbcResultColumn(Kind kind, int room)
    : mKind(kind) {
    Resize(1, room);
}

// Every row is set to SQL_NULL_DATA, so a row the fetch never wrote reads as a null.
void OdbcResultColumn::Resize(int rows, int room) {
    mRoom = room;
    mElementBytes = elementBytesOf(mKind, room);
    mData.assign(mElementBytes * std::size_t(rows), 0);
    mIndicators.assign(std::size_t(rows), SQL_NULL_DATA);
}

SQLSMALLINT OdbcResultColumn::cType() const {
    switch (mKind) {
    case Kind::Int32:
        return SQL_C_SLONG;
    case Kind::UInt32:
        return SQL_C_ULONG;
    case Kind::Int64:
        return SQL_C_SBIGINT;
    case Kind::UInt64:
        return SQL_C_UBIGINT;
    case Kind::Double:
        return SQL_C_DOUBLE;
    case Kind::Date: // the ODBC 2 names, as QtSql's environment is ODBC 2
        return SQL_C_DATE;
    case Kind::Time:
        return SQL_C_TIME;
    case Kind::Timestamp:
        return SQL_C_TIMESTAMP;
    case Kind::Text:
        return SQL_C_WCHAR;
    case Kind::Binary:
        break;
    }
    return SQL_C_BINARY;
}

// Unsigned kinds give signed null types. A text gives an invalid QVariant rather than a null
// QString.
QVariant OdbcResultColumn::nullValue() const {
    switch (mKind) {
    case Kind::Int32:
    case Kind::UInt32:
        return QVariant(QMetaType::fromType<int>());
    case Kind::Int64:
    case Kind::UInt64:
        return QVariant(QMetaType::fromType<qlonglong>());
    case Kind::Double:
        return QVariant(QMetaType::fromType<double>());
    case Kind::Date:
        return QVariant(QMetaType::fromType<QDate>());
    case Kind::Time:
        return QVariant(QMetaType::fromType<QTime>());
    case Kind::Timestamp:
        return QVariant(QMetaType::fromType<QDateTime>());
    case Kind::Binary:
        return QVariant(QMetaType::fromType<QByteArray>());
    case Kind::Text:
        break;
    }
    return QVariant();
}

// A Date or Time is built from its parts only, so a time's fraction is not kept.
QVariant OdbcResultColumn::Value(int row) const {
    const SQLLEN indicator = mIndicators[std::size_t(row)];
    if (indicator == SQL_NULL_DATA)
        return nullValue();
    const char* element = mData.data() + std::size_t(row) * mElementBytes;
    switch (mKind) {
    case Kind::Int32:
        return int(stored<SQLINTEGER>(element));
    case Kind::UInt32:
        return uint(stored<SQLUINTEGER>(element));
    case Kind::Int64:
        return qlonglong(stored<SQLBIGINT>(element));
    case Kind::UInt64:
        return qulonglong(stored<SQLUBIGINT>(element));
    case Kind::Double:
        return double(stored<SQLDOUBLE>(element));
    case Kind::Date: {
        const auto date = stored<SQL_DATE_STRUCT>(element);
        return QDate(date.year, date.month, date.day);
    }
    case Kind::Time: {
        const auto time = stored<SQL_TIME_STRUCT>(element);
        return QTime(time.hour, time.minute, time.second);
    }
    case Kind::Timestamp: {
        const auto stamp = stored<SQL_TIMESTAMP_STRUCT>(element);
        // The timestamp's nanosecond fraction drops to milliseconds: 500,000,000 becomes 500.
        return QDateTime(
            QDate(stamp.year, stamp.month, stamp.day),
            QTime(stamp.hour, stamp.minute, stamp.second, int(stamp.fraction / NanosecondsPerMs)));
    }
    case Kind::Text:
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(element), textChars(row, indicator));
    case Kind::Binary:
        break;
    }
    // When the indicator exceeds the element, only the bytes held are returned.
    return QByteArray(element, qsizetype(std::min(indicator, SQLLEN(mElementBytes))));
}

// With room 10, held is 10. An indicator of 8 bytes gives 4 characters, and 3 if the fourth is a
// NUL the driver counted in.
qsizetype OdbcResultColumn::textChars(int row, SQLLEN bytes) const {
    const auto* text = reinterpret_cast<const char16_t*>(mData.data() + std::size_t(row) * mElementBytes);
    const qsizetype held = qsizetype(mElementBytes / sizeof(SQLWCHAR)) - 1;
    qsizetype chars =
        bytes == SQL_NO_TOTAL ? held : std::min(held, qsizetype(bytes / qsizetype(sizeof(SQLWCHAR))));
    if (chars > 0 && text[chars - 1] == 0)
        --chars;
    return chars;
}

// -1 stands for a length the driver could not tell. Otherwise the full character count is
// returned, but only when it exceeds the room.
std::optional<qsizetype> OdbcResultColumn::Overflow(int row) const {
    const SQLLEN indicator = mIndicators[std::size_t(row)];
    if (mKind != Kind::Text || indicator == SQL_NULL_DATA)
        return std::nullopt;
    if (indicator == SQL_NO_TOTAL)
        return -1;
    const qsizetype chars = indicator / qsizetype(sizeof(SQLWCHAR));
    return chars > mRoom ? std::optional(chars) : std::nullopt;
}

// Reads a column of the current row through the element of row 0. A first SQL_NO_DATA returns an
// empty QString or QByteArray rather than a null.
std::optional<QVariant> OdbcResultColumn::Get(SQLHSTMT statement, SQLUSMALLINT column) {
    const bool inPieces = mKind == Kind::Text || mKind == Kind::Binary;
    // A piece that filled the buffer (less a text's NUL) leaves more to read.
    const SQLLEN pieceBytes = SQLLEN(mElementBytes) - (mKind == Kind::Text ? SQLLEN(sizeof(SQLWCHAR)) : 0);
    QString text;
    QByteArray bytes;
    for (;;) {
        // Each call overwrites the same element, so each piece is appended before the next call.
        const SQLRETURN r = SQLGetData(statement, column, cType(), data(), elementBytes(), indicator());
        if (r == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(r))
            return std::nullopt;
        const SQLLEN got = *indicator();
        if (!inPieces || got == SQL_NULL_DATA)
            return Value(0);
        // Take room 4, so pieceBytes is 8, and a 10-character text. The first call reports 20
        // bytes and gives 4 characters, the second reports 12 and gives 4, and the third reports 4
        // and gives the last 2.
        const bool more = r == SQL_SUCCESS_WITH_INFO && (got == SQL_NO_TOTAL || got > pieceBytes);
        // A full piece has no trailing NUL to trim, so its count comes straight from pieceBytes.
        // The last piece goes through textChars.
        if (mKind == Kind::Text)
            text += QString::fromUtf16(static_cast<const char16_t*>(data()),
                                       more ? pieceBytes / 2 : textChars(0, got));
        else
            bytes += QByteArray(static_cast<const char*>(data()), more ? pieceBytes : got);
        if (!more)
            break;
    }
    return mKind == Kind::Text ? QVariant(text) : QVariant(bytes);
}
