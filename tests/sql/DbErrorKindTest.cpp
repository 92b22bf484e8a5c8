// Which failures are a verdict on a value (refused alone) and which are about the server or the
// session (tried again, and stopping the run when they last).

#include "sql/DbError.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Kind = DbError::Kind;

// what only labels a failed expectation.
struct StateCase {
    QString state;
    Kind kind;
    const char* what;
};

// Classes 22 and 23 and P0001 are expected as refusals, resource, lock, transaction and time-out
// states as temporary, and connection and shutdown states as a lost session; an empty state,
// meaning no answer, also counts as lost.
TEST(DbErrorKindTest, SqlStates) {
    const StateCase cases[] = {
        {u"22001"_s, Kind::Refusal, "value too long"},
        {u"22003"_s, Kind::Refusal, "numeric value out of range"},
        {u"22P02"_s, Kind::Refusal, "invalid text representation"},
        {u"23505"_s, Kind::Refusal, "unique violation"},
        {u"23503"_s, Kind::Refusal, "foreign key violation"},
        {u"23514"_s, Kind::Refusal, "check violation"},
        {u"P0001"_s, Kind::Refusal, "a procedure's RAISE"},
        {u"53100"_s, Kind::Temporary, "disk full"},
        {u"53200"_s, Kind::Temporary, "out of memory"},
        {u"53300"_s, Kind::Temporary, "too many connections"},
        {u"57014"_s, Kind::Temporary, "statement time-out"},
        {u"57000"_s, Kind::Temporary, "operator intervention"},
        {u"40P01"_s, Kind::Temporary, "deadlock"},
        {u"40001"_s, Kind::Temporary, "serialization failure"},
        {u"40003"_s, Kind::Temporary, "statement completion unknown"},
        {u"55P03"_s, Kind::Temporary, "lock not available"},
        {u"25P02"_s, Kind::Temporary, "transaction aborted"},
        {u"42P01"_s, Kind::Temporary, "undefined table: not the value's fault"},
        {u"HYT00"_s, Kind::Temporary, "ODBC time-out"},
        {u"HYT01"_s, Kind::Temporary, "ODBC connection time-out"},
        {u"08006"_s, Kind::LostSession, "connection failure"},
        {u"08S01"_s, Kind::LostSession, "ODBC communication link failure"},
        {u"57P01"_s, Kind::LostSession, "admin shutdown"},
        {u"57P02"_s, Kind::LostSession, "crash shutdown"},
        {u"57P03"_s, Kind::LostSession, "cannot connect now"},
        {u"01002"_s, Kind::LostSession, "ODBC disconnect error"},
        {QString(), Kind::LostSession, "no answer at all"},
    };
    for (const StateCase& c : cases)
        EXPECT_EQ(DbError::OfSqlState(c.state), c.kind) << c.what;
}

TEST(DbErrorKindTest, SqliteResultCodes) {
    // Extended SQLite codes keep the primary code in their low byte, so 2067, 1555, 275 and 1811
    // each reduce to 19, the constraint code, and 3338 to 10, I/O; busy (5) and full (13) are
    // expected as a lost session, not temporary.
    const std::pair<int, Kind> cases[] = {
        {19, Kind::Refusal},     {2067, Kind::Refusal},     {1555, Kind::Refusal}, // constraint, unique, key
        {275, Kind::Refusal},    {1811, Kind::Refusal},     {18, Kind::Refusal},   // check, trigger, too big
        {20, Kind::Refusal},     {5, Kind::LostSession},    {13, Kind::LostSession}, // mismatch, busy, full
        {10, Kind::LostSession}, {3338, Kind::LostSession}, {1, Kind::Temporary}, // I/O, I/O extended, error
        {9, Kind::Temporary},                                                     // interrupted
    };
    for (const auto& [code, kind] : cases)
        EXPECT_EQ(DbError::OfSqliteCode(code), kind) << code;
}

// native is the driver's own error number, and message keeps the vendor prefix the driver adds.
struct OdbcCase {
    QString state;
    int native;
    QString message;
    Kind kind;
};

