#pragma once

#include <QString>
#include <optional>

// Numbers as the system reads, writes and rounds them, independent of the process locale.
namespace NumberText {

// Optional blanks, optional sign, digits with an optional fraction (".5" and "5." too), an
// optional exponent, optional trailing blanks. '.' is the only separator.
bool IsNumeric(const QString& text);

// The value of a numeric text; nullopt when the text is not numeric or too large for a double.
std::optional<double> ToNumber(const QString& text);

// At most 15 significant digits, no trailing zeros, '.' as separator; plain notation from 1e-15
// to below 1e15, otherwise the exponent form ("1E+20", "1.5E-16").
QString ToText(double value);

// Rounds half away from zero on the value's 15-digit decimal form, so 2.675 gives 2.68 where
// binary arithmetic would give 2.67; negative decimals round to tens, hundreds. Returns the value
// unchanged when decimals is outside -28..28 or the scaled value does not fit a 96-bit decimal.
double RoundDecimal(double value, int decimals);

} // namespace NumberText
