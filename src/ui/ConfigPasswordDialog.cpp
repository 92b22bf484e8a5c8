/*
 * Asks for the current configuration password before changes are saved. OK checks the text with
 * IsConfigurationPassword: a wrong one shows a message and leaves the dialog open for another try,
 * while a right one clears mCancelPressed and accepts. Cancel rejects without touching
 * mCancelPressed, and Help opens its topic while the dialog stays up.
 */
#include "ui/ConfigPasswordDialog.h"

#include "core/HelpTopics.h"
#include "core/ProcessObjects.h"
#include "logging/MessageBoxHandler.h"
#include "ui/DialogParts.h"
#include "ui/ThemeIcons.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ConfigPasswordDialog::ConfigPasswordDialog(QWidget* parent)
    : QDialog(parent)
    , mPassword(new QLineEdit(this)) {
    setObjectName(u"CommonAskForConfigPassword"_s);
    setWindowTitle(u"Configuration is password protected"_s);
    mPassword->setObjectName(u"pOld"_s);
    // The entry is masked, and its text is read only when OK is pressed.
    mPassword->setEchoMode(QLineEdit::Password);
    mPassword->setAccessibleName(u"Current Password"_s);
    auto* frame = new QGroupBox(u"Current Password"_s, this);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(mPassword);
    auto* note = new QLabel(
        u"You must provide current password in order to save any changes to the current configuration."_s,
        this);
    note->setWordWrap(true);

    auto* ok = new QPushButton(ThemeIcons::Get(u"ok"_s), u"&OK"_s, this);
    ok->setObjectName(u"btnOK"_s);
    ok->setToolTip(u"Attempts logon to selected facility based on specified credentials"_s);
    ok->setDefault(true);
    auto* cancel = new QPushButton(ThemeIcons::Get(u"cancel"_s), u"&Cancel"_s, this);
    cancel->setObjectName(u"btnCancel"_s);
    cancel->setToolTip(u"Exits Tidewell Client"_s);
    auto* help = new QPushButton(ThemeIcons::Get(u"help"_s), u"&Help"_s, this);
    help->setObjectName(u"btnHelpMe"_s);
    help->setToolTip(u"Displays help article"_s);
    connect(ok, &QPushButton::clicked, this, &ConfigPasswordDialog::tryPassword);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The help topic opens without closing or answering the dialog.
    connect(help, &QPushButton::clicked, this, [] { ShowHelpTopic(HelpTopics::ConfigurationPassword); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addWidget(note);
    layout->addLayout(buttons);
    // A floor of 400 pixels, set before the width is fitted to the title.
    setMinimumWidth(400);
    DialogParts::FitWidthToTitle(*this);
}

void ConfigPasswordDialog::tryPassword() {
    // A rejected password returns before mCancelPressed changes, so the dialog stays open and the
    // flag keeps its previous value.
    if (!IsConfigurationPassword(mPassword->text())) {
        gMsgBox->Show(u"Provided Current Password is invalid"_s, MessageBoxHandler::vbExclamation,
                      u"Invalid Password"_s);
        return;
    }
    // Cleared only on success and just before accept, so a caller that reads it after the dialog
    // closes sees it cleared only for a password that passed the check.
    mCancelPressed = false;
    accept();
}
