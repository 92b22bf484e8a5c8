/*
 * Checks the message box built for each numeric style and the real box shown through the windows'
 * prompt. For each style, the cases give the expected set of standard buttons, the default button
 * and the answer that Escape yields. Build returns the box without showing it, so these are read
 * off directly. The RealMessageBox tests call ShowMessageBox, which returns only once the box is
 * answered. NextModal's callback acts on the open box by clicking or pressing keys, and the answer
 * returned is compared with MessageBoxHandler's codes.
 */
#include "NextModal.h"
#include "logging/MessageBoxHandler.h"
#include "support/TestSupport.h"
#include "ui/GuiWindows.h"
#include "ui/HelpViewer.h"
#include "ui/StandardMessageBox.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct BoxCase {
    int style;
    QList<QMessageBox::StandardButton> buttons;
    QMessageBox::StandardButton defaultButton;
    int escapeAnswer; // 0: Escape does not leave the box
};

// gtest uses this overload to print a case in failure messages.
void PrintTo(const BoxCase& box, std::ostream* out) {
    *out << "style " << box.style;
}

class MessageBoxStyles : public ::testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxStyles, ButtonsDefaultAndEscape) {
    const BoxCase& expected = GetParam();
    const auto box = StandardMessageBox::Build(nullptr, {u"Prompt"_s, expected.style, u"k47105"_s, {}}, {});
    QList<QMessageBox::StandardButton> buttons;
    for (QAbstractButton* button : box->buttons())
        buttons << box->standardButton(button);
    // The platform's button box decides the order on screen.
    QList<QMessageBox::StandardButton> wanted = expected.buttons;
    // Sorted on both sides, so only the set of buttons is compared, not their order.
    std::sort(buttons.begin(), buttons.end());
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(buttons, wanted);
    EXPECT_EQ(box->standardButton(box->defaultButton()), expected.defaultButton);
    EXPECT_EQ(StandardMessageBox::EscapeAnswer(expected.style), expected.escapeAnswer);
    // The Escape answer's position among the style's answers picks the expected button from the
    // case's list. The list must therefore follow the order of ButtonAnswers.
    if (expected.escapeAnswer != 0) {
        const qsizetype position =
            StandardMessageBox::ButtonAnswers(expected.style).indexOf(expected.escapeAnswer);
        EXPECT_EQ(box->standardButton(box->escapeButton()), expected.buttons[position]);
    }
}

using SB = QMessageBox;
// As the cases show, adding 256 to a style makes its second button the default and 512 its third:
// 33+256 defaults to Cancel, 2+512 to Ignore, and 36 and 292 to Yes and No.
INSTANTIATE_TEST_SUITE_P(
    StandardCodes, MessageBoxStyles,
    ::testing::Values(BoxCase{0, {SB::Ok}, SB::Ok, 1}, BoxCase{48 + 256, {SB::Ok}, SB::Ok, 1},
                      BoxCase{1, {SB::Ok, SB::Cancel}, SB::Ok, 2},
                      BoxCase{33 + 256, {SB::Ok, SB::Cancel}, SB::Cancel, 2},
                      BoxCase{2, {SB::Abort, SB::Retry, SB::Ignore}, SB::Abort, 0},
                      BoxCase{2 + 512, {SB::Abort, SB::Retry, SB::Ignore}, SB::Ignore, 0},
                      BoxCase{3, {SB::Yes, SB::No, SB::Cancel}, SB::Yes, 2},
                      BoxCase{3 + 512, {SB::Yes, SB::No, SB::Cancel}, SB::Cancel, 2},
                      BoxCase{36, {SB::Yes, SB::No}, SB::Yes, 7}, BoxCase{292, {SB::Yes, SB::No}, SB::No, 7},
                      BoxCase{4 + 512, {SB::Yes, SB::No}, SB::Yes, 7},
                      BoxCase{5 + 256, {SB::Retry, SB::Cancel}, SB::Cancel, 2},
                      BoxCase{6, {SB::Ok}, SB::Ok, 1}));

