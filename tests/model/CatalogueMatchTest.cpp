/*
 * Checks VariableCatalogue's LIMS-code finders against a plain walk over every stored key that
 * applies each finder's matching rule record by record. Finders pairs each catalogue call with its
 * rule; random catalogues built from small code lists, in both case modes, are queried many times,
 * and every answer must equal the walk's tab-joined keys in Keys() order, including after more
 * records are added. Named cases then pin down case folding, split test fields, key building in
 * GetVarRecord, duplicate adds and the empty catalogue.
 */
#include "model/VariableCatalogue.h"
#include "support/TestSupport.h"

#include <QRandomGenerator>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Record = VariableCatalogue::Record;

// UD fields default to empty, so short brace lists give records with no UD codes.
struct Codes {
    QString loc;
    QString test;
    QString ud1{};
    QString ud2{};
    QString ud3{};
};

// Facility and id form the catalogue key, seen as "FACILITY~ID" in Keys().
Record makeRecord(const QString& facility, qint32 varId, const Codes& codes) {
    auto record = std::make_shared<VariableRecord>();
    record->FacilID(facility);
    record->id(varId);
    record->VarType(u"P"_s);
    record->LimsLocation(codes.loc);
    record->LimsTest(codes.test);
    record->LimsUD1(codes.ud1);
    record->LimsUD2(codes.ud2);
    record->LimsUD3(codes.ud3);
    return record;
}

// ---- The rules, written out as a walk over every key -------------------------------------------

bool same(const QString& stored, const QString& code, bool ignoreCase) {
    // With ignoreCase both sides are upper-cased before comparison, so "Straße" and "STRASSE"
    // compare equal; otherwise the comparison is exact.
    return ignoreCase ? stored.toUpper() == code.toUpper() : stored == code;
}

// The test field, split at the separator, holds the code as a whole element. An empty field holds
// no element; an empty separator leaves the field whole.
bool splitHolds(const QString& test, const QString& separator, const QString& code, bool ignoreCase) {
    if (test.isEmpty())
        return false;
    // QString::split keeps empty parts, so "PH,,COD" split at ',' holds an empty element that
    // matches an empty code; the split is case-sensitive even when codes are folded, so 'X' does
    // not split "PHxCOD".
    const QStringList elements = separator.isEmpty() ? QStringList{test} : test.split(separator);
    return std::any_of(elements.begin(), elements.end(),
                       [&](const QString& element) { return same(element, code, ignoreCase); });
}

// One search: the facility, the codes and the separator; each finder uses only the fields it
// needs.
struct Query {
    QString facility, loc, test, ud1, ud2, ud3, separator;
};

// A label for failure messages, the indexed catalogue call, and the reference rule the walk
// applies to a single record in the catalogue's case mode.
struct FinderCase {
    const char* name;
    std::function<QString(const VariableCatalogue&, const Query&)> indexed;
    std::function<bool(const VariableRecord&, const Query&, bool)> matches;
};

