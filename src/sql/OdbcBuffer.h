#pragma once

#include "sql/DbParameter.h"

#include <QVariant>
#include <sqltypes.h>
#include <vector>

// The kept memory one statement parameter or result column is bound to, for one row or an array
// of rows. Values go in and come out as their parts: dates as the wall clock reads them, texts as
// UTF-16 (SQLWCHAR), with no Qt date or text conversion on the way.
class OdbcBuffer {
public:
    enum class Kind {
        Int32,
        Int64,
        Double,
        Timestamp,
        Text,
    };

    static Kind KindOf(DbParamType type);
    // The kind that holds a result column of the SQL type without loss.
    static Kind KindOfColumn(SQLSMALLINT sqlType);

    // `textChars`: the most characters a text element holds (ignored for other kinds).
    OdbcBuffer(Kind kind, int textChars, int rows = 1);

    Kind kind() const { return mKind; }
    SQLSMALLINT cType() const;
    SQLSMALLINT sqlType() const;
    // The column size and decimal digits that SQLBindParameter is given.
    SQLULEN columnSize() const;
    SQLSMALLINT decimalDigits() const;
    SQLPOINTER data(int row = 0) { return mData.data() + std::size_t(row) * mElementBytes; }
    SQLLEN elementBytes() const { return SQLLEN(mElementBytes); }
    SQLLEN* indicator(int row = 0) { return &mIndicators[std::size_t(row)]; }
    int rows() const { return int(mIndicators.size()); }
    int textChars() const { return mTextChars; }

    // Binds the row's element as the statement's parameter `number` (from 1), SQL_PARAM_INPUT or
    // an output direction.
    SQLRETURN BindParameter(SQLHSTMT statement, SQLUSMALLINT number, SQLSMALLINT direction, int row = 0);

    // Writes a value (qint32, double, OleDate, QString, or null) into a row. False when a text is
    // longer than the buffer holds: widen it (values are lost) and bind it again.
    bool Set(int row, const QVariant& value);
    // The row's value: qint32, qint64, double, OleDate or QString; an invalid QVariant for null.
    QVariant Value(int row = 0) const;
    // The characters a text read into the row has in full, when more than the buffer held.
    std::optional<qsizetype> TruncatedLength(int row = 0) const;
    // New memory for `rows` rows of texts up to `textChars` characters; every row becomes null.
    void Resize(int rows, int textChars);
    // Room for texts up to `textChars` characters, every row's value kept.
    void Widen(int textChars);

private:
    Kind mKind;
    int mTextChars;
    std::size_t mElementBytes = 0;
    std::vector<char> mData;
    std::vector<SQLLEN> mIndicators;
};
