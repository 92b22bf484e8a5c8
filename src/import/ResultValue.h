#pragma once

#include <QString>
#include <QVariant>
#include <optional>

class VariableRecord;
class UnitConverter;

// What a laboratory result gives its variable: a position in the variable's text list, a number
// in the variable's unit rounded to its decimals, or the number a symbol's rule gives; a result
// that cannot be a value becomes a comment part.
struct DeterminedValue {
    double value = 0;
    QString text;
    bool writeValue = false;
    // Null when the result leaves nothing to comment, e.g. an empty result.
    std::optional<QString> commentPart;
};

DeterminedValue DetermineValue(const QVariant& result, const VariableRecord& variable,
                               const QString& sourceUnit, const UnitConverter& converter);

// The text in front of the first number ("<" of "<0.5", "< " of "< 5"); the whole text trimmed
// when it holds no number; empty when it starts with one.
QString SymbolPrefix(const QString& text);

// Pads the fraction of a number text with zeros up to `decimals` places. Texts without a number,
// whole numbers and the exponent form are returned as they are.
QString FormatValueText(const QString& text, int decimals);
