#pragma once

#include <QString>

class DbConnection;
class PasswordDecoding;

// Whether a name and password belong to a Tidewell super user, checked against the user table
// over the open root connection.
class SuperUserCheck {
public:
    enum class Answer {
        Accepted,
        InvalidCredentials, // empty field, unknown user or wrong password
        NotSuperUser,
        DatabaseFailure
    };

    SuperUserCheck(DbConnection& root, const PasswordDecoding& decoding);

    // The name is matched trimmed and in upper case; passwords compare trimmed, ignoring case.
    Answer Check(const QString& userName, const QString& password) const;

private:
    DbConnection& mRoot;
    const PasswordDecoding& mDecoding;
};
