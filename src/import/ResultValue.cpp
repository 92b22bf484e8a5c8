/*
 * Turns one LIMS result into what is written to a Tidewell variable: a value, its display text,
 * whether to write it, and an optional comment. DetermineValue maps text-parameter variables
 * through their list, converts and rounds numeric results through ResultRules, and runs anything
 * else through the variable's symbol rules. FormatValueText then pads the display text to the
 * decimals shown. A result that matches nothing becomes a comment, so it is not lost.
 */
#include "import/ResultValue.h"

#include "core/ProcessObjects.h"
#include "import/UnitConverter.h"
#include "model/LooseValue.h"
#include "model/VariableRecord.h"
#include "util/CodedError.h"
#include "util/NumberText.h"
#include "util/VarTypeFunctions.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

bool isDigitOrPoint(QChar c) {
    return (c >= u'0' && c <= u'9') || c == u'.';
}

bool isDigits(QStringView text) {
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Empty when the result is not numeric in form, overflows a double, or converts to infinity or
// NaN.
std::optional<double> numberOf(const QVariant& result) {
    if (!LooseValue::IsNumeric(result))
        return std::nullopt;
    try {
        const double number = LooseValue::ToDouble(result);
        if (std::isfinite(number))
            return number;
    } catch (const CodedError&) {
        // numeric in form but beyond a double's range
    }
    return std::nullopt;
}

// An empty comment would only blank an existing one in Tidewell.
std::optional<QString> commentOf(const QString& result) {
    const QString comment = result.trimmed();
    if (comment.isEmpty())
        return std::nullopt;
    return comment;
}

DeterminedValue commentOnly(const QString& result) {
    DeterminedValue determined;
    determined.commentPart = commentOf(result);
    return determined;
}

// Decimals to show when the variable keeps the source's: those of the result text, or its whole
// length when it has no point.
int shownDecimals(const QString& result) {
    const QString text = result.trimmed();
    const qsizetype point = text.indexOf(u'.');
    // For example, "12.345" gives 3, while "42" gives 2, its length; FormatValueText leaves "42"
    // alone anyway, because it has no point.
    return static_cast<int>(point < 0 ? text.size() : text.size() - point - 1);
}

// Any rule number other than 0, 2, 3, 4 and 6 yields 0.
double ruleValue(qint16 rule, double number, double factor) {
    switch (rule) {
    case 0:
        return number;
    case 2:
        return number / 2;
    case 3:
        return number * factor;
    case 4:
        return factor;
    case 6:
        return number * 2;
    default:
        return 0;
    }
}

struct Symbol {
    QString text;
    bool allowNumeric = false;
    qint16 rule = 0;
    double factor = 0;
};

Symbol symbolAt(const VariableRecord& variable, qint16 index) {
    Symbol symbol;
    variable.GetSymbolByIndex(index, symbol.text, symbol.allowNumeric, symbol.rule, symbol.factor);
    return symbol;
}

// One converter and one variable for one result.
class ResultRules {
public:
    // Holds references only, so the variable, unit and converter must outlive the object;
    // DetermineValue keeps it local for that reason.
    ResultRules(const VariableRecord& variable, const QString& sourceUnit, const UnitConverter& converter)
        : mVariable(variable)
        , mSourceUnit(sourceUnit)
        , mConverter(converter) {}

    double ConvertAndRound(double value) const {
        const double converted = mConverter.GetConvertedResult(value, mSourceUnit, mVariable.gUnits());
        if (mVariable.gDecPlaces() == VariableRecord::DecimalsNotFixed)
            return converted;
        return RoundDecimal(converted, mVariable.gDecPlaces());
    }

    // Two passes: first an exact match of the whole result to a symbol that takes no number, then
    // a symbol prefix followed by a number. A result that fits neither becomes a comment only.
    DeterminedValue ApplySymbolRules(const QString& result) const {
        if (!mVariable.gAllowSymbol())
            return commentOnly(result);

        for (qint16 index = 0; index < mVariable.SymbolCount(); ++index) {
            const Symbol symbol = symbolAt(mVariable, index);
            // Such a match is written with the result text unchanged and a value of 0, or of the
            // symbol's factor for rule 4.
            if (!symbol.allowNumeric && result == symbol.text) {
                DeterminedValue determined;
                determined.writeValue = true;
                determined.text = result;
                determined.value = symbol.rule == 4 ? symbol.factor : 0;
                return determined;
            }
        }

        // For example, "< 0.5" gives the prefix "< " and the symbol "<"; the number is parsed from
        // just after the untrimmed prefix, here "0.5".
        const QString prefix = SymbolPrefix(result);
        const QString symbolText = prefix.trimmed();
        if (symbolText.isEmpty())
            return commentOnly(result);
        std::optional<Symbol> found;
        for (qint16 index = 0; index < mVariable.SymbolCount() && !found; ++index) {
            const Symbol symbol = symbolAt(mVariable, index);
            // The first symbol with this text wins, whether or not it takes numbers.
            if (symbol.text == symbolText)
                found = symbol;
        }
        if (!found)
            return commentOnly(result);

        // A rest that is no number keeps the result as a comment, whether or not the symbol
        // takes numbers: dropping it would lose the result without a trace.
        const std::optional<double> number = numberOf(result.mid(prefix.size()));
        if (!number)
            return commentOnly(result);
        // The rule acts on the converted, rounded number: with rule 2 and no unit change, "<0.5"
        // writes 0.25, with the text "<" followed by 0.5 as text.
        const double shown = ConvertAndRound(*number);
        DeterminedValue determined;
        determined.writeValue = true;
        determined.value = ruleValue(found->rule, shown, found->factor);
        determined.text = symbolText + NumberText::ToText(shown);
        return determined;
    }

private:
    const VariableRecord& mVariable;
    const QString& mSourceUnit;
    const UnitConverter& mConverter;
};

} // namespace

