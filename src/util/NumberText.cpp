/*
 * Converts between doubles and decimal text that does not depend on the process locale, and rounds
 * in decimal. Both directions go through a decimal form: toDecimal15 splits a double into a
 * 15-digit mantissa and a power of ten, which ToText prints and RoundDecimal rounds, while
 * numericBody checks a text and strips its blanks before ToNumber passes it to std::from_chars.
 */
#include "util/NumberText.h"

#include <charconv>
#include <cmath>
#include <string>

using namespace Qt::StringLiterals;

namespace {

constexpr int SignificantDigits = 15;
constexpr int MaxDecimals = 28;
// Largest value of a 96-bit decimal mantissa.
constexpr __int128 MaxDecimal = (__int128(1) << 96) - 1;

// |value| = mantissa * 10^exponent with a 15-digit mantissa (or zero).
struct Decimal15 {
    bool negative = false;
    qint64 mantissa = 0;
    int exponent = 0;
};

Decimal15 toDecimal15(double value) {
    Decimal15 d;
    d.negative = std::signbit(value);
    // Zero, negative zero included, keeps mantissa 0 and exponent 0; only the sign flag differs.
    if (value == 0)
        return d;
    char buffer[64] = {};
    // d.dddddddddddddde±x: correctly rounded to 15 significant digits.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::abs(value),
                                      std::chars_format::scientific, SignificantDigits - 1);
    const char* p = buffer;
    // Collects the 15 digits and skips the point, so 1234.5, printed "1.23450000000000e+03", gives
    // mantissa 123450000000000.
    for (; p != result.ptr && *p != 'e'; ++p) {
        if (*p != '.')
            d.mantissa = d.mantissa * 10 + (*p - '0');
    }
    const char* exponent = p + 1;
    if (*exponent == '+')
        ++exponent;
    std::from_chars(exponent, result.ptr, d.exponent);
    // Moves the exponent to the mantissa's last digit: 1234.5 gets 3 - 14 = -11, and
    // 123450000000000 × 10^-11 is 1234.5.
    d.exponent -= SignificantDigits - 1;
    return d;
}

// Called with n of at most 30, and 10^30 fits easily in 128 bits.
__int128 powerOfTen(int n) {
    __int128 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// The numeric part of a text, without its blanks, when the whole text is numeric.
struct NumericBody {
    QByteArray text;
    // Decimal position of the first significant digit, to tell an underflow from an overflow.
    qint64 magnitude = 0;
};

std::optional<NumericBody> numericBody(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    qsizetype pos = begin;
    auto digitsFrom = [&](qsizetype from) {
        qsizetype at = from;
        while (at < end && isAsciiDigit(text[at]))
            ++at;
        return at;
    };
    if (pos < end && (text[pos] == u'+' || text[pos] == u'-'))
        ++pos;
    const qsizetype intBegin = pos;
    const qsizetype intEnd = digitsFrom(intBegin);
    qsizetype fracBegin = intEnd;
    qsizetype fracEnd = intEnd;
    if (intEnd < end && text[intEnd] == u'.') {
        fracBegin = intEnd + 1;
        fracEnd = digitsFrom(fracBegin);
    }
    // At least one digit must appear before or after the point, so "." or a lone sign is rejected.
    if (intEnd == intBegin && fracEnd == fracBegin)
        return std::nullopt;
    pos = fracEnd;
    qint64 exponent = 0;
    if (pos < end && (text[pos] == u'e' || text[pos] == u'E')) {
        ++pos;
        const bool negative = pos < end && text[pos] == u'-';
        if (pos < end && (text[pos] == u'+' || text[pos] == u'-'))
            ++pos;
        const qsizetype expEnd = digitsFrom(pos);
        if (expEnd == pos)
            return std::nullopt;
        // The cap at 1,000,000 stops the accumulation from overflowing and is still far beyond the
        // range of a double.
        for (; pos < expEnd; ++pos)
            exponent = std::min<qint64>(exponent * 10 + text[pos].digitValue(), 1'000'000);
        if (negative)
            exponent = -exponent;
    }
    if (pos != end)
        return std::nullopt;

    // For "0.005e3" the fraction zeros give -3, plus the exponent 3 is 0; for "120" it is 2.
    qint64 magnitude = -1;
    qsizetype first = intBegin;
    while (first < intEnd && text[first] == u'0')
        ++first;
    if (first < intEnd) {
        magnitude = intEnd - first - 1;
    } else {
        for (qsizetype at = fracBegin; at < fracEnd && text[at] == u'0'; ++at)
            --magnitude;
    }
    return NumericBody{text.mid(begin, end - begin).toLatin1(), magnitude + exponent};
}

// Digits "15" print "0.015" at exponent -2, "1.5" at 0 and "1500" at 3.
QString plainText(const std::string& digits, int exponent) {
    const int count = int(digits.size());
    if (exponent < 0)
        return "0."_L1 + QString(-exponent - 1, u'0') + QLatin1StringView(digits);
    if (exponent + 1 >= count)
        return QLatin1StringView(digits) + QString(exponent + 1 - count, u'0');
    return QLatin1StringView(digits.substr(0, exponent + 1)) + u'.' +
           QLatin1StringView(digits.substr(exponent + 1));
}

QString exponentText(const std::string& digits, int exponent) {
    QString text = QLatin1StringView(digits.substr(0, 1));
    if (digits.size() > 1)
        text += u'.' + QLatin1StringView(digits.substr(1));
    // The exponent is padded to at least two digits; three-digit exponents such as E+300 stay as
    // they are.
    return text + u'E' + (exponent < 0 ? u'-' : u'+') +
           QString::number(std::abs(exponent)).rightJustified(2, u'0');
}

} // namespace

