/*
 * Holds the fixed-layout memory that ODBC reads parameter values from and writes results into, one
 * element per row plus one length indicator per row. KindOf and KindOfColumn choose a Kind, and
 * that Kind decides the element size, the C and SQL types and the size and digits handed to
 * SQLBindParameter. Set splits a value into the parts ODBC expects, and Value puts those parts
 * back together. Resize and Widen replace the memory, so data(row) and indicator(row) pointers
 * obtained earlier are stale afterwards and must be bound again.
 */
#include "sql/OdbcBuffer.h"

#include "sql/DbValues.h"
#include "util/OleDate.h"

#include <QDate>
#include <cstring>
#include <sqlext.h>

namespace {

// A timestamp's fraction field counts nanoseconds, so milliseconds are multiplied by this on the
// way in and divided by it on the way out.
constexpr qint64 NanosecondsPerMs = 1'000'000;

// Fixed kinds take their C type's size. A text takes one SQLWCHAR per character plus a NUL, so
// textChars 10 gives 11 × 2 = 22 bytes.
std::size_t elementBytesOf(OdbcBuffer::Kind kind, int textChars) {
    switch (kind) {
    case OdbcBuffer::Kind::Int32:
        return sizeof(SQLINTEGER);
    case OdbcBuffer::Kind::Int64:
        return sizeof(SQLBIGINT);
    case OdbcBuffer::Kind::Double:
        return sizeof(SQLDOUBLE);
    case OdbcBuffer::Kind::Timestamp:
        return sizeof(SQL_TIMESTAMP_STRUCT);
    case OdbcBuffer::Kind::Text:
        break;
    }
    return (std::size_t(textChars) + 1) * sizeof(SQLWCHAR); // room for the terminating NUL
}

} // namespace

// WText and Text both end up as UTF-16 text, so the two parameter types bind the same way.
OdbcBuffer::Kind OdbcBuffer::KindOf(DbParamType type) {
    switch (type) {
    case DbParamType::Int32:
        return Kind::Int32;
    case DbParamType::Double:
        return Kind::Double;
    case DbParamType::DateTime:
        return Kind::Timestamp;
    case DbParamType::WText:
    case DbParamType::Text:
        break;
    }
    return Kind::Text;
}

// Small integers and bit columns widen to Int32, and all exact and approximate numerics become
// Double. Any type not listed, including binary, is read as text.
OdbcBuffer::Kind OdbcBuffer::KindOfColumn(SQLSMALLINT sqlType) {
    switch (sqlType) {
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIT:
        return Kind::Int32;
    case SQL_BIGINT:
        return Kind::Int64;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        return Kind::Double;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_DATE:
        return Kind::Timestamp;
    default:
        return Kind::Text;
    }
}

OdbcBuffer::OdbcBuffer(Kind kind, int textChars, int rows)
    : mKind(kind)
    , mTextChars(textChars) {
    Resize(rows, textChars);
}

// Both vectors are reassigned, so the memory may move. Every row becomes SQL_NULL_DATA until Set
// or a fetch fills it.
void OdbcBuffer::Resize(int rows, int textChars) {
    mTextChars = textChars;
    mElementBytes = elementBytesOf(mKind, textChars);
    mData.assign(mElementBytes * std::size_t(rows), 0);
    mIndicators.assign(std::size_t(rows), SQL_NULL_DATA);
}

// The old bytes and indicators are taken out before Resize, because Resize clears both. Growing
// from 10 to 20 characters copies each row's first 22 bytes into its new 42-byte slot. The old
// terminating NUL is among them and the rest is zero, so each text still reads the same.
void OdbcBuffer::Widen(int textChars) {
    const std::vector<char> old = std::move(mData);
    const std::size_t oldBytes = mElementBytes;
    const std::vector<SQLLEN> indicators = mIndicators;
    Resize(rows(), textChars);
    for (std::size_t row = 0; row < indicators.size(); ++row)
        std::memcpy(mData.data() + row * mElementBytes, old.data() + row * oldBytes,
                    std::min(oldBytes, mElementBytes));
    mIndicators = indicators;
}

SQLSMALLINT OdbcBuffer::cType() const {
    switch (mKind) {
    case Kind::Int32:
        return SQL_C_SLONG;
    case Kind::Int64:
        return SQL_C_SBIGINT;
    case Kind::Double:
        return SQL_C_DOUBLE;
    case Kind::Timestamp:
        return SQL_C_TYPE_TIMESTAMP;
    case Kind::Text:
        break;
    }
    return SQL_C_WCHAR;
}

SQLSMALLINT OdbcBuffer::sqlType() const {
    switch (mKind) {
    case Kind::Int32:
        return SQL_INTEGER;
    case Kind::Int64:
        return SQL_BIGINT;
    case Kind::Double:
        return SQL_DOUBLE;
    case Kind::Timestamp:
        return SQL_TYPE_TIMESTAMP;
    case Kind::Text:
        break;
    }
    return SQL_WVARCHAR;
}

// Only timestamps and texts report a size; fixed numeric kinds send 0. The max with 1 keeps a
// zero-character text buffer from declaring a column size of 0.
SQLULEN OdbcBuffer::columnSize() const {
    switch (mKind) {
    case Kind::Timestamp:
        return 23; // yyyy-mm-dd hh:mm:ss.fff
    case Kind::Text:
        return SQLULEN(std::max(mTextChars, 1));
    default:
        return 0;
    }
}

SQLSMALLINT OdbcBuffer::decimalDigits() const {
    return mKind == Kind::Timestamp ? 3 : 0; // milliseconds
}

