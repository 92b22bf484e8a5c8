/*
 * Checks the connection-string parser in three ways. A parameterised table of texts checks
 * single-key lookups, including quoting and repeated keys. A plain test checks the named accessors
 * and the ordered leftover pairs. Another checks Masked, which returns the text with every
 * password value replaced by ###. Each check builds a fresh DbConnectionString or calls the static
 * Masked, so no state is shared between cases.
 */
#include "sql/DbConnectionString.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// label is only streamed into the failure message. Test names come from the case index, because
// labels contain blanks that gtest does not accept in names.
struct ParseCase {
    const char* label;
    QString text;
    QString key;
    QString expected;
};

class DbConnectionStringParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(DbConnectionStringParse, GivesTheValueOfTheKey) {
    const ParseCase& c = GetParam();
    // A key that is absent yields a null QString, as the "missing key" case expects.
    EXPECT_EQ(DbConnectionString(c.text).value(c.key), c.expected) << c.label;
}

// Quoted values keep ';' and '='. Inside a quoted value, a doubled closing quote or brace stands
// for one character, so "a;b""c" reads as a;b"c.
INSTANTIATE_TEST_SUITE_P(
    Cases, DbConnectionStringParse,
    ::testing::Values(
        ParseCase{"plain", u"Provider=SQLite;Data Source=/data;Initial Catalog=RIROZIR;"_s,
                  u"Initial Catalog"_s, u"RIROZIR"_s},
        ParseCase{"key in any case, blanks trimmed", u" provider = PostgreSQL ; DATA SOURCE= db:5432 ;"_s,
                  u"Data Source"_s, u"db:5432"_s},
        ParseCase{"blank before the equals sign", u"Provider=SQLNCLI;OLE DB Services =-2;"_s,
                  u"OLE DB Services"_s, u"-2"_s},
        ParseCase{"double quotes keep ; and a doubled quote", u"Password=\"a;b\"\"c\";User ID=u"_s,
                  u"Password"_s, u"a;b\"c"_s},
        ParseCase{"single quotes", u"Password='x=y; z';User ID=u"_s, u"Password"_s, u"x=y; z"_s},
        ParseCase{"braces keep ; and a doubled brace", u"Driver={My;Driver}}};Server=s"_s, u"Driver"_s,
                  u"My;Driver}"_s},
        ParseCase{"the last of a repeated key wins",
                  u"Provider=SQLNCLI;Data Source=first;Application Name=47105;Data Source=second"_s,
                  u"Data Source"_s, u"second"_s},
        ParseCase{"missing key", u"Provider=SQLite;"_s, u"Password"_s, QString()},
        ParseCase{"segment without =", u"Provider=SQLite;garbage;User ID=u"_s, u"User ID"_s, u"u"_s}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// Named keys get their own accessors. Every other key lands in otherPairs.
TEST(DbConnectionString, GivesTheNamedFieldsAndTheRestInOrder) {
    const DbConnectionString cs(
        u"Provider=SQLNCLI;Persist Security Info=False;Data Source=SRV;Initial "
        u"Catalog=PLANT_2;User ID=VODAZU;Password=pw;Application Name=47105;Port=1433;"
        u"Persist Security Info=True"_s);
    EXPECT_EQ(cs.Provider(), u"SQLNCLI"_s);
    EXPECT_EQ(cs.DataSource(), u"SRV"_s);
    EXPECT_EQ(cs.InitialCatalog(), u"PLANT_2"_s);
    EXPECT_EQ(cs.UserId(), u"VODAZU"_s);
    EXPECT_EQ(cs.Password(), u"pw"_s);
    // Order is by first appearance, with the last value of a repeated key. Persist Security Info
    // comes first but ends up True.
    const QList<QPair<QString, QString>> others{
        {u"Persist Security Info"_s, u"True"_s}, {u"Application Name"_s, u"47105"_s}, {u"Port"_s, u"1433"_s}};
    EXPECT_EQ(cs.otherPairs(), others);
}

// Text outside password values is kept as written, including a blank before '='. The old value,
// with its quotes or braces and any blanks after '=', becomes ###. An empty password is masked
// too, and a string without one comes back unchanged.
TEST(DbConnectionString, MaskedHidesEveryPasswordAndKeepsTheRest) {
    const struct {
        QString text;
        QString masked;
    } cases[] = {
        {u"Provider=SQLNCLI;Data Source=S;User ID=VODAZU;Password=abcde;OLE DB Services =-2;"_s,
         u"Provider=SQLNCLI;Data Source=S;User ID=VODAZU;Password=###;OLE DB Services =-2;"_s},
        {u"Driver={X};PWD={se;cr}}et};pwd = \"q\";Uid=u"_s, u"Driver={X};PWD=###;pwd =###;Uid=u"_s},
        {u"Provider=SQLite;Password="_s, u"Provider=SQLite;Password=###"_s},
        {u"Provider=SQLite;Data Source=/x"_s, u"Provider=SQLite;Data Source=/x"_s},
        // Every key named for a password: Access's database password, PASSWD, driver-specific ones.
        {u"Provider=Microsoft.Jet.OLEDB.4.0;Jet OLEDB:Database Password=mdbpw;Mode=Read"_s,
         u"Provider=Microsoft.Jet.OLEDB.4.0;Jet OLEDB:Database Password=###;Mode=Read"_s},
        {u"PASSWD=a;SSLPassword=b;ProxyPwd={c};Port=5432"_s,
         u"PASSWD=###;SSLPassword=###;ProxyPwd=###;Port=5432"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DbConnectionString::Masked(c.text), c.masked) << qPrintable(c.text);
}

} // namespace
