#pragma once

#include <QMetaType>
#include <QVariant>
#include <QtSql/qtsqlglobal.h>

// One result column's values from PostgreSQL's text forms, as QtSql's PostgreSQL driver reads
// them, so a caller cannot tell the two readers apart. The column's type decides: int for int2,
// int4 and a few system types, qlonglong for int8, double for float4, float8 and numeric (numeric
// as the connection's precision policy has it), bool, QDate, QTime, a local QDateTime, QByteArray
// for bytea, and QString for texts and every other type. A null keeps the column's type.
class PgResultColumn {
public:
    PgResultColumn(unsigned int typeOid, QSql::NumericalPrecisionPolicy policy);

    QVariant Null() const { return QVariant(mType); }
    // The value of a NUL-terminated text as the server sent it.
    QVariant Value(const char* text) const;

private:
    QVariant number(const char* text) const;

    unsigned int mOid;
    QMetaType mType;
    QSql::NumericalPrecisionPolicy mPolicy;
};