// Plain finders compare each named field exactly or folded, so an empty query code matches only an
// empty field; LocTestL also demands an empty UD1; LocTestLud1 accepts any UD1 when the query's is
// empty.
const FinderCase Finders[] = {
    {"LocTest",
     [](const VariableCatalogue& c, const Query& q) {
         return c.GetVarFromLocTest(q.facility, q.loc, q.test);
     },
     [](const VariableRecord& r, const Query& q, bool ic) {
         return same(r.gLimsLocation(), q.loc, ic) && same(r.gLimsTest(), q.test, ic);
     }},
    // The import asks whether the facility may have the codes before it searches.
    {"LocTest after its codes",
     [](const VariableCatalogue& c, const Query& q) {
         // The expected result is LocTest's, so the gate may only say no when no record matches; a
         // wrong no would show as a missing key.
         return c.MayHaveLocTest(q.facility, c.LocTestCodes(q.loc, q.test))
                    ? c.GetVarFromLocTest(q.facility, q.loc, q.test)
                    : QString();
     },
     [](const VariableRecord& r, const Query& q, bool ic) {
         return same(r.gLimsLocation(), q.loc, ic) && same(r.gLimsTest(), q.test, ic);
     }},
    {"Loc", [](const VariableCatalogue& c, const Query& q) { return c.GetVarFromLoc(q.facility, q.loc); },
     [](const VariableRecord& r, const Query& q, bool ic) { return same(r.gLimsLocation(), q.loc, ic); }},
    {"LocTestL",
     [](const VariableCatalogue& c, const Query& q) {
         return c.GetVarFromLocTestL(q.facility, q.loc, q.test, q.separator);
     },
     [](const VariableRecord& r, const Query& q, bool ic) {
         return same(r.gLimsLocation(), q.loc, ic) && splitHolds(r.gLimsTest(), q.separator, q.test, ic) &&
                r.gLimsUd1().isEmpty();
     }},
    {"LocTestUd1",
     [](const VariableCatalogue& c, const Query& q) {
         return c.GetVarFromLocTestUd1(q.facility, q.loc, q.test, q.ud1);
     },
     [](const VariableRecord& r, const Query& q, bool ic) {
         return same(r.gLimsLocation(), q.loc, ic) && same(r.gLimsTest(), q.test, ic) &&
                same(r.gLimsUd1(), q.ud1, ic);
     }},
    {"LocTestUd2",
     [](const VariableCatalogue& c, const Query& q) {
         return c.GetVarFromLocTestUd2(q.facility, q.loc, q.test, q.ud2);
     },
     [](const VariableRecord& r, const Query& q, bool ic) {
         return same(r.gLimsLocation(), q.loc, ic) && same(r.gLimsTest(), q.test, ic) &&
                same(r.gLimsUd2(), q.ud2, ic);
     }},
    {"LocTestLud1",
     [](const VariableCatalogue& c, const Query& q) {
         return c.GetVarFromLocTestLud1(q.facility, q.loc, q.test, q.ud1, q.separator);
     },
     [](const VariableRecord& r, const Query& q, bool ic) {
         return same(r.gLimsLocation(), q.loc, ic) && splitHolds(r.gLimsTest(), q.separator, q.test, ic) &&
                (q.ud1.isEmpty() || same(r.gLimsUd1(), q.ud1, ic));
     }},
    {"LocTestUd1Ud2",
     [](const VariableCatalogue& c, const Query& q) {
         return c.GetVarFromLocTestUd1Ud2(q.facility, q.loc, q.test, q.ud1, q.ud2);
     },
     [](const VariableRecord& r, const Query& q, bool ic) {
         return same(r.gLimsLocation(), q.loc, ic) && same(r.gLimsTest(), q.test, ic) &&
                same(r.gLimsUd1(), q.ud1, ic) && same(r.gLimsUd2(), q.ud2, ic);
     }},
    {"LocTestUd1Ud2Ud3",
     [](const VariableCatalogue& c, const Query& q) {
         return c.GetVarFromLocTestUd1Ud2Ud3(q.facility, q.loc, q.test, q.ud1, q.ud2, q.ud3);
     },
     [](const VariableRecord& r, const Query& q, bool ic) {
         return same(r.gLimsLocation(), q.loc, ic) && same(r.gLimsTest(), q.test, ic) &&
                same(r.gLimsUd1(), q.ud1, ic) && same(r.gLimsUd2(), q.ud2, ic) &&
                same(r.gLimsUd3(), q.ud3, ic);
     }},
};

// Every key in key order; the facility part must equal the requested key exactly.
QString walkAll(const VariableCatalogue& catalogue, const FinderCase& finder, const Query& query) {
    // Keys() order is the order the finders must return keys in, joined by tabs; no match gives an
    // empty string.
    QStringList found;
    for (const QString& key : catalogue.Keys()) {
        const QStringList parts = key.split(u'~');
        // Compared exactly in both case modes, so a differently spelled facility finds nothing
        // even when codes are folded.
        if (parts[0] != query.facility)
            continue;
        // The id goes in as text, the same string overload the named tests use.
        const Record record = catalogue.GetVarRecord(parts[0], parts[1]);
        if (finder.matches(*record, query, catalogue.IgnoreCase()))
            found << parts[0] + u'~' + parts[1];
    }
    return found.join(u'\t');
}

// ---- Random catalogues -------------------------------------------------------------------------

const QStringList Facilities{u"PLANT1"_s, u"Plant2"_s, u"P3"_s};
// Adds spellings beyond the stored facilities and one name no record carries, so misses by
// facility are tested too.
const QStringList QueryFacilities{u"PLANT1"_s, u"PLANT2"_s, u"Plant2"_s, u"P3"_s, u"NONE"_s};
const QStringList Locations{u""_s, u"LOC1"_s, u"loc1"_s, u"Loc1"_s, u"LOC2"_s, u"O'BRIEN"_s};
// Test fields mix separators, an empty part, a case variant and "PHxCOD", which splits only on
// lower-case 'x'.
const QStringList Tests{u""_s,       u"PH"_s,      u"ph"_s,  u"PH,COD"_s, u"cod,PH"_s,
                        u"PH;COD"_s, u"PH,,COD"_s, u"TSS"_s, u"PHxCOD"_s, u"2:PH"_s};
