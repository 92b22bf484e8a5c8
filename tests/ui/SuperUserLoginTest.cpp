// The super-user login window over the SQLite stand-in's user table.

#include "NextModal.h"
#include "UiProcess.h"
#include "sql/DbConnection.h"
#include "support/StandInDatabases.h"
#include "support/TestSupport.h"
#include "tidewell/PasswordDecoding.h"
#include "tidewell/SuperUserCheck.h"
#include "ui/ImportDialogs.h"
#include "ui/SuperUserLoginDialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The exact texts of the two refusals; each rejected case compares the recorded box prompt to one
// of these character for character.
const QString InvalidText = u"Access Denied - Invalid Username or Password"_s;
const QString NotSuperText = u"Access Denied - You need to have Super User priviledges"_s;

class SuperUserLoginTest : public testing::Test {
protected:
    // One SqliteTidewell set with the single facility PLANT1 is built for the whole suite and
    // shared by every test; only the connection and the recording process objects are made anew
    // per test.
    static void SetUpTestSuite() { sSet = std::make_unique<SqliteTidewell>(QStringList{u"PLANT1"_s}); }
    static void TearDownTestSuite() { sSet.reset(); }

    // A failed ASSERT here ends SetUp, so the test body does not run.
    void SetUp() override {
        ASSERT_TRUE(sSet->IsReady());
        mRoot = sSet->Connect(u"RIROZIR"_s);
        ASSERT_TRUE(mRoot);
    }

    // Both boxes are cleared before typing, so a second fill in the same window replaces the first
    // try's text instead of appending to it; a missing box fails and returns from this helper
    // only.
    static void fill(QWidget* window, const QString& name, const QString& password) {
        auto* nameBox = window->findChild<QLineEdit*>(u"username"_s);
        auto* passwordBox = window->findChild<QLineEdit*>(u"password"_s);
        ASSERT_TRUE(nameBox && passwordBox);
        nameBox->clear();
        passwordBox->clear();
        QTest::keyClicks(nameBox, name);
        QTest::keyClicks(passwordBox, password);
    }

    static std::unique_ptr<StandInTidewell> sSet;
    UiProcess mProcess;
    std::unique_ptr<DbConnection> mRoot;
};

std::unique_ptr<StandInTidewell> SuperUserLoginTest::sSet;

// The dialog is shown without exec(), so clicking OK runs the check and returns at once; an
// accepted case must leave Accepted as the result and no box, and a refused case must leave the
// window up with one exclamation box.
TEST_F(SuperUserLoginTest, OkShowsTheAnswerOfTheCheckAndClosesOnlyForASuperUser) {
    const struct {
        QString name;
        QString password;
        QString box; // empty: accepted
    } cases[] = {
        {u"supervisor"_s, u"tidewell"_s, {}},
        {u"OPERATOR"_s, u"SHIFT 2"_s, NotSuperText},
        {u"NOBODY"_s, u"TIDEWELL"_s, InvalidText},
        {u"SUPERVISOR"_s, u"TIDEWEL"_s, InvalidText},
        {QString(), u"TIDEWELL"_s, InvalidText},
        {u"SUPERVISOR"_s, QString(), InvalidText},
        {u"SUPERVISOR' --"_s, u"TIDEWELL"_s, InvalidText},
        {u"' OR ''='"_s, u"TIDEWELL"_s, InvalidText},
    };
    StandInPasswordScramble scramble;
    const SuperUserCheck check(*mRoot, scramble);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " / " + c.password.toStdString());
        // Cleared for each case, so the size check counts only the box this case raised.
        mProcess.boxes.boxes.clear();
        SuperUserLoginDialog dialog(check);
        dialog.show();
        fill(&dialog, c.name, c.password);
        QTest::mouseClick(dialog.findChild<QPushButton*>(u"btnOK"_s), Qt::LeftButton);
        if (c.box.isEmpty()) {
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_TRUE(mProcess.boxes.boxes.isEmpty());
            continue;
        }
        EXPECT_TRUE(dialog.isVisible());
        ASSERT_EQ(mProcess.boxes.boxes.size(), 1);
        EXPECT_EQ(mProcess.boxes.boxes[0].prompt, c.box);
        EXPECT_EQ(mProcess.boxes.boxes[0].style, MessageBoxHandler::vbExclamation);
    }
}

// NextModal answers the window that AskSuperUserCredentials runs in its exec(). The first Return
// carries a wrong password and must leave the window open; the second carries a name padded with
// spaces and a password in mixed case, and the test expects that to be accepted with the name
// returned trimmed. The braces end NextModal before the expectations, so its destructor checks
// first that the window came.
TEST_F(SuperUserLoginTest, AWrongTryLeavesTheWindowOpenForAnother) {
    QString userName;
    bool asked = false;
    {
        NextModal answer([&](QWidget* window) {
            fill(window, u"supervisor"_s, u"wrong"_s);
            QTest::keyClick(window, Qt::Key_Return);
            EXPECT_TRUE(window->isVisible());
            fill(window, u"  supervisor "_s, u"TideWell"_s);
            QTest::keyClick(window, Qt::Key_Return);
        });
        asked = ImportDialogs::AskSuperUserCredentials(nullptr, *mRoot, userName);
    }
    EXPECT_TRUE(asked);
    EXPECT_EQ(userName, u"supervisor"_s);
    // Only the first, wrong try may raise a box.
    ASSERT_EQ(mProcess.boxes.boxes.size(), 1);
    EXPECT_EQ(mProcess.boxes.boxes[0].prompt, InvalidText);
}

TEST_F(SuperUserLoginTest, CancelEscapeAndTheCloseBoxAllCancel) {
    for (const auto& way : CancellingWaysOut(u"btnCancel"_s)) {
        QString userName;
        // Starts true, so a false afterwards shows the call itself reported the cancel.
        bool asked = true;
        {
            NextModal answer([&](QWidget* window) {
                // Valid credentials are typed first, so each way out must cancel even when OK
                // would have succeeded.
                fill(window, u"SUPERVISOR"_s, u"TIDEWELL"_s);
                way(window);
            });
            asked = ImportDialogs::AskSuperUserCredentials(nullptr, *mRoot, userName);
        }
        EXPECT_FALSE(asked);
        EXPECT_TRUE(userName.isEmpty());
    }
    EXPECT_TRUE(mProcess.boxes.boxes.isEmpty());
}

TEST_F(SuperUserLoginTest, HelpShowsItsPageAndTheWindowStays) {
    StandInPasswordScramble scramble;
    const SuperUserCheck check(*mRoot, scramble);
    SuperUserLoginDialog dialog(check);
    dialog.show();
    // F1 and the Help button's mnemonic reach only the active window, so the test waits for
    // activation before the key.
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QTest::mouseClick(dialog.findChild<QPushButton*>(u"btnHelpMe"_s), Qt::LeftButton);
    QTest::keyClick(&dialog, Qt::Key_F1);
    // The button and F1 each record topic 12057 once, giving two equal entries.
    EXPECT_EQ(mProcess.windows.helpPages, QStringList(2, mProcess.helpPage(u"12057"_s)));
    EXPECT_TRUE(dialog.isVisible());
}

} // namespace
