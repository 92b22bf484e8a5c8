/*
 * Tests NumberText, which reads and writes numbers in a fixed decimal-point form that does not
 * depend on the process locale. IsNumeric decides which text counts as a number, and ToNumber
 * converts only such text, reporting overflow as no value. ToText prints up to fifteen significant
 * digits and switches to an exponent form for large and small magnitudes. RoundDecimal rounds to a
 * given number of decimal places, half away from zero.
 */
#include "util/NumberText.h"

#include <QLocale>
#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

TEST(NumberText, IsNumericAcceptsPlainDecimalNumbers) {
    // The accepted form is optional spaces or tabs around the number, one optional sign, digits
    // with at most one point and at least one digit, then an optional e or E with an optional sign
    // and digits. 1e400 passes here even though it overflows a double.
    const QString accepted[] = {u"5"_s,    u"0"_s,      u"007"_s,          u"-5"_s,    u"+5"_s,  u" 5 "_s,
                                u"\t5"_s,  u".5"_s,     u"5."_s,           u"-.5"_s,   u"+5."_s, u"1e5"_s,
                                u"1E+5"_s, u"1.5e-3"_s, u"  -1.5E+10  "_s, u"1e400"_s, u"0.1"_s, u"1e05"_s};
    for (const QString& text : accepted)
        EXPECT_TRUE(NumberText::IsNumeric(text)) << text.toStdString();
}

TEST(NumberText, IsNumericRefusesEverythingElse) {
    // Refused: commas, hex and currency prefixes, NaN and Inf words, non-ASCII digits, a newline
    // or no-break space as padding, and a space inside the number.
    const QString refused[] = {QString(),   u" "_s,   u"."_s,    u"-"_s,      u"+-5"_s,   u"--5"_s,
                               u"5-"_s,     u"- 5"_s, u"5 5"_s,  u"1,5"_s,    u"1,000"_s, u"1.2.3"_s,
                               u"1e"_s,     u"1e+"_s, u"e5"_s,   u".e5"_s,    u"1e5.5"_s, u"0x10"_s,
                               u"&H10"_s,   u"$5"_s,  u"5%"_s,   u"NaN"_s,    u"Inf"_s,   u"1d5"_s,
                               u"\u0663"_s, u"5\n"_s, u"1 e5"_s, u"5\u00a0"_s};
    for (const QString& text : refused)
        EXPECT_FALSE(NumberText::IsNumeric(text)) << text.toStdString();
}

