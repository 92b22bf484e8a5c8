/*
 * Checks how LimsMatchFinder pairs one LIMS record with the catalogue variables of a facility
 * whose location and test codes equal the record's, and how it then hands those variables out as a
 * cursor. The fixture fills a case-sensitive catalogue with five variables. Of these, PLANT1's
 * 2040 and 1027 match location INF with test PH. Every test calls MatchExists first. walk then
 * repeats EOF_, CurrentTypeVarRec, getCustomResult and MoveNext in that order, because a result is
 * readable only while a variable is current. Other tests pin the finder's memory of entries it has
 * already handed out, and its level-nine trace.
 */
#include "lims/LimsMatchFinder.h"

#include "lims/LimsTestEnvironment.h"

using namespace Qt::StringLiterals;

namespace {

// Fills only the three fields the finder compares or hands back; every other LimsMatch field keeps
// its default.
LimsMatch limsRecord(const QString& location, const QString& test, const QString& result) {
    LimsMatch record;
    record.LimsLocation = location;
    record.LimsTest = test;
    record.LimsResult = result;
    return record;
}

// entry is built as facility, a tilde and the id, the same form as the catalogue's keys, so a walk
// can be compared with catalogue.Keys().
struct Match {
    QString entry;
    qint32 varId;
    QString result;
};

// Walks the matches as the import run does.
std::vector<Match> walk(LimsMatchFinder& finder) {
    std::vector<Match> matches;
    while (!finder.EOF_()) {
        // A null record is skipped, not taken as the end; only EOF_ stops the loop.
        const VariableCatalogue::Record variable = finder.CurrentTypeVarRec();
        if (variable)
            matches.push_back({variable->gFacilID() + u'~' + QString::number(variable->gID()),
                               variable->gID(), finder.getCustomResult().toString()});
        finder.MoveNext();
    }
    return matches;
}

class LimsMatchFinderTest : public LimsTestEnvironment {
protected:
    void SetUp() override {
        LimsTestEnvironment::SetUp();
        // Added out of key order: matches must come back in the catalogue's key order.
        catalogue.AddRecord(MakeVariable(u"PLANT1"_s, 2040, u"INF"_s, u"PH"_s));
        // Of the five, 1028 differs in test code, 1029 only in the case of its location, and
        // PLANT2~1027 in facility, so an INF/PH record at PLANT1 matches exactly two variables.
        catalogue.AddRecord(MakeVariable(u"PLANT1"_s, 1027, u"INF"_s, u"PH"_s));
        catalogue.AddRecord(MakeVariable(u"PLANT1"_s, 1028, u"INF"_s, u"BOD"_s));
        catalogue.AddRecord(MakeVariable(u"PLANT1"_s, 1029, u"inf"_s, u"PH"_s));
        catalogue.AddRecord(MakeVariable(u"PLANT2"_s, 1027, u"INF"_s, u"PH"_s));
    }

