// Help asked for in a modal window: the modal window blocks every other window, so the help must
// be a window of its own, over it and usable while it stays open.

#include "InteractiveHome.h"
#include "NextModal.h"
#include "core/HelpTopics.h"
#include "ui/HelpViewer.h"
#include "ui/ImportDialogs.h"
#include "ui/MainWindow.h"

#include <QPushButton>
#include <QTest>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

class HelpOverModal : public InteractiveHome {};

TEST_F(HelpOverModal, ComesOverTheModalWindowAndItsCloseButtonWorksWhileThatStaysOpen) {
    ASSERT_TRUE(StartUp());
    gHelpFile = QStringLiteral(K47105_SOURCE_DIR) + u"/help"_s;
    MainWindow window(windows);
    window.show();
    QUrl shown;
    bool overTheDialog = false;
    bool closedByItsButton = false;
    bool dialogStayed = false;
    {
        NextModal dates([&](QWidget* dialog) {
            QTest::keyClick(dialog, Qt::Key_F1);
            auto* help = dialog->findChild<HelpViewer*>();
            if (!help || !help->isVisible() || !QTest::qWaitForWindowExposed(help)) {
                ADD_FAILURE() << "no help window of the dialog";
                dialog->close();
                return;
            }
            shown = help->CurrentPage();
            overTheDialog = help->windowHandle()->transientParent() == dialog->windowHandle();
            // Through the window system, where a window blocked by a modal one gets no clicks.
            auto* close = help->findChild<QPushButton*>(u"btnClose"_s);
            QTest::mouseClick(help->windowHandle(), Qt::LeftButton, {},
                              close->mapTo(help, close->rect().center()));
            closedByItsButton = !help->isVisible();
            dialogStayed = dialog->isVisible();
            dialog->close();
        });
        OleDate start;
        OleDate end;
        EXPECT_FALSE(ImportDialogs::AskDateRange(&window, start, end));
    }
    EXPECT_EQ(shown, QUrl::fromLocalFile(gHelpFile + u'/' + HelpTopics::DateRange + u".html"_s));
    EXPECT_TRUE(overTheDialog);
    EXPECT_TRUE(closedByItsButton);
    EXPECT_TRUE(dialogStayed);
}

} // namespace
