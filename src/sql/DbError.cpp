#include "sql/DbError.h"

#include <QStringList>

using namespace Qt::StringLiterals;

bool DbError::IsLostSessionState(const QString& state) {
    static const QStringList lost{u"57P01"_s, u"57P02"_s, u"57P03"_s, u"HYT00"_s, u"HYT01"_s, u"01002"_s};
    return state.startsWith(u"08"_s) || lost.contains(state, Qt::CaseInsensitive);
}

bool DbError::IsLostSqliteCode(int code) {
    constexpr int Busy = 5, Locked = 6, NoMemory = 7, ReadOnly = 8, IoError = 10, Corrupt = 11, Full = 13,
                  CantOpen = 14, Protocol = 15, NotADatabase = 26;
    switch (code & 0xff) { // the primary code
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
        return true;
    default:
        return false;
    }
}
