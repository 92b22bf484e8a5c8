#pragma once

#include <QString>
#include <QVariant>
#include <optional>
#include <sqltypes.h>
#include <vector>

// One result column's kept memory for a block of rows, its values as QtSql's ODBC driver gives
// them, so a caller cannot tell the two readers apart: int (uint for an unsigned column or a
// tinyint), qlonglong, double, QDate, QTime, a local QDateTime, QByteArray, and QString for texts
// and every other type. A null keeps its type, except a text's, which is an invalid QVariant.
class OdbcResultColumn {
public:
    enum class Kind {
        Int32,
        UInt32,
        Int64,
        UInt64,
        Double,
        Date,
        Time,
        Timestamp,
        Text,
        Binary,
    };

    // The kind QtSql's ODBC driver gives a column of the SQL type.
    static Kind KindOf(SQLSMALLINT sqlType, bool isUnsigned);

    // `room`: the characters a text holds, the bytes a binary piece holds (other kinds ignore it).
    OdbcResultColumn(Kind kind, int room);

    Kind kind() const { return mKind; }
    int room() const { return mRoom; }
    SQLSMALLINT cType() const;
    SQLPOINTER data(int row = 0) { return mData.data() + std::size_t(row) * mElementBytes; }
    SQLLEN elementBytes() const { return SQLLEN(mElementBytes); }
    SQLLEN* indicator(int row = 0) { return &mIndicators[std::size_t(row)]; }

    // New memory for `rows` rows of `room`.
    void Resize(int rows, int room);
    // A bound row's value.
    QVariant Value(int row) const;
    // A text that did not fit the room: the characters it has, or -1 when the driver cannot tell.
    std::optional<qsizetype> Overflow(int row) const;
    // The current row's value read with SQLGetData, texts and bytes piece by piece; nullopt when
    // the driver fails (its diagnostics are on the statement).
    std::optional<QVariant> Get(SQLHSTMT statement, SQLUSMALLINT column);

private:
    QVariant nullValue() const;
    // The characters a text piece holds in the row, less the NUL some drivers append.
    qsizetype textChars(int row, SQLLEN bytes) const;

    Kind mKind;
    int mRoom = 0;
    std::size_t mElementBytes = 0;
    std::vector<char> mData;
    std::vector<SQLLEN> mIndicators;
};
