/*
 * Returns a new random QUuid as upper-case text without braces.
 */
#include "util/Guid.h"

#include <QUuid>

QString Guid::GetNewGUID() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}