// Text-parameter variables skip conversion and FormatValueText. Their value is the list index when
// limited to the list, where 0 or less means no write and the text becomes a comment; otherwise
// the value is 1.
DeterminedValue DetermineValue(const QVariant& result, const VariableRecord& variable,
                               const QString& sourceUnit, const UnitConverter& converter) {
    const QString text = LooseValue::ToText(result);
    if (VarTypeFunctions::IsTextParameterType(variable.gVarType())) {
        DeterminedValue determined;
        determined.text = text;
        determined.value = variable.gLimitToLIST() ? variable.GetTextListHashIndex(text) : 1;
        determined.writeValue = determined.value > 0;
        if (!determined.writeValue)
            determined.commentPart = commentOf(text); // a text outside the list
        return determined;
    }

    const ResultRules rules(variable, sourceUnit, converter);
    // Decimals come from the variable when it fixes them, otherwise from the raw result text.
    const int decimals = variable.gDecPlaces() == VariableRecord::DecimalsNotFixed ? shownDecimals(text)
                                                                                   : variable.gDecPlaces();
    DeterminedValue determined;
    if (const std::optional<double> number = numberOf(result)) {
        determined.value = rules.ConvertAndRound(*number);
        determined.text = NumberText::ToText(determined.value);
        determined.writeValue = true;
    } else {
        determined = rules.ApplySymbolRules(text);
    }
    // Runs for every non-text case, including comment-only results whose text is empty.
    determined.text = FormatValueText(determined.text, decimals);
    return determined;
}

// Cuts at the first digit, point, or minus followed by a digit or point: "-5" gives "", while "ND"
// has no cut point and is returned trimmed.
QString SymbolPrefix(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool minusBeforeNumber = text[i] == u'-' && i + 1 < text.size() && isDigitOrPoint(text[i + 1]);
        if (isDigitOrPoint(text[i]) || minusBeforeNumber)
            return text.left(i);
    }
    return text.trimmed();
}

QString FormatValueText(const QString& text, int decimals) {
    const QString trimmed = text.trimmed();
    // Text with no digit, point or signed number is returned trimmed, for example "ND".
    if (trimmed == SymbolPrefix(trimmed))
        return trimmed;
    // Padding only extends a plain digit fraction: "1.5" with 3 decimals becomes "1.500", while
    // "12" has no point and stays as it is.
    const qsizetype point = text.indexOf(u'.');
    if (point < 0)
        return text;
    const QStringView fraction = QStringView(text).mid(point + 1);
    // Zeros after an exponent or a word ("1.5E-16", "N.D.") would change what the text says.
    if (fraction.isEmpty() || fraction.size() >= decimals || !isDigits(fraction))
        return text;
    return text + QString(decimals - fraction.size(), u'0');
}
