/*
 * Tests a unit converter that, on Init, loads numbered conversion slots from the configuration and
 * then rescales values between unit names compared in normalised form. Each test starts a program
 * at verbosity 9 and captures every log line through a listener. It writes slot keys with SetSlot,
 * calls Init, and checks GetConvertedResult together with the "Added" lines Init logs and the
 * "Converted" line logged for each conversion. Init has to run again after any configuration
 * change, because it reads the slots only when called.
 */
#include "import/UnitConverter.h"

#include "config/Configuration.h"
#include "core/ProcessObjects.h"
#include "logging/LogWriter.h"
#include "support/StartedProgram.h"
#include "support/TestSupport.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A started process in a fresh home (every key defined with its default), logging everything.
class UnitConvertTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(program.Ready());
        // Every logged line lands in logLines, which the filters below search by prefix.
        gLogger->setLineListener([this](const QString& line) { logLines << line; });
    }
    void TearDown() override {
        // Clears the listener so the lambda, which captures this fixture, is not kept after the
        // test; nothing is cleared when no logger exists.
        if (gLogger)
            gLogger->setLineListener(nullptr);
    }

    static void SetSlot(int n, const QString& enabled, const QString& from, const QString& factor,
                        const QString& to) {
        // For n = 29 the keys are TARGET\UNITCONVERT\UNIT29\ENABLED, \FROMUNIT, \FACTOR and
        // \TOUNIT.
        const QString slot = u"TARGET\\UNITCONVERT\\UNIT"_s + QString::number(n) + u'\\';
        gConfig->item(slot + u"ENABLED"_s, enabled);
        gConfig->item(slot + u"FROMUNIT"_s, from);
        gConfig->item(slot + u"FACTOR"_s, factor);
        gConfig->item(slot + u"TOUNIT"_s, to);
    }
    QStringList LinesStartingWith(const QString& start) const {
        QStringList lines;
        for (const QString& line : logLines)
            if (line.startsWith(start))
                lines << line;
        return lines;
    }
    // The two prefixes are spaced differently ("UnitConverter :" against "UnitConverter:"),
    // exactly as the converter writes them.
    QStringList AddedLines() const { return LinesStartingWith(u"UnitConverter : Added '"_s); }
    QStringList ConvertedLines() const { return LinesStartingWith(u"UnitConverter: Converted"_s); }

    // Verbosity 9 lets both the Added and the Converted lines through; one test lowers it later.
    StartedProgram program{{.verbosity = 9}};
    QStringList logLines;
    UnitConverter converter;
};

TEST_F(UnitConvertTest, DefaultTableConvertsNormalisedUnits) {
    converter.Init();
    ASSERT_TRUE(converter.Active());
    struct Case {
        double value;
        QString from;
        QString to;
        double expected;
        QString logLine; // empty: nothing converted, nothing logged
    };
    // Units match after lowercasing and dropping spaces, so "deg F" becomes degf and "CFU/100 ml"
    // becomes cfu/100ml, and the log shows these forms. For example 250 mcg/l times 0.001 gives
    // 0.25 mg/l. A blank unit, the same unit on both sides, or a pair with no slot returns the
    // value unchanged and logs nothing.
    const Case cases[] = {
        {250, u"MCG/L"_s, u" mg/l"_s, 0.25, u"UnitConverter: Converted 250 [mcg/l] to 0.25 [mg/l]"_s},
        {212, u"deg F"_s, u"degc"_s, 100, u"UnitConverter: Converted 212 [degf] to 100 [degc]"_s},
        {100, u"Deg.C"_s, u"DEG F"_s, 212, u"UnitConverter: Converted 100 [deg.c] to 212 [degf]"_s},
        {5, u"\u00B5g/l"_s, u"mg/l"_s, 0.005, u"UnitConverter: Converted 5 [\u00B5g/l] to 0.005 [mg/l]"_s},
        {3, u"cfu/1ml"_s, u"CFU/100 ml"_s, 0.03,
         u"UnitConverter: Converted 3 [cfu/1ml] to 0.03 [cfu/100ml]"_s},
        {1.1, u"mg/l"_s, u"ug/l"_s, 1100, u"UnitConverter: Converted 1.1 [mg/l] to 1100 [ug/l]"_s},
        {7, u"mg/l"_s, u""_s, 7, {}},
        {7, u"  "_s, u"mg/l"_s, 7, {}},
        {7, u"MG/L"_s, u"mg/l"_s, 7, {}},
        {7, u"mg/l"_s, u"g/l"_s, 7, {}}, // no slot for the pair
        {7, u"ppm"_s, u"mg/l"_s, 7, {}}, // target known, source not
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString(c.from + u" -> "_s + c.to).toStdString());
        logLines.clear();
        EXPECT_DOUBLE_EQ(converter.GetConvertedResult(c.value, c.from, c.to), c.expected);
        // Exactly one Converted line is expected, or none at all.
        EXPECT_EQ(ConvertedLines(), c.logLine.isEmpty() ? QStringList() : QStringList{c.logLine});
    }

    // Below its level the line is left out; the value is converted all the same.
    gLogger->Verbosity(4);
    logLines.clear();
    EXPECT_DOUBLE_EQ(converter.GetConvertedResult(250, u"MCG/L"_s, u"mg/l"_s), 0.25);
    EXPECT_TRUE(ConvertedLines().isEmpty());
}

