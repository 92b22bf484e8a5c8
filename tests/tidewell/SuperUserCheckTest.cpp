// The super-user check against the stand-in user table, on SQLite and on PostgreSQL.

#include "tidewell/SuperUserCheck.h"

#include "sql/DbConnection.h"
#include "support/PostgresTestDatabase.h"
#include "support/StandInDatabases.h"
#include "support/TestSupport.h"
#include "tidewell/PasswordDecoding.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Answer = SuperUserCheck::Answer;

// Turns an answer into its enumerator's name for the failure messages below; a value outside the
// four cases falls through the switch to "?".
const char* AnswerName(Answer answer) {
    switch (answer) {
    case Answer::Accepted:
        return "Accepted";
    case Answer::InvalidCredentials:
        return "InvalidCredentials";
    case Answer::NotSuperUser:
        return "NotSuperUser";
    case Answer::DatabaseFailure:
        return "DatabaseFailure";
    }
    return "?";
}

// Each clear text, the null string among them, decodes back from its encoding. Decoding gives no
// value for text never encoded, for the encoding missing its last or its first character, for a
// lone brace, or for the null string, so only whole framed text is accepted.
TEST(PasswordScrambleTest, DecodesWhatItEncodesAndRefusesUnframedText) {
    const StandInPasswordScramble scramble;
    EXPECT_EQ(StandInPasswordScramble::Encode(u"TIDEWELL"_s), u"{%xst(t{{}"_s);
    for (const QString& clear : {u"TIDEWELL"_s, u" shift 2 "_s, u"!~{}'\"é"_s, QString()})
        EXPECT_EQ(scramble.Decode(StandInPasswordScramble::Encode(clear)), clear);
    for (const QString& stored : {u"TIDEWELL"_s, u"{%xst(t{{"_s, u"%xst(t{{}"_s, u"{"_s, QString()})
        EXPECT_EQ(scramble.Decode(stored), std::nullopt) << stored.toStdString();
}

class SuperUserCheckTest : public testing::TestWithParam<DbBackend> {
protected:
    // For PostgreSQL, K47105_REQUIRE_TEST_PG runs first; then a set with facility PLANT1 must be
    // ready and RIROZIR must connect, or the test stops here.
    void SetUp() override {
        if (GetParam() == DbBackend::Postgres)
            K47105_REQUIRE_TEST_PG();
        mSet = MakeStandInTidewell(GetParam(), {u"PLANT1"_s});
        ASSERT_TRUE(mSet->IsReady());
        mRoot = mSet->Connect(u"RIROZIR"_s);
        ASSERT_TRUE(mRoot);
    }

    // The values go in as bound parameters, so a name holding an apostrophe is stored as it is;
    // USER is quoted because it is a reserved word in SQL.
    void addUser(const QString& name, const QString& storedPassword, const QString& type) {
        mRoot->Run(u"INSERT INTO \"USER\" (USERNAME, Password, usertype) VALUES (?, ?, ?)"_s,
                   {name, storedPassword, type});
    }

    std::unique_ptr<StandInTidewell> mSet;
    std::unique_ptr<DbConnection> mRoot;
    StandInPasswordScramble mScramble;
};

// Name and password match without regard to case or surrounding spaces. A wrong password gives
// InvalidCredentials even for a non-super user, so the password is checked before the type, and
// the type keeps its case, since a user typed super gets NotSuperUser. A stored password that does
// not decode, or none at all, refuses even its exact text. SUPERVISOR and OPERATOR are rows the
// set already holds.
TEST_P(SuperUserCheckTest, AnswersForEachNameAndPassword) {
    addUser(u"O'BRIEN"_s, StandInPasswordScramble::Encode(u"Quote"_s), u"Super"_s);
    addUser(u"LOWERTYPE"_s, StandInPasswordScramble::Encode(u"X"_s), u"super"_s);
    addUser(u"PLAIN"_s, u"UNSCRAMBLED"_s, u"Super"_s);
    addUser(u"NOPASSWORD"_s, QString(), u"Super"_s);

    const struct {
        QString name;
        QString password;
        Answer expected;
    } cases[] = {
        {u"SUPERVISOR"_s, u"TIDEWELL"_s, Answer::Accepted},
        {u"supervisor"_s, u"tidewell"_s, Answer::Accepted},
        {u"  Supervisor "_s, u" TideWell  "_s, Answer::Accepted},
        {u"SUPERVISOR"_s, u"TIDEWEL"_s, Answer::InvalidCredentials},
        {u"OPERATOR"_s, u"shift 2"_s, Answer::NotSuperUser},
        {u"OPERATOR"_s, u"shift"_s, Answer::InvalidCredentials},
        {u"NOBODY"_s, u"TIDEWELL"_s, Answer::InvalidCredentials},
        {QString(), u"TIDEWELL"_s, Answer::InvalidCredentials},
        {u"SUPERVISOR"_s, u"   "_s, Answer::InvalidCredentials},
        {u"o'brien"_s, u"quote"_s, Answer::Accepted},
        {u"X' OR '1'='1"_s, u"TIDEWELL"_s, Answer::InvalidCredentials},
        {u"SUPERVISOR' --"_s, u"TIDEWELL"_s, Answer::InvalidCredentials},
        {u"LOWERTYPE"_s, u"x"_s, Answer::NotSuperUser},
        {u"PLAIN"_s, u"UNSCRAMBLED"_s, Answer::InvalidCredentials},
        {u"NOPASSWORD"_s, u"X"_s, Answer::InvalidCredentials},
    };
    // One check serves every case, over the same connection that holds the inserted rows.
    const SuperUserCheck check(*mRoot, mScramble);
    for (const auto& c : cases) {
        const Answer answer = check.Check(c.name, c.password);
        EXPECT_EQ(answer, c.expected)
            << c.name.toStdString() << " / " << c.password.toStdString() << ": " << AnswerName(answer);
    }
}

// A closed connection is reported as DatabaseFailure rather than as a credential answer, even for
// a name and password accepted on an open one.
TEST_P(SuperUserCheckTest, AClosedConnectionIsADatabaseFailure) {
    mRoot->Close();
    EXPECT_EQ(SuperUserCheck(*mRoot, mScramble).Check(u"SUPERVISOR"_s, u"TIDEWELL"_s),
              Answer::DatabaseFailure);
}

INSTANTIATE_TEST_SUITE_P(Backends, SuperUserCheckTest,
                         testing::Values(DbBackend::Sqlite, DbBackend::Postgres), BackendParamName);

} // namespace
