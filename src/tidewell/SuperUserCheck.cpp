/*
 * Looks up the user's row over the root connection, decodes the stored password and compares it
 * with the entered one. Only a user whose type reads exactly "Super", with that case, is accepted.
 */
#include "tidewell/SuperUserCheck.h"

#include "sql/DbConnection.h"
#include "tidewell/PasswordDecoding.h"
#include "util/CodedError.h"

#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

SuperUserCheck::SuperUserCheck(DbConnection& root, const PasswordDecoding& decoding)
    : mRoot(root)
    , mDecoding(decoding) {}

SuperUserCheck::Answer SuperUserCheck::Check(const QString& userName, const QString& password) const {
    const QString name = userName.trimmed().toUpper();
    const QString entered = password.trimmed().toUpper();
    if (name.isEmpty() || entered.isEmpty())
        return Answer::InvalidCredentials;
    QString storedPassword;
    QString userType;
    try {
        // Only the first matching row is used, and a database error here is the only failure
        // reported as DatabaseFailure.
        QSqlQuery query = mRoot.Run(u"select * from \"USER\" WHERE USERNAME=?"_s, {name});
        if (!query.next())
            return Answer::InvalidCredentials;
        const QSqlRecord row = query.record();
        storedPassword = row.value(u"Password"_s).toString();
        userType = row.value(u"usertype"_s).toString();
    } catch (const CodedError&) {
        return Answer::DatabaseFailure;
    }
    const std::optional<QString> clear = mDecoding.Decode(storedPassword);
    // Both sides are trimmed and upper-cased, so " secret" matches "SECRET"; a stored value the
    // decoding refuses counts as a wrong password.
    if (!clear || clear->trimmed().toUpper() != entered)
        return Answer::InvalidCredentials;
    return userType == "Super"_L1 ? Answer::Accepted : Answer::NotSuperUser;
}