const QStringList TestCodes{u""_s,    u"PH"_s,     u"ph"_s,   u"COD"_s, u"cod"_s,
                            u"TSS"_s, u"PH,COD"_s, u"2:PH"_s, u"X"_s};
const QStringList Uds{u""_s, u"A"_s, u"a"_s, u"B"_s};
// Includes the empty separator, which keeps the test field whole, and both cases of x.
const QStringList Separators{u","_s, u";"_s, u""_s, u"x"_s, u"X"_s, u":"_s};

const QString& pick(QRandomGenerator& random, const QStringList& list) {
    // bounded(n) returns a value in [0, n), so the list must not be empty; Keys() holds at least
    // the first 250 records whenever it is picked.
    return list[static_cast<qsizetype>(random.bounded(static_cast<int>(list.size())))];
}

void addRandomRecords(VariableCatalogue& catalogue, QRandomGenerator& random, qint32 firstId, qint32 count) {
    for (qint32 id = firstId; id < firstId + count; ++id) {
        const Codes codes{pick(random, Locations), pick(random, Tests), pick(random, Uds), pick(random, Uds),
                          pick(random, Uds)};
        // The facility is drawn apart from the id, so one id can appear under several facilities.
        catalogue.AddRecord(makeRecord(pick(random, Facilities), id, codes));
    }
}

// Half the queries take the codes of a stored variable (one element of its test field, maybe in
// lower case), so that every finder meets matches; the rest are drawn from the code lists.
Query randomQuery(QRandomGenerator& random, const VariableCatalogue& catalogue) {
    Query query{pick(random, QueryFacilities),
                pick(random, Locations),
                pick(random, TestCodes),
                pick(random, Uds),
                pick(random, Uds),
                pick(random, Uds),
                pick(random, Separators)};
    if (random.bounded(2) == 0)
        return query;
    const QStringList parts = pick(random, catalogue.Keys()).split(u'~');
    const Record record = catalogue.GetVarRecord(parts[0], parts[1]);
    const QStringList elements =
        record->gLimsTest().split(query.separator.isEmpty() ? u","_s : query.separator);
    // The stored record's codes, with the whole test field half the time and one element
    // otherwise; UD1 is blanked a quarter of the time to reach LocTestLud1's any-UD1 rule.
    query = {parts[0],
             record->gLimsLocation(),
             random.bounded(2) == 0 ? record->gLimsTest() : pick(random, elements),
             random.bounded(4) == 0 ? QString() : record->gLimsUd1(),
             record->gLimsUd2(),
             record->gLimsUd3(),
             query.separator};
    // Lower-casing the location a quarter of the time gives matches that only folding finds in the
    // ignore-case run and misses in the match-case run.
    if (random.bounded(4) == 0)
        query.loc = query.loc.toLower();
    return query;
}

class CatalogueAgainstWalk : public ::testing::TestWithParam<bool> {};

TEST_P(CatalogueAgainstWalk, EveryFinderAnswersAsTheWalkOverAllKeys) {
    const bool ignoreCase = GetParam();
    // A fixed seed per mode draws the same catalogue and queries on every run, so a failure
    // repeats.
    QRandomGenerator random(ignoreCase ? 47105 : 1027);
    VariableCatalogue catalogue(ignoreCase);
    catalogue.Reset(400);
    // 250 records with ids 1000 to 1249.
    addRandomRecords(catalogue, random, 1000, 250);

    for (int round = 0; round < 2; ++round) {
        for (const FinderCase& finder : Finders) {
            int answered = 0;
            // 600 queries per finder per round; a failure message lists every query field.
            for (int i = 0; i < 600; ++i) {
                const Query query = randomQuery(random, catalogue);
                const QString expected = walkAll(catalogue, finder, query);
                ASSERT_EQ(finder.indexed(catalogue, query), expected)
                    << finder.name << " round " << round << " facility " << query.facility.toStdString()
                    << " loc " << query.loc.toStdString() << " test " << query.test.toStdString() << " ud "
                    << query.ud1.toStdString() << "/" << query.ud2.toStdString() << "/"
                    << query.ud3.toStdString() << " separator '" << query.separator.toStdString() << "'";
                answered += expected.isEmpty() ? 0 : 1;
            }
            // Guards against draws that rarely match, which would let a finder pass while
            // answering nothing.
            EXPECT_GT(answered, 20) << finder.name << ": too few queries match to prove anything";
        }
        // Records added after the first searches are found too, in their key order.
        addRandomRecords(catalogue, random, 5000, 150);
    }
}

