#include "sql/DbError.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <initializer_list>

using namespace Qt::StringLiterals;

namespace {

bool isOneOf(int value, std::initializer_list<int> values) {
    return std::ranges::find(values, value) != values.end();
}

// SQL Server's numbers of errors about a value: conversion (245, 8114, 8115, 220, 241, 242), null
// into a required column (515), constraints and duplicate keys (547, 2601, 2627), truncation (2628,
// 8152). A procedure's own RAISERROR or THROW numbers from 50000 up.
bool isSqlServerRefusal(int native) {
    return isOneOf(native, {220, 241, 242, 245, 515, 547, 2601, 2627, 2628, 8114, 8115, 8152}) ||
           native >= 50000;
}

// Oracle's ORA- numbers: constraints and keys (1, 1400, 1407, 2290..2292), values too large or
// malformed (1401, 1438, 1722, 1830..1861, 6502, 12899), a procedure's RAISE_APPLICATION_ERROR
// (20000..20999).
DbError::Kind oracleKind(int ora) {
    if (isOneOf(ora, {1, 1400, 1401, 1407, 1438, 1722, 1830, 1839, 1840, 1841, 1843, 1847, 1858, 1861, 2290,
                      2291, 2292, 6502, 12899}) ||
        (ora >= 20000 && ora <= 20999))
        return DbError::Kind::Refusal;
    // Session killed, not logged on, shutting down, end of file on the channel, not connected.
    if (isOneOf(ora, {28, 1012, 1089, 1092, 3113, 3114, 3135}))
        return DbError::Kind::LostSession;
    return DbError::Kind::Temporary;
}

} // namespace

DbError::Kind DbError::OfSqlState(const QString& state) {
    // No state at all: the client never got an answer from the server.
    if (state.isEmpty() || state.startsWith(u"08"_s))
        return Kind::LostSession;
    static const QStringList lost{u"57P01"_s, u"57P02"_s, u"57P03"_s, u"01002"_s};
    if (lost.contains(state, Qt::CaseInsensitive))
        return Kind::LostSession;
    // Data exception, integrity constraint, triggered data change, check option; a procedure's
    // RAISE and ASSERT.
    static const QStringList refusedClasses{u"22"_s, u"23"_s, u"27"_s, u"44"_s};
    static const QStringList refused{u"P0001"_s, u"P0004"_s};
    if (refusedClasses.contains(state.left(2)) || refused.contains(state, Qt::CaseInsensitive))
        return Kind::Refusal;
    return Kind::Temporary;
}

DbError::Kind DbError::OfSqliteCode(int code) {
    constexpr int Busy = 5, Locked = 6, NoMemory = 7, ReadOnly = 8, IoError = 10, Corrupt = 11, Full = 13,
                  CantOpen = 14, Protocol = 15, TooBig = 18, Constraint = 19, Mismatch = 20,
                  NotADatabase = 26;
    switch (code & 0xff) { // the primary code
    case TooBig:
    case Constraint:
    case Mismatch:
        return Kind::Refusal;
    case Busy:
    case Locked:
    case NoMemory:
    case ReadOnly:
    case IoError:
    case Corrupt:
    case Full:
    case CantOpen:
    case Protocol:
    case NotADatabase:
        return Kind::LostSession;
    default:
        return Kind::Temporary;
    }
}

DbError::Kind DbError::OfOdbc(const QString& state, int native, const QString& message) {
    if (!state.isEmpty()) {
        const Kind byState = OfSqlState(state);
        if (byState != Kind::Temporary)
            return byState;
    }
    static const QRegularExpression oracleNumber(u"ORA-(\\d{5})"_s);
    if (const QRegularExpressionMatch ora = oracleNumber.match(message); ora.hasMatch())
        return oracleKind(ora.captured(1).toInt());
    // SQLite's ODBC driver gives SQLite's result code as the native number.
    if (message.startsWith(u"[SQLite]"_s))
        return OfSqliteCode(native);
    return isSqlServerRefusal(native) ? Kind::Refusal : Kind::Temporary;
}

DbError::Kind DbError::OfOwnNumber(int number) {
    switch (number) {
    case ObjectClosed:
        return Kind::LostSession;
    case RowNotFound: // changed under us since it was read
        return Kind::Temporary;
    default: // the system's own verdict on what it was asked
        return Kind::Refusal;
    }
}
