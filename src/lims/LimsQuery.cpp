/*
 * Builds the SQL text that reads LIMS results from SAMPLES joined to TESTS on LIMS# for one
 * approval-date window. Build takes the identifier quoting from dialectType and the date literals
 * from literalType through DateLiteral, so the two settings may name different types.
 */
#include "lims/LimsQuery.h"

using namespace Qt::StringLiterals;

QString LimsQuery::DateLiteral(qint16 sourceType, const OleDate& date) {
    switch (sourceType) {
    case Oracle:
        // Oracle parses the text with an explicit 12-hour mask; the other types take the SQL form,
        // either quoted or between # signs.
        return u" TO_DATE('"_s + date.format(OleDate::Oracle12h) + u"', 'dd-Mon-yyyy HH:MI:SS AM') "_s;
    case SqlServer:
    case Sqlite:
        return u"'"_s + date.format(OleDate::Sql) + u"'"_s;
    case Access:
        return u"#"_s + date.format(OleDate::Sql) + u"#"_s;
    default:
        return {};
    }
}

QString LimsQuery::Build(const Settings& settings, const OleDate& start, const OleDate& end) {
    const bool access = settings.dialectType == Access;
    const QString owner = settings.tableOwner.trimmed();
    // An owner of "LAB" gives "LAB.SAMPLES,LAB.TESTS"; column references later in the text keep
    // the bare table names.
    const QString prefix = owner.isEmpty() ? QString() : owner + u'.';
    const QString tables = prefix + u"SAMPLES,"_s + prefix + u"TESTS"_s;

    QString sql = u"SELECT "_s + settings.locationColumn + u" as LOCCode, "_s + settings.testColumn +
                  u" as ACode, TESTS.APPROVEDDATE as ApprovedDate"_s;
    // LAB# and NOTE need quoting: Access brackets the whole table.column, while the other types
    // double-quote each part.
    sql += access ? u", [SAMPLES.LAB#] as LabNumber, SAMPLES.COLLECT_DATE as ColDate, TESTS.UNITS as Units, "
                    u"TESTS.REPORTEDRESULT as Result,"_s
                  : u", \"SAMPLES\".\"LAB#\" as LabNumber, SAMPLES.COLLECT_DATE as ColDate, TESTS.UNITS as "
                    u"Units, TESTS.REPORTEDRESULT as Result,"_s;
    // TESTCOMMENT is selected only when asked for, so a reader must not fetch that column
    // otherwise.
    if (settings.readTestComment)
        sql += u" TESTS.TESTCOMMENT as TESTCOMMENT,"_s;
    sql += access ? u" [SAMPLES.NOTE] as SAMPLENOTE, TESTS.DATA_QUALIFIER as DataQualifier, "_s
                  : u" \"SAMPLES\".\"NOTE\" as SAMPLENOTE, TESTS.DATA_QUALIFIER as DataQualifier, "_s;
    sql += u" TESTS.FLAG as TESTFLAG, TESTS.APPROVEDDATE from "_s + tables;
    sql += access ? u" where [SAMPLES.LIMS#]=[TESTS.LIMS#] and "_s
                  : u" where \"SAMPLES\".\"LIMS#\"=\"TESTS\".\"LIMS#\" and"_s;
    sql += u" TESTS.APPROVEDDATE >= "_s + DateLiteral(settings.literalType, start) +
           u" and TESTS.APPROVEDDATE < "_s + DateLiteral(settings.literalType, end) +
           u" and TESTS.REPORTEDRESULT is not null"_s;
    return sql;
}