// Runs the whole test once per case mode, named MatchCase and IgnoreCase.
INSTANTIATE_TEST_SUITE_P(CaseSwitch, CatalogueAgainstWalk, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("IgnoreCase") : std::string("MatchCase");
                         });

// ---- Named cases ------------------------------------------------------------------------------

class CatalogueMatchTest : public ::testing::Test {
protected:
    // Five records: 12 with lower-case "loc1"; 40 and 41 sharing LOC1/PH, with only 40 having UD1
    // "A"; the same codes under PLANT2; and 50 with the two-element test "PH,COD".
    static void fill(VariableCatalogue& catalogue) {
        catalogue.Reset(8);
        catalogue.AddRecord(makeRecord(u"PLANT1"_s, 12, {u"loc1"_s, u"PH"_s}));
        catalogue.AddRecord(makeRecord(u"PLANT1"_s, 40, {u"LOC1"_s, u"PH"_s, u"A"_s}));
        catalogue.AddRecord(makeRecord(u"PLANT1"_s, 41, {u"LOC1"_s, u"PH"_s}));
        catalogue.AddRecord(makeRecord(u"PLANT2"_s, 12, {u"LOC1"_s, u"PH"_s}));
        catalogue.AddRecord(makeRecord(u"PLANT1"_s, 50, {u"LOC1"_s, u"PH,COD"_s}));
    }
};

TEST_F(CatalogueMatchTest, MatchCaseKeepsLowerCaseLocationsApart) {
    VariableCatalogue catalogue(false);
    fill(catalogue);
    EXPECT_EQ(catalogue.GetVarFromLocTest(u"PLANT1"_s, u"loc1"_s, u"PH"_s), u"PLANT1~12"_s);
    // Two variables with equal codes, in key order; PLANT2~12 has them too but is another facility.
    const QStringList keys = catalogue.Keys();
    // The order of 40 and 41 is read from Keys() rather than assumed.
    const QString both = keys.indexOf(u"PLANT1~40"_s) < keys.indexOf(u"PLANT1~41"_s)
                             ? u"PLANT1~40\tPLANT1~41"_s
                             : u"PLANT1~41\tPLANT1~40"_s;
    EXPECT_EQ(catalogue.GetVarFromLocTest(u"PLANT1"_s, u"LOC1"_s, u"PH"_s), both);
    EXPECT_EQ(catalogue.GetVarFromLocTest(u"PLANT2"_s, u"LOC1"_s, u"PH"_s), u"PLANT2~12"_s);
    EXPECT_EQ(catalogue.GetVarFromLocTest(u"PLANT1"_s, u"Loc1"_s, u"PH"_s), QString());
    EXPECT_EQ(catalogue.GetVarFromLocTest(u"plant1"_s, u"LOC1"_s, u"PH"_s), QString()); // facility is exact
    // Codes no variable of the facility has are answered before any search.
    EXPECT_TRUE(catalogue.MayHaveLocTest(u"PLANT2"_s, catalogue.LocTestCodes(u"LOC1"_s, u"PH"_s)));
    // Same test code but a lower-case location, which PLANT2 lacks in match-case mode; PLANT3 has
    // no records at all.
    EXPECT_FALSE(catalogue.MayHaveLocTest(u"PLANT2"_s, catalogue.LocTestCodes(u"loc1"_s, u"PH"_s)));
    EXPECT_FALSE(catalogue.MayHaveLocTest(u"PLANT3"_s, catalogue.LocTestCodes(u"LOC1"_s, u"PH"_s)));
}