    // false keeps code comparison case-sensitive; the ignore-case test passes true to get the
    // opposite.
    VariableCatalogue catalogue{false};
};

TEST_F(LimsMatchFinderTest, AllVariablesWithEqualCodesInKeyOrderWithOneValue) {
    LimsMatchFinder finder;
    ASSERT_TRUE(finder.MatchExists(catalogue, limsRecord(u"INF"_s, u"PH"_s, u"<5"_s), u"PLANT1"_s));
    EXPECT_EQ(finder.RecordCount(), 2);

    QStringList expected;
    // Filtering Keys() rather than listing the two keys ties the expectation to the order the
    // catalogue keeps, not to the order of the AddRecord calls.
    for (const QString& key : catalogue.Keys())
        if (key == "PLANT1~2040"_L1 || key == "PLANT1~1027"_L1)
            expected << key;
    QStringList entries;
    for (const Match& match : walk(finder)) {
        entries << match.entry;
        EXPECT_EQ(match.result, u"<5"_s);
    }
    EXPECT_EQ(entries, expected); // neither the other facility nor the lower-case location
}

TEST_F(LimsMatchFinderTest, NoMatchIsAtItsEndAtOnce) {
    LimsMatchFinder finder;
    EXPECT_FALSE(finder.MatchExists(catalogue, limsRecord(u"EFF"_s, u"PH"_s, u"7"_s), u"PLANT1"_s));
    EXPECT_EQ(finder.RecordCount(), 0);
    EXPECT_TRUE(finder.EOF_());
    EXPECT_EQ(finder.CurrentTypeVarRec(), nullptr);
    EXPECT_FALSE(finder.getCustomResult().isValid());
    // LogMessages is a list, so this asks for a message that is exactly "MatchExists=", the trace
    // of an empty match list.
    EXPECT_TRUE(LogMessages().contains(u"MatchExists="_s));
}

TEST_F(LimsMatchFinderTest, ResultIsNullUntilAVariableIsCurrent) {
    LimsMatchFinder finder;
    ASSERT_TRUE(finder.MatchExists(catalogue, limsRecord(u"INF"_s, u"PH"_s, u"ND"_s), u"PLANT1"_s));
    // The result turns valid only once CurrentTypeVarRec has made a variable current, and MoveNext
    // clears it again; with two matches the second MoveNext reaches the end.
    EXPECT_FALSE(finder.getCustomResult().isValid());
    ASSERT_NE(finder.CurrentTypeVarRec(), nullptr);
    EXPECT_EQ(finder.getCustomResult().toString(), u"ND"_s);
    finder.MoveNext();
    EXPECT_FALSE(finder.getCustomResult().isValid());
    ASSERT_NE(finder.CurrentTypeVarRec(), nullptr);
    EXPECT_EQ(finder.getCustomResult().toString(), u"ND"_s);
    finder.MoveNext();
    EXPECT_TRUE(finder.EOF_());
}

TEST_F(LimsMatchFinderTest, IgnoreCaseSwitchOfTheCatalogueApplies) {
    VariableCatalogue ignoringCase(true);
    ignoringCase.AddRecord(MakeVariable(u"PLANT1"_s, 1029, u"inf"_s, u"ph"_s));
    LimsMatchFinder finder;
    ASSERT_TRUE(finder.MatchExists(ignoringCase, limsRecord(u"INF"_s, u"PH"_s, u"6.5"_s), u"PLANT1"_s));
    const std::vector<Match> matches = walk(finder);
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0].varId, 1029);
}

TEST_F(LimsMatchFinderTest, AnEntryIsTakenOnlyOnceInTheFindersLife) {
    LimsMatchFinder finder;
    const LimsMatch record = limsRecord(u"INF"_s, u"PH"_s, u"5"_s);
    ASSERT_TRUE(finder.MatchExists(catalogue, record, u"PLANT1"_s));
    EXPECT_EQ(finder.RecordCount(), 2);
    // Asked again, the same variables are found but none is taken twice.
    EXPECT_TRUE(finder.MatchExists(catalogue, record, u"PLANT1"_s));
    // Zero here after a true return means this finder cannot hand the same variables out again; a
    // new finder is needed for that.
    EXPECT_EQ(finder.RecordCount(), 0);
    EXPECT_TRUE(finder.EOF_());
}

TEST_F(LimsMatchFinderTest, TracesEveryStepAtLevelNineOnly) {
    {
        LimsMatchFinder finder;
        // BOD matches only 1028, so the trace holds one line pair per step and the second EOF
        // check turns True.
        ASSERT_TRUE(finder.MatchExists(catalogue, limsRecord(u"INF"_s, u"BOD"_s, u"12"_s), u"PLANT1"_s));
        finder.RecordCount();
        walk(finder);
    }
    const QStringList expected = {
        u"Begin MatchExists"_s,       u"MatchExists=PLANT1~1028"_s,
        u"Begin RecordCount"_s,       u"RecordCount=1"_s,
        u"Begin EOF check"_s,         u"EOF=False"_s,
        u"Begin CurrentTypeVarRec"_s, u"CurrentTypeVarRec=PLANT1~1028"_s,
        u"Begin getCustomResult"_s,   u"getCustomResult=12"_s,
        u"Begin MoveNext"_s,          u"MoveNext=1"_s,
        u"Begin EOF check"_s,         u"EOF=True"_s,
    };
    const QStringList messages = LogMessages();
    // Messages logged by the environment may come before the trace, so the comparison starts at
    // its first expected line.
    const qsizetype first = messages.indexOf(expected.first());
    ASSERT_GE(first, 0);
    EXPECT_EQ(messages.mid(first), expected);

    gLogger->Verbosity(8);
    LimsMatchFinder quiet;
    quiet.MatchExists(catalogue, limsRecord(u"INF"_s, u"BOD"_s, u"12"_s), u"PLANT1"_s);
    // An unchanged message count shows that verbosity 8 logs none of these steps.
    EXPECT_EQ(LogMessages().size(), messages.size());
}

} // namespace
