#include "model/LooseValue.h"

#include "util/CodedError.h"
#include "util/NumberText.h"

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

bool isNumberType(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

bool isNull(const QVariant& value) {
    return !value.isValid() || value.isNull();
}

bool isFloating(const QVariant& value) {
    const int type = value.metaType().id();
    return type == QMetaType::Double || type == QMetaType::Float;
}

template <typename Integer> Integer toInteger(const QVariant& value) {
    // nearbyint uses the current rounding mode, half to even by default: 2.5 gives 2 and 3.5 gives
    // 4.
    const double number = std::nearbyint(LooseValue::ToDouble(value));
    // The range check is on the rounded value: 32767.4 passes as a qint16, while 32767.6 rounds to
    // 32768 and overflows.
    if (number < static_cast<double>(std::numeric_limits<Integer>::min()) ||
        number > static_cast<double>(std::numeric_limits<Integer>::max()))
        throw CodedError(6, u"Overflow"_s);
    return static_cast<Integer>(number);
}

} // namespace

namespace LooseValue {

bool IsNumeric(const QVariant& value) {
    if (isNull(value))
        return false;
    if (isNumberType(value))
        return true;
    // Only QString values are parsed; any other type that is not a number type, such as a date, is
    // not numeric.
    return value.metaType().id() == QMetaType::QString && NumberText::IsNumeric(value.toString());
}

QString ToText(const QVariant& value) {
    if (isNull(value))
        return {};
    // Doubles and floats are written by NumberText rather than by QVariant's own formatting.
    if (isFloating(value))
        return NumberText::ToText(value.toDouble());
    return value.toString();
}

double ToDouble(const QVariant& value) {
    if (isNull(value))
        throw CodedError(94, u"Invalid use of Null"_s);
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool() ? -1.0 : 0.0; // the system's true is -1
    if (isNumberType(value))
        return value.toDouble();
    if (value.metaType().id() == QMetaType::QString) {
        if (const auto number = NumberText::ToNumber(value.toString()))
            return *number;
    }
    throw CodedError(13, u"Type mismatch"_s);
}

qint16 ToInt16(const QVariant& value) {
    return toInteger<qint16>(value);
}

qint32 ToInt32(const QVariant& value) {
    return toInteger<qint32>(value);
}

} // namespace LooseValue
