#pragma once

#include <QDialog>

class QLineEdit;
class SuperUserCheck;

// Asks for the name and password of a Tidewell super user before an interactive import and keeps
// asking until the check accepts them or the user cancels (Cancel, Escape or the close box).
class SuperUserLoginDialog : public QDialog {
    Q_OBJECT
public:
    explicit SuperUserLoginDialog(const SuperUserCheck& check, QWidget* parent = nullptr);

    // The name as entered, without surrounding blanks.
    QString userName() const;

private:
    void tryLogin();

    const SuperUserCheck& mCheck;
    QLineEdit* mUserName;
    QLineEdit* mPassword;
};