// The parameter is bound to this row's element and indicator. Those addresses must stay put until
// the statement runs, so a Resize or Widen after binding calls for a new bind.
SQLRETURN OdbcBuffer::BindParameter(SQLHSTMT statement, SQLUSMALLINT number, SQLSMALLINT direction, int row) {
    return SQLBindParameter(statement, number, direction, cType(), sqlType(), columnSize(), decimalDigits(),
                            data(row), elementBytes(), indicator(row));
}

// A null only sets the indicator and leaves the element's old bytes where they are. Numbers are
// written with memcpy, so no alignment of the char buffer is assumed.
bool OdbcBuffer::Set(int row, const QVariant& value) {
    SQLLEN& indicator = mIndicators[std::size_t(row)];
    if (DbValues::IsNull(value)) {
        indicator = SQL_NULL_DATA;
        return true;
    }
    char* element = static_cast<char*>(data(row));
    switch (mKind) {
    case Kind::Int32: {
        const SQLINTEGER number = value.toInt();
        std::memcpy(element, &number, sizeof number);
        break;
    }
    case Kind::Int64: {
        const SQLBIGINT number = value.toLongLong();
        std::memcpy(element, &number, sizeof number);
        break;
    }
    case Kind::Double: {
        const SQLDOUBLE number = value.toDouble();
        std::memcpy(element, &number, sizeof number);
        break;
    }
    // The value must hold an OleDate. 13:00:00.5 is 46,800,500 ms, giving hour 13, minute 780 % 60
    // = 0, second 46,800 % 60 = 0 and fraction 500 × 1,000,000 = 500,000,000 ns.
    case Kind::Timestamp: {
        const OleDate date = value.value<OleDate>();
        const QDate day = date.date();
        const qint64 ms = date.timeOfDay().msecsSinceStartOfDay();
        SQL_TIMESTAMP_STRUCT stamp{};
        stamp.year = SQLSMALLINT(day.year());
        stamp.month = SQLUSMALLINT(day.month());
        stamp.day = SQLUSMALLINT(day.day());
        stamp.hour = SQLUSMALLINT(ms / 3'600'000);
        stamp.minute = SQLUSMALLINT(ms / 60'000 % 60);
        stamp.second = SQLUSMALLINT(ms / 1000 % 60);
        stamp.fraction = SQLUINTEGER(ms % 1000 * NanosecondsPerMs);
        std::memcpy(element, &stamp, sizeof stamp);
        break;
    }
    // The length is set in bytes without the NUL, so "abc" gives indicator 6 with the NUL at bytes
    // 6–7. A text longer than the room is refused before anything is written.
    case Kind::Text: {
        const QString text = value.toString();
        if (text.size() > mTextChars)
            return false;
        static_assert(sizeof(SQLWCHAR) == sizeof(char16_t));
        const std::size_t bytes = std::size_t(text.size()) * sizeof(SQLWCHAR);
        std::memcpy(element, text.utf16(), bytes);
        std::memset(element + bytes, 0, sizeof(SQLWCHAR));
        indicator = SQLLEN(bytes);
        return true;
    }
    }
    // Any non-null length will do here, because the driver reads fixed-size C types whole.
    indicator = 0;
    return true;
}

// Each kind returns its own Qt type, and a timestamp whose parts make no valid date comes back
// null.
QVariant OdbcBuffer::Value(int row) const {
    const SQLLEN indicator = mIndicators[std::size_t(row)];
    if (indicator == SQL_NULL_DATA)
        return QVariant();
    const char* element = mData.data() + std::size_t(row) * mElementBytes;
    switch (mKind) {
    case Kind::Int32: {
        SQLINTEGER number;
        std::memcpy(&number, element, sizeof number);
        return QVariant::fromValue(qint32(number));
    }
    case Kind::Int64: {
        SQLBIGINT number;
        std::memcpy(&number, element, sizeof number);
        return QVariant::fromValue(qint64(number));
    }
    case Kind::Double: {
        SQLDOUBLE number;
        std::memcpy(&number, element, sizeof number);
        return number;
    }
    case Kind::Timestamp: {
        SQL_TIMESTAMP_STRUCT stamp;
        std::memcpy(&stamp, element, sizeof stamp);
        // This turns the parts back into milliseconds, the reverse of Set: 13:00:00 with a
        // fraction of 500,000,000 ns gives 46,800,500.
        const int ms = ((stamp.hour * 60 + stamp.minute) * 60 + stamp.second) * 1000 +
                       int(stamp.fraction / NanosecondsPerMs);
        const QDate day(stamp.year, stamp.month, stamp.day);
        return day.isValid() ? QVariant::fromValue(OleDate::fromWallClock(day, ms)) : QVariant();
    }
    case Kind::Text:
        break;
    }
    // held is the room minus the NUL, so a 22-byte element holds 10 characters. An indicator of 30
    // bytes still yields 10 characters, the part that fitted.
    const qsizetype held =
        (qsizetype(mElementBytes) - qsizetype(sizeof(SQLWCHAR))) / qsizetype(sizeof(SQLWCHAR));
    const qsizetype chars =
        indicator == SQL_NO_TOTAL ? held : std::min(held, qsizetype(indicator / qsizetype(sizeof(SQLWCHAR))));
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(element), chars);
}

// The full length is reported only for text rows whose indicator is over the room. With room 10
// and an indicator of 30 bytes, the result is 15.
std::optional<qsizetype> OdbcBuffer::TruncatedLength(int row) const {
    const SQLLEN indicator = mIndicators[std::size_t(row)];
    if (mKind != Kind::Text || indicator == SQL_NULL_DATA)
        return std::nullopt;
    if (indicator == SQL_NO_TOTAL)
        return qsizetype(mTextChars) * 2 + 1; // unknown: at least twice the room
    const qsizetype chars = indicator / qsizetype(sizeof(SQLWCHAR));
    return chars > mTextChars ? std::optional(chars) : std::nullopt;
}