TEST(MessageBoxIcons, EachIconCode) {
    // Codes 0, 16, 32, 48 and 64 each give one icon.
    const QList<std::pair<int, QMessageBox::Icon>> icons{
        {0, SB::NoIcon}, {16, SB::Critical}, {32, SB::Question}, {48, SB::Warning}, {64, SB::Information}};
    for (const auto& [style, icon] : icons)
        EXPECT_EQ(StandardMessageBox::Build(nullptr, {u"x"_s, style, u"t"_s, {}}, {})->icon(), icon) << style;
}

// The real box through the windows' prompt: title, answers by click and by Escape, and Help.
class RealMessageBox : public ::testing::Test {
protected:
    // Every box gets the folder /nowhere/help and the context 12058, which make the help page
    // checked below.
    int show(int style, const std::optional<QString>& title = {}) {
        return windows.ShowMessageBox(u"Continue with the import?"_s, style, title, u"/nowhere/help"_s,
                                      12058);
    }
    GuiWindows windows;
};

TEST_F(RealMessageBox, AnswersTheButtonClickedAndEscape) {
    QString title;
    {
        NextModal answer([&](QWidget* box) {
            title = box->windowTitle();
            auto* messageBox = qobject_cast<QMessageBox*>(box);
            ASSERT_NE(messageBox, nullptr);
            // Clicking No ends the box with vbNo. The title is read first and must default to the
            // program name when none is given.
            messageBox->button(QMessageBox::No)->click();
        });
        EXPECT_EQ(show(MessageBoxHandler::vbYesNoCancel | MessageBoxHandler::vbQuestion),
                  MessageBoxHandler::vbNo);
    }
    EXPECT_EQ(title, u"k47105"_s);
    {
        NextModal escape([](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); });
        // Escape on a Yes/No box answers No, although the box has no Cancel button.
        EXPECT_EQ(show(MessageBoxHandler::vbYesNo, u"Question"_s), MessageBoxHandler::vbNo);
    }
}

TEST_F(RealMessageBox, AbortRetryIgnoreIsNotLeftByEscape) {
    bool stillOpen = false;
    NextModal answer([&](QWidget* box) {
        // Neither Escape nor close ends an Abort/Retry/Ignore box; Retry then ends it.
        QTest::keyClick(box, Qt::Key_Escape);
        box->close();
        stillOpen = box->isVisible();
        qobject_cast<QMessageBox*>(box)->button(QMessageBox::Retry)->click();
    });
    EXPECT_EQ(show(MessageBoxHandler::vbAbortRetryIgnore), MessageBoxHandler::vbRetry);
    EXPECT_TRUE(stillOpen);
}

// The help window comes over the box (the box blocks every other window).
TEST_F(RealMessageBox, HelpShowsTheContextsPageOverTheBoxAndTheBoxStays) {
    bool stillOpen = false;
    QUrl shown;
    NextModal answer([&](QWidget* box) {
        auto* messageBox = qobject_cast<QMessageBox*>(box);
        ASSERT_NE(messageBox, nullptr);
        // Help opens the help viewer as a child of the box, without closing the box.
        messageBox->button(QMessageBox::Help)->click();
        stillOpen = messageBox->isVisible();
        if (auto* help = messageBox->findChild<HelpViewer*>(); help && help->isVisible())
            shown = help->CurrentPage();
        messageBox->button(QMessageBox::Ok)->click();
    });
    // HelpButtonFlag adds the Help button to an OK/Cancel box.
    EXPECT_EQ(show(MessageBoxHandler::vbOKCancel | StandardMessageBox::HelpButtonFlag),
              MessageBoxHandler::vbOK);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(shown, QUrl::fromLocalFile(u"/nowhere/help/12058.html"_s));
}

} // namespace
