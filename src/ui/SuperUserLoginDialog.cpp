/*
 * Modal dialog that asks for a user name and password and checks them through the SuperUserCheck
 * it was given. OK does not close the dialog by itself: tryLogin runs the check and accepts only
 * on Accepted. The other outcomes leave the dialog open, with a warning for bad credentials or a
 * missing privilege. Cancel rejects, and userName gives the caller the trimmed name after exec.
 */
#include "ui/SuperUserLoginDialog.h"

#include "core/HelpTopics.h"
#include "core/ProcessObjects.h"
#include "logging/MessageBoxHandler.h"
#include "tidewell/SuperUserCheck.h"
#include "ui/DialogParts.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// mCheck is a reference, so the check must outlive the dialog.
SuperUserLoginDialog::SuperUserLoginDialog(const SuperUserCheck& check, QWidget* parent)
    : QDialog(parent)
    , mCheck(check)
    , mUserName(new QLineEdit(this))
    , mPassword(new QLineEdit(this)) {
    setObjectName(u"CommonUISuperUserLogin"_s);
    setWindowTitle(u"Must Provide Tidewell Super User Credentials"_s);
    mUserName->setObjectName(u"username"_s);
    mPassword->setObjectName(u"password"_s);
    mPassword->setEchoMode(QLineEdit::Password);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(u"&OK"_s, QDialogButtonBox::AcceptRole);
    ok->setObjectName(u"btnOK"_s);
    ok->setToolTip(u"Attempts logon to selected facility based on specified credentials"_s);
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(u"&Cancel"_s, QDialogButtonBox::RejectRole);
    cancel->setObjectName(u"btnCancel"_s);
    cancel->setToolTip(u"Exits Tidewell Client"_s);
    QPushButton* help = DialogParts::AddHelpButton(*buttons, HelpTopics::SuperUserLogin);
    help->setObjectName(u"btnHelpMe"_s);
    // The check decides when the window closes, not the button box.
    connect(ok, &QPushButton::clicked, this, &SuperUserLoginDialog::tryLogin);
    // Only the reject path goes through the button box. OK is wired straight to tryLogin.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DialogParts::Frame(u"Tidewell &User Name"_s, mUserName));
    layout->addWidget(DialogParts::Frame(u"Tidewell &Password"_s, mPassword));
    layout->addStretch();
    layout->addWidget(buttons);
    // The minimum width is about 50 average characters, and FitWidthToTitle may widen the dialog
    // further.
    setMinimumWidth(fontMetrics().averageCharWidth() * 50);
    DialogParts::FitWidthToTitle(*this);
    DialogParts::TabOrder({mUserName, mPassword, ok, cancel, help});
    mUserName->setFocus();
}

QString SuperUserLoginDialog::userName() const {
    // The name is trimmed here, while tryLogin passes the raw field text to the check.
    return mUserName->text().trimmed();
}

void SuperUserLoginDialog::tryLogin() {
    switch (mCheck.Check(mUserName->text(), mPassword->text())) {
    case SuperUserCheck::Answer::Accepted:
        accept();
        return;
    case SuperUserCheck::Answer::InvalidCredentials:
        gMsgBox->Show(u"Access Denied - Invalid Username or Password"_s, MessageBoxHandler::vbExclamation);
        return;
    case SuperUserCheck::Answer::NotSuperUser:
        gMsgBox->Show(u"Access Denied - You need to have Super User priviledges"_s,
                      MessageBoxHandler::vbExclamation);
        return;
    // Shows no message and leaves the dialog open for another try or Cancel.
    case SuperUserCheck::Answer::DatabaseFailure:
        return;
    }
}