TEST(NumberText, ToNumberReadsNumericTextOnly) {
    struct Case {
        QString text;
        std::optional<double> value;
    };
    // A value too small underflows to 0, while overflow in either direction gives no value.
    const Case cases[] = {
        {u"1.5"_s, 1.5},
        {u" -2.5e2 "_s, -250.0},
        {u".5"_s, 0.5},
        {u"5."_s, 5.0},
        {u"+7"_s, 7.0},
        {u"0.1"_s, 0.1},
        {u"1e-400"_s, 0.0},
        {u"1e400"_s, std::nullopt},
        {u"-1e400"_s, std::nullopt},
        {u"abc"_s, std::nullopt},
        {u"1,5"_s, std::nullopt},
        {QString(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(NumberText::ToNumber(c.text), c.value);
    }
}

TEST(NumberText, ToTextWritesFifteenSignificantDigits) {
    struct Case {
        double value;
        QString text;
    };
    // Plain notation holds up to 15 digits before the point and values down to 1e-15; beyond
    // either limit the E form is used. So 1e14 prints in full and 1e15 prints as 1E+15. Negative
    // zero prints as 0.
    const Case cases[] = {
        {0.0, u"0"_s},
        {-0.0, u"0"_s},
        {0.00001, u"0.00001"_s},
        {1234.5, u"1234.5"_s},
        {-1234.5, u"-1234.5"_s},
        {2.675, u"2.675"_s},
        {0.1 + 0.2, u"0.3"_s},
        {100.0, u"100"_s},
        {1.0 / 3.0, u"0.333333333333333"_s},
        {-2.0 / 3.0, u"-0.666666666666667"_s},
        {1e14, u"100000000000000"_s},
        {999999999999999.0, u"999999999999999"_s},
        {123456789012345678.0, u"1.23456789012346E+17"_s},
        {1e15, u"1E+15"_s},
        // Rounds up to 16 digits before the point, so it takes the exponent form.
        {999999999999999.9, u"1E+15"_s},
        {1e20, u"1E+20"_s},
        {1e100, u"1E+100"_s},
        {1e-15, u"0.000000000000001"_s},
        {1.5e-16, u"1.5E-16"_s},
        {-1e-20, u"-1E-20"_s},
        {DBL_MAX, u"1.79769313486232E+308"_s},
        {5e-324, u"4.94065645841247E-324"_s},
        {std::numeric_limits<double>::quiet_NaN(), u"NaN"_s},
        {-std::numeric_limits<double>::infinity(), u"-Inf"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumberText::ToText(c.value), c.text) << c.text.toStdString();
}

TEST(NumberText, RoundDecimalRoundsHalfAwayFromZeroInDecimal) {
    struct Case {
        double value;
        int decimals;
        QString rounded;
    };
    // Rounding works on the decimal reading of the value. So 2.675, stored in binary a little
    // below that, still rounds up to 2.68. Negative decimals round to tens, hundreds and so on:
    // 1250 at -2 gives 1300, and 449 at -3 gives 0.
    const Case cases[] = {
        {2.675, 2, u"2.68"_s},
        {-2.675, 2, u"-2.68"_s},
        {1.005, 2, u"1.01"_s},
        {1.45, 1, u"1.5"_s},
        {39.995, 2, u"40"_s},
        {2.5, 0, u"3"_s},
        {-2.5, 0, u"-3"_s},
        {0.5, 0, u"1"_s},
        {0.4999999999999, 0, u"0"_s},
        {0.0, 2, u"0"_s},
        {-0.0, 2, u"0"_s},
        {0.125, 2, u"0.13"_s},
        {-0.125, 2, u"-0.13"_s},
        {0.005, 2, u"0.01"_s},
        {-0.004, 2, u"0"_s},
        {1e-20, 2, u"0"_s},
        {1234.5678, 0, u"1235"_s},
        {123456789012345.5, 0, u"123456789012346"_s},
        {1.23456789, 28, u"1.23456789"_s},
        {7.9e28, 0, u"7.9E+28"_s},
        {1234.5678, -1, u"1230"_s},
        {1250, -2, u"1300"_s},
        {-1250, -2, u"-1300"_s},
        {1249.99, -2, u"1200"_s},
        {-45, -1, u"-50"_s},
        {449, -3, u"0"_s},
        {500, -3, u"1000"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rounded.toStdString());
        const double rounded = NumberText::RoundDecimal(c.value, c.decimals);
        EXPECT_EQ(NumberText::ToText(rounded), c.rounded);
        // A negative value that rounds to zero must come back as plain 0, not -0.
        EXPECT_FALSE(std::signbit(rounded) && rounded == 0);
    }
}

TEST(NumberText, RoundDecimalLeavesWhatItCannotRound) {
    struct Case {
        double value;
        int decimals;
    };
    // Left unchanged: decimals beyond 28 in either direction, and results too large for a 96-bit
    // decimal. 7.9e28 still fits and 7.93e28 does not, and 12.3456 at 28 places would need
    // 1.23456E+29.
    const Case cases[] = {
        {1234.5678, -29}, {1.5, 29}, {12.3456, 28}, // 1.23456E+29 is beyond a 96-bit decimal
        {7.93e28, 0},     {1e30, 0}, {-1e30, 2},    {std::numeric_limits<double>::infinity(), 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumberText::RoundDecimal(c.value, c.decimals), c.value) << c.value << " " << c.decimals;
    // NaN is checked on its own line because NaN never compares equal to itself.
    EXPECT_TRUE(std::isnan(NumberText::RoundDecimal(std::nan(""), 2)));
}

TEST(NumberText, IgnoresTheProcessLocale) {
    // The German locale uses a decimal comma. Only EXPECT checks come before the reset, so a
    // failed check still restores the previous default.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(NumberText::ToText(1234.5), u"1234.5"_s);
    EXPECT_EQ(NumberText::ToNumber(u"1234.5"_s), 1234.5);
    EXPECT_FALSE(NumberText::IsNumeric(u"1234,5"_s));
    QLocale::setDefault(previous);
}

} // namespace