TEST_F(UnitConvertTest, InitLogsEachLoadedSlotAndTheFirstSlotForAPairWins) {
    // Slot 29 repeats the pair of slot 2 with another factor.
    SetSlot(29, u"TRUE"_s, u"Mcg/L"_s, u"7"_s, u"MG/L"_s);
    converter.Init();
    const QStringList added = AddedLines();
    // 28 default slots, slot 12 repeating slot 11, slot 29 repeating slot 2.
    EXPECT_EQ(added.size(), 27);
    EXPECT_EQ(added.value(0), u"UnitConverter : Added 'ng/l -> 0.000001 -> mg/l' as a valid conversion."_s);
    EXPECT_TRUE(added.contains(u"UnitConverter : Added 'degf -> -1 -> degc' as a valid conversion."_s));
    EXPECT_EQ(added.filter(u"'mg/kg -> 1000 -> mcg/kg'"_s).size(), 1);
    // The result is still 250 × 0.001. The factor 7 from slot 29 would have given 1750.
    EXPECT_DOUBLE_EQ(converter.GetConvertedResult(250, u"mcg/l"_s, u"mg/l"_s), 0.25);
}

TEST_F(UnitConvertTest, CustomSlotIsLoadedByItsFactor) {
    struct Case {
        QString from;
        QString factor;
        QString to;
        double value;
        double expected;
        QString added; // empty: the slot is not loaded
    };
    // An unreadable or empty factor loads as 1. "-3" is not loaded. "-2" turns 100 into 212 like
    // the Celsius-to-Fahrenheit slot, and "-1.2" counts as -1, turning 212 into 100. "-0.4" rounds
    // to no formula and is not loaded.
    const Case cases[] = {
        {u"mg/l"_s, u"0.001"_s, u"g/l"_s, 500, 0.5,
         u"UnitConverter : Added 'mg/l -> 0.001 -> g/l' as a valid conversion."_s},
        {u"A"_s, u"-3"_s, u"b"_s, 5, 5, {}},
        {u"a"_s, u"abc"_s, u"b"_s, 5, 5, u"UnitConverter : Added 'a -> 1 -> b' as a valid conversion."_s},
        {u"a"_s, u""_s, u"b"_s, 5, 5, u"UnitConverter : Added 'a -> 1 -> b' as a valid conversion."_s},
        {u"Deg K"_s, u"-2"_s, u"Deg X"_s, 100, 212,
         u"UnitConverter : Added 'degk -> -2 -> degx' as a valid conversion."_s},
        // A negative factor is a formula code: a fraction counts by its nearest whole number.
        {u"a"_s, u"-1.2"_s, u"b"_s, 212, 100,
         u"UnitConverter : Added 'a -> -1 -> b' as a valid conversion."_s},
        {u"a"_s, u"-0.4"_s, u"b"_s, 5, 5, {}},
        {u""_s, u"2"_s, u"b"_s, 5, 5, {}},  // no source unit
        {u"a"_s, u"2"_s, u" "_s, 5, 5, {}}, // no target unit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString(c.from + u" "_s + c.factor + u" "_s + c.to).toStdString());
        // Each case overwrites slot 29 and calls Init again, so no slot from an earlier case stays
        // loaded.
        SetSlot(29, u"TRUE"_s, c.from, c.factor, c.to);
        logLines.clear();
        converter.Init();
        EXPECT_TRUE(converter.Active());
        const QStringList added = AddedLines();
        // Slot 29 is read after the 27 defaults, so when it loads its line is at index 27.
        EXPECT_EQ(added.size(), c.added.isEmpty() ? 27 : 28);
        if (!c.added.isEmpty()) {
            EXPECT_EQ(added.value(27), c.added);
        }
        EXPECT_DOUBLE_EQ(converter.GetConvertedResult(c.value, c.from, c.to), c.expected);
    }
}

