/*
 * Returns a new random UUID as uppercase hex without braces.
 */
#include "util/Zumguid.h"

#include <QUuid>

QString Zumguid::GetNewGUID() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}