TEST_F(CatalogueMatchTest, IgnoreCaseFoldsCodesAndFields) {
    VariableCatalogue catalogue(true);
    fill(catalogue);
    // LocTest ignores UD1, so 40 is found along with 12 and 41; a set is compared because key
    // order is not fixed here.
    const QStringList entries = catalogue.GetVarFromLocTest(u"PLANT1"_s, u"Loc1"_s, u"ph"_s).split(u'\t');
    EXPECT_EQ(QSet<QString>(entries.begin(), entries.end()),
              (QSet<QString>{u"PLANT1~12"_s, u"PLANT1~40"_s, u"PLANT1~41"_s}));
    EXPECT_EQ(catalogue.GetVarFromLocTest(u"plant1"_s, u"LOC1"_s, u"PH"_s), QString());
    // Beyond ASCII, upper case may change a code's length: ß is SS.
    catalogue.AddRecord(makeRecord(u"PLANT3"_s, 7, {u"Straße"_s, u"pH"_s}));
    for (const QString& location : {u"STRASSE"_s, u"straße"_s, u"Strasse"_s})
        EXPECT_EQ(catalogue.GetVarFromLocTest(u"PLANT3"_s, location, u"Ph"_s), u"PLANT3~7"_s)
            << location.toStdString();
    // "STRASS" folds to a shorter code than "STRASSE", so it must not match.
    EXPECT_EQ(catalogue.GetVarFromLocTest(u"PLANT3"_s, u"STRASS"_s, u"PH"_s), QString());
}

TEST_F(CatalogueMatchTest, SplitTestFindersTakeWholeElements) {
    VariableCatalogue catalogue(false);
    fill(catalogue);
    // "COD" is a whole element of "PH,COD"; "CO" is only part of one.
    EXPECT_EQ(catalogue.GetVarFromLocTestL(u"PLANT1"_s, u"LOC1"_s, u"COD"_s, u","_s), u"PLANT1~50"_s);
    EXPECT_EQ(catalogue.GetVarFromLocTestL(u"PLANT1"_s, u"LOC1"_s, u"CO"_s, u","_s), QString());
    // Split at ';', the field "PH,COD" stays one element, equal to the code.
    EXPECT_EQ(catalogue.GetVarFromLocTestL(u"PLANT1"_s, u"LOC1"_s, u"PH,COD"_s, u";"_s), u"PLANT1~50"_s);
    // PLANT1~40 has a UD1, so only the UD1-aware member finds it.
    EXPECT_FALSE(catalogue.GetVarFromLocTestL(u"PLANT1"_s, u"LOC1"_s, u"PH"_s, u","_s).contains(u"~40"_s));
    EXPECT_TRUE(
        catalogue.GetVarFromLocTestLud1(u"PLANT1"_s, u"LOC1"_s, u"PH"_s, u""_s, u","_s).contains(u"~40"_s));
    // With UD1 "A" only 40 is left: 41 and 50 have an empty UD1, and 12's "loc1" differs in
    // match-case mode.
    EXPECT_EQ(catalogue.GetVarFromLocTestLud1(u"PLANT1"_s, u"LOC1"_s, u"PH"_s, u"A"_s, u","_s),
              u"PLANT1~40"_s);
}

TEST_F(CatalogueMatchTest, GetVarRecordBuildsAnUpperCaseKey) {
    VariableCatalogue catalogue(false);
    fill(catalogue);
    // Lower-case "plant1" still finds the record added as PLANT1; the int and string id overloads
    // reach the same record.
    ASSERT_NE(catalogue.GetVarRecord(u"plant1"_s, 40), nullptr);
    EXPECT_EQ(catalogue.GetVarRecord(u"plant1"_s, u"40"_s)->gLimsUd1(), u"A"_s);
    EXPECT_EQ(catalogue.GetVarRecord(u"PLANT1"_s, 99), nullptr);
    EXPECT_EQ(catalogue.GetVarRecord(QString(), QString()), nullptr);
    // A facility differing only in case maps to the existing key PLANT1~40, so the add is refused.
    EXPECT_FALSE(catalogue.AddRecord(makeRecord(u"plant1"_s, 40, {u"X"_s, u"Y"_s})));
    EXPECT_EQ(catalogue.GetVarRecord(u"PLANT1"_s, 40)->gLimsLocation(), u"LOC1"_s); // the first stays
}

TEST_F(CatalogueMatchTest, EmptyCatalogueMatchesNothing) {
    VariableCatalogue catalogue(true);
    // Queried before any Reset or add: no records, so no match.
    EXPECT_EQ(catalogue.GetVarFromLocTest(u"PLANT1"_s, QString(), QString()), QString());
    // Reset(0) leaves Count at 0, and a finder given every code still finds nothing.
    catalogue.Reset(0);
    EXPECT_EQ(catalogue.Count(), 0);
    EXPECT_EQ(catalogue.GetVarFromLocTestUd1Ud2(u"PLANT1"_s, u"A"_s, u"B"_s, u"C"_s, u"D"_s), QString());
}

} // namespace