TEST_F(UnitConvertTest, OnlyTheExactTextTrueSwitchesOn) {
    // Case, a leading space and an empty text all count as off. The converter is then inactive,
    // returns values unchanged, and Init logs nothing.
    for (const QString& off : {u"True"_s, u"FALSE"_s, u" TRUE"_s, u""_s}) {
        SCOPED_TRACE(off.toStdString());
        gConfig->item(u"TARGET\\UNITCONVERT\\ENABLED"_s, off);
        logLines.clear();
        converter.Init();
        EXPECT_FALSE(converter.Active());
        EXPECT_DOUBLE_EQ(converter.GetConvertedResult(250, u"mcg/l"_s, u"mg/l"_s), 250);
        EXPECT_TRUE(logLines.isEmpty());
    }
    // A slot is used only when its own switch is exactly TRUE.
    gConfig->item(u"TARGET\\UNITCONVERT\\ENABLED"_s, u"TRUE"_s);
    // The global switch is TRUE, but this slot's own "true" keeps it out, so 500 stays 500.
    SetSlot(29, u"true"_s, u"mg/l"_s, u"0.001"_s, u"g/l"_s);
    converter.Init();
    EXPECT_TRUE(converter.Active());
    EXPECT_DOUBLE_EQ(converter.GetConvertedResult(500, u"mg/l"_s, u"g/l"_s), 500);
}

TEST_F(UnitConvertTest, InitReloadsTheConfigurationForEachRun) {
    converter.Init();
    ASSERT_DOUBLE_EQ(converter.GetConvertedResult(250, u"mcg/l"_s, u"mg/l"_s), 0.25);
    // After the reload the mcg/l pair of slot 2 is gone and slot 29 is present.
    gConfig->item(u"TARGET\\UNITCONVERT\\UNIT2\\ENABLED"_s, u"FALSE"_s);
    SetSlot(29, u"TRUE"_s, u"mg/l"_s, u"0.001"_s, u"g/l"_s);
    converter.Init();
    EXPECT_DOUBLE_EQ(converter.GetConvertedResult(250, u"mcg/l"_s, u"mg/l"_s), 250);
    EXPECT_DOUBLE_EQ(converter.GetConvertedResult(500, u"mg/l"_s, u"g/l"_s), 0.5);
}

TEST_F(UnitConvertTest, ResultThatWouldOverflowStaysUnchanged) {
    SetSlot(29, u"TRUE"_s, u"a"_s, u"1e300"_s, u"b"_s);
    converter.Init();
    // 1e300 × 1e300 overflows a double, so the value comes back as given. 2 × 1e300 stays finite
    // and is converted.
    EXPECT_DOUBLE_EQ(converter.GetConvertedResult(1e300, u"a"_s, u"b"_s), 1e300);
    EXPECT_DOUBLE_EQ(converter.GetConvertedResult(2, u"a"_s, u"b"_s), 2e300);
}

} // namespace
