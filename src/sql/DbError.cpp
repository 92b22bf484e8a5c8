#include "sql/DbError.h"

#include <QStringList>

using namespace Qt::StringLiterals;

bool DbError::IsLostSessionState(const QString& state) {
    static const QStringList lost{u"57P01"_s, u"57P02"_s, u"57P03"_s, u"HYT00"_s, u"HYT01"_s, u"01002"_s};
    return state.startsWith(u"08"_s) || lost.contains(state, Qt::CaseInsensitive);
}