// The SQLSTATE alone cannot decide: 42000 is a refusal with 8114 or 50000 but temporary with 1105,
// and Oracle's HY000 splits by its ORA number into refusal, temporary and lost session.
TEST(DbErrorKindTest, OdbcDiagnostics) {
    const QString sqlServer = u"[Microsoft][ODBC Driver 18 for SQL Server][SQL Server]"_s;
    const QString oracle = u"[Oracle][ODBC][Ora]"_s;
    const OdbcCase cases[] = {
        {u"23000"_s, 2627, sqlServer + u"Violation of PRIMARY KEY constraint"_s, Kind::Refusal},
        {u"23000"_s, 2601, sqlServer + u"Cannot insert duplicate key row"_s, Kind::Refusal},
        {u"23000"_s, 547, sqlServer + u"The INSERT statement conflicted with the CHECK constraint"_s,
         Kind::Refusal},
        {u"22001"_s, 8152, sqlServer + u"String or binary data would be truncated."_s, Kind::Refusal},
        {u"22001"_s, 2628, sqlServer + u"String or binary data would be truncated in table"_s, Kind::Refusal},
        {u"22018"_s, 245, sqlServer + u"Conversion failed"_s, Kind::Refusal},
        {u"42000"_s, 8114, sqlServer + u"Error converting data type varchar to float."_s, Kind::Refusal},
        {u"42000"_s, 50000, sqlServer + u"The value is out of range (from the procedure)"_s, Kind::Refusal},
        {u"40001"_s, 1205, sqlServer + u"Transaction was deadlocked"_s, Kind::Temporary},
        {u"HY000"_s, 1222, sqlServer + u"Lock request time out period exceeded."_s, Kind::Temporary},
        {u"42000"_s, 1105, sqlServer + u"Could not allocate space: the filegroup is full"_s, Kind::Temporary},
        {u"HYT00"_s, 0, u"[unixODBC]Query timeout expired"_s, Kind::Temporary},
        {u"40003"_s, 0, u"Statement completion unknown"_s, Kind::Temporary},
        {u"08S01"_s, 10054, sqlServer + u"TCP Provider: Connection reset by peer"_s, Kind::LostSession},
        {u"23000"_s, 1, oracle + u"ORA-00001: unique constraint (X.PK) violated"_s, Kind::Refusal},
        {u"HY000"_s, 12899, oracle + u"ORA-12899: value too large for column"_s, Kind::Refusal},
        {u"HY000"_s, 20001, oracle + u"ORA-20001: value refused by the procedure"_s, Kind::Refusal},
        {u"HY000"_s, 60, oracle + u"ORA-00060: deadlock detected while waiting for resource"_s,
         Kind::Temporary},
        {u"HY000"_s, 1653, oracle + u"ORA-01653: unable to extend table"_s, Kind::Temporary},
        {u"HY000"_s, 3113, oracle + u"ORA-03113: end-of-file on communication channel"_s, Kind::LostSession},
        {u"23505"_s, 7, u"ERROR: duplicate key value violates unique constraint"_s, Kind::Refusal},
        {u"57014"_s, 7, u"ERROR: canceling statement due to statement timeout"_s, Kind::Temporary},
    };
    for (const OdbcCase& c : cases)
        EXPECT_EQ(DbError::OfOdbc(c.state, c.native, c.message), c.kind) << c.message.toStdString();
}

// The system's own numbers: a closed object means a lost session, a missing row is temporary, and
// a missing item or a generic failure is a refusal.
TEST(DbErrorKindTest, TheSystemsOwnNumbers) {
    EXPECT_EQ(DbError::OfOwnNumber(DbError::ObjectClosed), Kind::LostSession);
    EXPECT_EQ(DbError::OfOwnNumber(DbError::RowNotFound), Kind::Temporary);
    EXPECT_EQ(DbError::OfOwnNumber(DbError::ItemNotFound), Kind::Refusal);
    EXPECT_EQ(DbError::OfOwnNumber(DbError::GenericNumber), Kind::Refusal);
}

} // namespace
