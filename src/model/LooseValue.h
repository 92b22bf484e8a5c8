#pragma once

#include <QString>
#include <QVariant>

// Conversions of loosely typed column values, with the errors the system raises for them:
// 94 for a null where a number is required, 13 for a value that is not a number, 6 for a number
// out of range.
namespace LooseValue {

// A number type, or a text that is numeric; null and every other value are not.
bool IsNumeric(const QVariant& value);
// Null gives the empty text; a double gives at most 15 significant digits.
QString ToText(const QVariant& value);
double ToDouble(const QVariant& value);
// Fractions round half to even.
qint16 ToInt16(const QVariant& value);
qint32 ToInt32(const QVariant& value);

} // namespace LooseValue
