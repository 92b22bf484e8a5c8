/*
 * Checks DetermineValue, which turns a raw result, either text or a number, into a value to write
 * with its display text, or, when no value can be made, keeps the trimmed result as a comment. It
 * also checks the SymbolPrefix and FormatValueText text helpers. Each Case gives the variable's
 * kind, decimals and units along with the expected outcome. Fill builds a VariableRecord from a
 * Case with the same symbol table every time, and the parameterized test runs DetermineValue
 * against a UnitConverter loaded with its default conversions. SetUp must see the program ready
 * before the converter is initialised.
 */
#include "import/ResultValue.h"

#include "config/Configuration.h"
#include "core/ProcessObjects.h"
#include "import/UnitConverter.h"
#include "model/VariableRecord.h"
#include "support/StartedProgram.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// With this decimals value the display keeps the source's own decimals instead of padding to a
// fixed count.
constexpr qint16 NotFixed = VariableRecord::DecimalsNotFixed;

// Fill gives both text kinds type "T" and the other kinds type "P". Only Symbols turns symbol
// acceptance on.
enum class Kind {
    Numeric,    // symbols defined, but the variable does not accept them
    Symbols,    // numeric, accepts the symbols below
    TextListed, // text limited to Clear, Cloudy, Turbid
    TextFree,   // text, any text
};

// When write is false, value and text are not checked. A comment of nullopt means no comment is
// expected at all.
struct Case {
    const char* label;
    QVariant result;
    Kind kind;
    qint16 decimals;
    QString sourceUnit;
    QString varUnit;
    bool write;
    double value;
    QString text;
    std::optional<QString> comment;
};

// Lets gtest show the case's label instead of a byte dump when a parameter fails.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.label;
}

// A started process with the default unit conversions (ug/l -> mg/l multiplies by 0.001).
class ResultValueTest : public ::testing::TestWithParam<Case> {
protected:
    // Init loads the default conversions, such as ug/l to mg/l, used by the converted cases.
    void SetUp() override {
        ASSERT_TRUE(program.Ready());
        converter.Init();
    }

    static void Fill(VariableRecord& var, const Case& c) {
        const bool text = c.kind == Kind::TextListed || c.kind == Kind::TextFree;
        var.VarType(text ? u"T"_s : u"P"_s);
        var.DecPlaces(c.decimals);
        var.Units(c.varUnit);
        var.AllowSymbol(c.kind == Kind::Symbols);
        // A second argument of true makes a symbol a prefix before a number, and false makes it
        // stand alone. Traced from the cases: rule 2 halves (<5 gives 2.5), rule 3 multiplies by
        // the factor (~2 gives 20), rule 6 doubles (x1.5 gives 3) and rule 5 gives 0. A
        // stand-alone rule 4 gives its factor (ND gives 0.5), and other stand-alone rules give 0.
        var.AddSymbol(u"<"_s, true, 2, 0);
        var.AddSymbol(u">"_s, true, 0, 0);
        var.AddSymbol(u"~"_s, true, 3, 10);
        var.AddSymbol(u"x"_s, true, 6, 0);
        var.AddSymbol(u"?"_s, true, 5, 3);
        var.AddSymbol(u"ND"_s, false, 4, 0.5);
        var.AddSymbol(u"TNTC"_s, false, 1, 9);
        var.AddSymbol(u"NA"_s, false, 4, 7);
        // The tab-separated list is loaded for every kind but limits input only for TextListed. A
        // listed text's value is its 1-based position, found regardless of case.
        var.LimitToLIST(c.kind == Kind::TextListed);
        var.LoadTextListHash(u"Clear\tCloudy\tTurbid"_s);
    }

    StartedProgram program;
    UnitConverter converter;
};

// The comment is compared in every case, including cases that write a value, where it must be
// empty.
TEST_P(ResultValueTest, DetermineValue) {
    const Case& c = GetParam();
    VariableRecord var;
    Fill(var, c);
    const DeterminedValue determined = DetermineValue(c.result, var, c.sourceUnit, converter);
    EXPECT_EQ(determined.writeValue, c.write);
    if (c.write) {
        EXPECT_DOUBLE_EQ(determined.value, c.value);
        EXPECT_EQ(determined.text, c.text);
    }
    EXPECT_EQ(determined.commentPart, c.comment);
}

const std::nullopt_t none = std::nullopt;