namespace NumberText {

bool IsNumeric(const QString& text) {
    return numericBody(text).has_value();
}

std::optional<double> ToNumber(const QString& text) {
    const std::optional<NumericBody> body = numericBody(text);
    if (!body)
        return std::nullopt;
    // from_chars takes no '+'.
    const char* begin = body->text.constData();
    const char* end = begin + body->text.size();
    if (*begin == '+')
        ++begin;
    double value = 0;
    const auto result = std::from_chars(begin, end, value);
    // An out-of-range result whose first significant digit is at or above the units place is an
    // overflow and rejected; otherwise it is an underflow and becomes a zero with the text's sign.
    if (result.ec == std::errc::result_out_of_range) {
        if (body->magnitude >= 0)
            return std::nullopt;
        return *begin == '-' ? -0.0 : 0.0;
    }
    if (result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return value;
}

QString ToText(double value) {
    if (std::isnan(value))
        return u"NaN"_s;
    if (std::isinf(value))
        return value < 0 ? u"-Inf"_s : u"Inf"_s;
    const Decimal15 d = toDecimal15(value);
    if (d.mantissa == 0)
        return u"0"_s;
    std::string digits = std::to_string(d.mantissa);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    // Decimal position of the first digit.
    const int exponent = d.exponent + SignificantDigits - 1;
    const QString sign = d.negative ? u"-"_s : QString();
    if (exponent >= -15 && exponent < 15)
        return sign + plainText(digits, exponent);
    return sign + exponentText(digits, exponent);
}

double RoundDecimal(double value, int decimals) {
    // Negative decimals round to tens, hundreds, ...
    if (decimals < -MaxDecimals || decimals > MaxDecimals || !std::isfinite(value))
        return value;
    const Decimal15 d = toDecimal15(value);
    // 2.675 has mantissa 267500000000000 and exponent -14, so with 2 decimals scale is -12, and
    // (mantissa + 5×10^11) / 10^12 gives 268, which becomes 2.68.
    const int scale = d.exponent + decimals;
    __int128 whole = 0;
    if (scale >= 0) {
        // A 15-digit mantissa times 10^16 is already beyond 96 bits.
        if (scale > 15 && d.mantissa != 0)
            return value;
        whole = d.mantissa * powerOfTen(scale);
        if (whole > MaxDecimal)
            return value;
    } else if (-scale <= 30) {
        const __int128 divisor = powerOfTen(-scale);
        whole = (d.mantissa + divisor / 2) / divisor;
    }
    // The sign is applied after rounding the magnitude, so halves move away from zero: -2.675
    // gives -2.68.
    if (value < 0)
        whole = -whole;
    return double(whole) * std::pow(10.0, -decimals);
}

} // namespace NumberText