// Traces: 2.675 is stored in binary just below 2.675, yet half away from zero still gives 2.68.
// Not fixed with "1234" from ug/l gives 1.234 shown with four decimals, one per digit of the
// source. Scaling 1.1 mg/l to ug/l must give exactly 1100. An overflowing 1e999 is not written and
// is kept as the comment.
INSTANTIATE_TEST_SUITE_P(
    Numbers, ResultValueTest,
    ::testing::Values(
        Case{"fraction padded to the decimals",
             u"5.1"_s,
             Kind::Numeric,
             2,
             {},
             {},
             true,
             5.1,
             u"5.10"_s,
             none},
        Case{"whole number keeps no decimals", u"5"_s, Kind::Numeric, 2, {}, {}, true, 5, u"5"_s, none},
        Case{"half away from zero", u"2.675"_s, Kind::Numeric, 2, {}, {}, true, 2.68, u"2.68"_s, none},
        Case{"negative half away from zero",
             u"-2.675"_s,
             Kind::Numeric,
             2,
             {},
             {},
             true,
             -2.68,
             u"-2.68"_s,
             none},
        Case{"blanks around a number", u" 3.5 "_s, Kind::Numeric, 0, {}, {}, true, 4, u"4"_s, none},
        Case{"number value from the source",
             QVariant(1.5),
             Kind::Numeric,
             3,
             {},
             {},
             true,
             1.5,
             u"1.500"_s,
             none},
        Case{"not fixed keeps the source's decimals",
             u"1.25"_s,
             Kind::Numeric,
             NotFixed,
             {},
             {},
             true,
             1.25,
             u"1.25"_s,
             none},
        Case{"not fixed: whole number counts its length", u"1234"_s, Kind::Numeric, NotFixed, u"ug/l"_s,
             u"mg/l"_s, true, 1.234, u"1.2340"_s, none},
        Case{"converted then rounded", u"1234"_s, Kind::Numeric, 2, u"UG/L"_s, u"mg/l"_s, true, 1.23,
             u"1.23"_s, none},
        Case{"conversion without binary noise", u"1.1"_s, Kind::Numeric, NotFixed, u"mg/l"_s, u"ug/l"_s, true,
             1100, u"1100"_s, none},
        Case{"too large for a number", u"1e999"_s, Kind::Numeric, 2, {}, {}, false, 0, {}, u"1e999"_s}));

// "<250" mcg/l is first converted to 0.25 mg/l and then halved by rule 2, giving 0.125, while its
// text keeps the converted number padded to "<0.250". Stand-alone symbols match only exactly: "nd"
// and "ND " are not matched and become comments. Empty or blank input leaves no comment.
INSTANTIATE_TEST_SUITE_P(
    Symbols, ResultValueTest,
    ::testing::Values(
        Case{"prefix rule 2", u"<5"_s, Kind::Symbols, NotFixed, {}, {}, true, 2.5, u"<5"_s, none},
        Case{"prefix rule 2 padded", u"<0.5"_s, Kind::Symbols, 2, {}, {}, true, 0.25, u"<0.50"_s, none},
        Case{"blank after the symbol", u"< 0.5"_s, Kind::Symbols, 2, {}, {}, true, 0.25, u"<0.50"_s, none},
        Case{"negative number after the symbol",
             u"<-5"_s,
             Kind::Symbols,
             0,
             {},
             {},
             true,
             -2.5,
             u"<-5"_s,
             none},
        Case{"prefix rule 0", u">7.25"_s, Kind::Symbols, 1, {}, {}, true, 7.3, u">7.3"_s, none},
        Case{"prefix rule 3 uses the factor", u"~2"_s, Kind::Symbols, 2, {}, {}, true, 20, u"~2"_s, none},
        Case{"prefix rule 6 doubles", u"x1.5"_s, Kind::Symbols, 2, {}, {}, true, 3, u"x1.50"_s, none},
        Case{"prefix rule 5 gives 0", u"?4"_s, Kind::Symbols, 2, {}, {}, true, 0, u"?4"_s, none},
        Case{"number converted before the rule", u"<250"_s, Kind::Symbols, 3, u"mcg/l"_s, u"mg/l"_s, true,
             0.125, u"<0.250"_s, none},
        Case{"stand-alone rule 4 gives the factor",
             u"ND"_s,
             Kind::Symbols,
             2,
             {},
             {},
             true,
             0.5,
             u"ND"_s,
             none},
        Case{"stand-alone other rule gives 0", u"TNTC"_s, Kind::Symbols, 2, {}, {}, true, 0, u"TNTC"_s, none},
        Case{"stand-alone symbol before a number",
             u"NA3"_s,
             Kind::Symbols,
             2,
             {},
             {},
             true,
             7,
             u"NA3"_s,
             none},
        Case{"stand-alone symbols match exactly", u"nd"_s, Kind::Symbols, 2, {}, {}, false, 0, {}, u"nd"_s},
        // No value, yet the result must not vanish: it is kept as the comment.
        Case{"stand-alone symbol with a blank", u"ND "_s, Kind::Symbols, 2, {}, {}, false, 0, {}, u"ND"_s},
        Case{"symbol before a non-number", u"<abc"_s, Kind::Symbols, 2, {}, {}, false, 0, {}, u"<abc"_s},
        Case{"unknown symbol", u" >> 5 "_s, Kind::Symbols, 2, {}, {}, false, 0, {}, u">> 5"_s},
        Case{"starts with a number", u"5 mg"_s, Kind::Symbols, 2, {}, {}, false, 0, {}, u"5 mg"_s},
        Case{"symbols not accepted", u"<5"_s, Kind::Numeric, 2, {}, {}, false, 0, {}, u"<5"_s},
        Case{"free text", u" pending "_s, Kind::Numeric, 2, {}, {}, false, 0, {}, u"pending"_s},
        Case{"empty result leaves no comment", u""_s, Kind::Symbols, 2, {}, {}, false, 0, {}, none},
        Case{"blank result leaves no comment", u"   "_s, Kind::Numeric, 2, {}, {}, false, 0, {}, none}));

// "cloudy" matches Cloudy, the second entry, so its value is 2. Free text always writes 1. A text
// variable leaves a number unconverted and unformatted.
INSTANTIATE_TEST_SUITE_P(
    Texts, ResultValueTest,
    ::testing::Values(
        Case{"listed text gives its position",
             u"cloudy"_s,
             Kind::TextListed,
             2,
             {},
             {},
             true,
             2,
             u"cloudy"_s,
             none},
        Case{"text outside the list becomes the comment",
             u"Murky"_s,
             Kind::TextListed,
             2,
             {},
             {},
             false,
             0,
             {},
             u"Murky"_s},
        Case{"empty text in a list", u""_s, Kind::TextListed, 2, {}, {}, false, 0, {}, none},
        Case{"free text gives 1", u"Murky"_s, Kind::TextFree, 2, {}, {}, true, 1, u"Murky"_s, none},
        Case{"number in a text variable stays as it is", u"5.1"_s, Kind::TextFree, 3, u"mg/l"_s, u"ug/l"_s,
             true, 1, u"5.1"_s, none}));

// The prefix is the trimmed text before the first digit, or before a '.' or '-' that starts a
// number. A blank inside the prefix is kept ("< "). With no number present, as in "ND-" or "A-B",
// the whole trimmed text is returned.
TEST(ResultValueText, SymbolPrefix) {
    const std::pair<QString, QString> cases[] = {
        {u"<0.5"_s, u"<"_s},  {u"< 5"_s, u"< "_s},  {u"<-5"_s, u"<"_s},  {u"<.5"_s, u"<"_s},
        {u"5"_s, u""_s},      {u"-5"_s, u""_s},     {u".5"_s, u""_s},    {u" ND "_s, u"ND"_s},
        {u"ND-"_s, u"ND-"_s}, {u"A-B"_s, u"A-B"_s}, {u"a-.5"_s, u"a"_s}, {u""_s, u""_s},
    };
    for (const auto& [text, prefix] : cases)
        EXPECT_EQ(SymbolPrefix(text), prefix) << text.toStdString();
}

// Padding only ever adds zeros to a fraction shorter than the decimals: "5.123" is never cut, and
// a whole number or a bare "5." stays as it is. A symbol prefix is kept, and blanks are trimmed.
TEST(ResultValueText, FormatValueText) {
    struct Case {
        QString text;
        int decimals;
        QString expected;
    };
    const Case cases[] = {
        {u"5"_s, 2, u"5"_s},
        {u"5.1"_s, 2, u"5.10"_s},
        {u"-0.5"_s, 3, u"-0.500"_s},
        {u"5.123"_s, 2, u"5.123"_s},
        {u"5."_s, 3, u"5."_s},
        {u"<0.5"_s, 2, u"<0.50"_s},
        {u" ND "_s, 2, u"ND"_s},
        // Zeros after an exponent or inside a word would change what the text says.
        {u"1.5E-16"_s, 20, u"1.5E-16"_s},
        {u"N.D."_s, 4, u"N.D."_s},
        {u""_s, 2, u""_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatValueText(c.text, c.decimals), c.expected)
            << c.text.toStdString() << " with " << c.decimals;
}

} // namespace
