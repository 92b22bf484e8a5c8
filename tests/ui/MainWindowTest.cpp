/*
 * Checks the main window in a fresh home after a successful start-up. It covers the activity list
 * at load, saving with and without a password, the list's line limit and the status bar,
 * cancelling an import with Escape, greyed items and exit. Actions are reached by object name
 * through trigger. Besides the activity lines the shared fixture gathers, logLines collects each
 * line given to the logger, so a test can tell which lines reach the log and which stay in the
 * list. A running import is simulated by calling Begin, FacilityStarted and End on the progress
 * display directly.
 */
#include "ui/MainWindow.h"

#include "InteractiveHome.h"
#include "NextModal.h"
#include "logging/LogWriter.h"
#include "logging/MessageBoxHandler.h"
#include "support/TestSupport.h"
#include "ui/ConfigPasswordDialog.h"
#include "ui/ImportProgressDisplay.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QTest>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

const QString NoDesignation = u"WARNING : No designation has been made for this collector instance. Use "
                              u"'Configuration\\Collector Configuration' to set it."_s;
const QString ConfigurationHelp =
    u"Go to 'Help\\Chapters\\Step-by-step Configuration Instructions' for configuration help"_s;

class MainWindowTest : public InteractiveHome {
protected:
    void SetUp() override {
        InteractiveHome::SetUp();
        ASSERT_TRUE(StartUp());
        // Set after start-up, so logLines holds only the lines written during the test.
        gLogger->setLineListener([this](const QString& line) { logLines << line; });
    }
    // A failed ASSERT here leaves only this helper; the calling test goes on.
    void trigger(MainWindow& window, const QString& name) {
        QAction* action = window.findChild<QAction*>(name);
        ASSERT_NE(action, nullptr) << name.toStdString();
        action->trigger();
    }
    QListView* list(MainWindow& window) { return window.findChild<QListView*>(u"lstActivityLog"_s); }

    QStringList logLines;
};

class InterfaceIdAtLoad : public MainWindowTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(InterfaceIdAtLoad, WarnsInTheListOnlyWhenNoCollectorIsDesignated) {
    const QString id = QString::fromLatin1(GetParam());
    // Set before Load, which reads it and decides whether the warning lines are added.
    gConfig->item(u"TIDEWELL\\R7_SERVER_INTERFACE_ID"_s, id);
    MainWindow window(windows);
    window.Load();
    QStringList expected{u"Configuration loaded from "_s + ConfigPath()};
    // "0" means no collector is designated, which adds the warning and the help line.
    if (id == u"0"_s)
        expected << NoDesignation << ConfigurationHelp;
    EXPECT_EQ(activity, expected);
    EXPECT_EQ(list(window)->model()->rowCount(), expected.size());
    // The warnings go to the list only.
    EXPECT_TRUE(logLines.contains(expected.first()));
    // The loading line reaches the log, but the warning does not.
    EXPECT_FALSE(logLines.contains(NoDesignation));
}

INSTANTIATE_TEST_SUITE_P(Designation, InterfaceIdAtLoad, ::testing::Values("0", "5"));

TEST_F(MainWindowTest, SaveReportsSuccessAndACancelledPassword) {
    MainWindow window(windows);
    // An unsaved value, which the save must write to the file.
    gConfig->item(u"K47105\\DB_CONN_SOURCE"_s, u"lims01"_s);
    trigger(window, u"mnuSaveConfig"_s);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].prompt, u"Saved successfully"_s);
    EXPECT_EQ(boxes[0].style, MessageBoxHandler::vbInformation);
    EXPECT_TRUE(TestSupport::ReadLines(ConfigPath()).join(u'\n').contains(u"lims01"_s));

    // Protected: the password window comes; cancelling it leaves the file as it was.
    gConfig->item(u"OPTIONS\\PASSWORD_PROTECT_CONFIG"_s, u"YES"_s);
    // A second value, which must not reach the file once the password is cancelled.
    gConfig->item(u"K47105\\DB_CONN_SOURCE"_s, u"lims02"_s);
    {
        NextModal cancel([](QWidget* dialog) {
            EXPECT_EQ(dialog->objectName(), u"CommonAskForConfigPassword"_s);
            // Escape cancels the password dialog, and the save is refused with a second box.
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        trigger(window, u"mnuSaveConfig"_s);
    }
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[1].prompt, u"Unable to save configuration"_s);
    EXPECT_EQ(boxes[1].style, MessageBoxHandler::vbExclamation);
    EXPECT_FALSE(TestSupport::ReadLines(ConfigPath()).join(u'\n').contains(u"lims02"_s));
}

TEST_F(MainWindowTest, ActivityListEmptiesPastItsLimitAndKeepsTheLastLineInView) {
    MainWindow window(windows);
    window.show();
    QListView* view = list(window);
    // 20000 lines, the most the list keeps.
    for (int line = 1; line <= 20000; ++line)
        windows.Activity().Add(u"line "_s + QString::number(line));
    // Lets the view update its current row to the last line.
    QCoreApplication::processEvents();
    EXPECT_EQ(view->model()->rowCount(), 20000);
    EXPECT_EQ(view->currentIndex().row(), 19999);
    EXPECT_EQ(view->currentIndex().data().toString(), u"line 20000"_s);

    // The 20001st line empties the list; the row count is checked without processing events.
    windows.Activity().Add(u"line 20001"_s);
    EXPECT_EQ(view->model()->rowCount(), 0);
    windows.Activity().Add(u"after"_s);
    QCoreApplication::processEvents();
    ASSERT_EQ(view->model()->rowCount(), 1);
    EXPECT_EQ(view->currentIndex().data().toString(), u"after"_s);

    // A clicked line shows in the status bar.
    windows.Activity().Add(u"second"_s);
    QCoreApplication::processEvents();
    // Row 0 is now "after", since "second" came later.
    const QRect first = view->visualRect(view->model()->index(0, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_EQ(window.findChild<QLabel*>(u"StatusBar1"_s)->text(), u"after"_s);
}

// A line longer than the status bar ends in "…" before the import's progress, whole in its tip.
TEST_F(MainWindowTest, AClickedLongLineIsCutWithAnEllipsisBeforeTheProgress) {
    MainWindow window(windows);
    // 700 pixels wide, so the line below cannot fit in the status bar.
    window.resize(700, 400);
    window.show();
    window.Progress().Begin();
    window.Progress().FacilityStarted(1, 2, u"North Plant (PLANT1)"_s);
    // "Wrote " and 8 copies of a 38-character phrase make 310 characters.
    const QString longLine = u"Wrote "_s + QString(u"value of a variable with a long name, "_s).repeated(8);
    windows.Activity().Add(longLine);
    QCoreApplication::processEvents();
    QListView* view = list(window);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->model()->index(view->model()->rowCount() - 1, 0)).center());
    QCoreApplication::processEvents();
    auto* status = window.findChild<QLabel*>(u"StatusBar1"_s);
    EXPECT_TRUE(status->text().endsWith(u'…')) << status->text().toStdString();
    // The text before the ellipsis is the start of the line.
    EXPECT_TRUE(longLine.startsWith(status->text().chopped(1)));
    EXPECT_EQ(status->toolTip(), longLine);
    // The cut label ends before the progress display starts.
    EXPECT_LE(status->geometry().right(), window.Progress().geometry().left());
    EXPECT_LE(status->fontMetrics().horizontalAdvance(status->text()), status->contentsRect().width());
    // Ends the simulated run so the window is not destroyed while importing.
    window.Progress().End();
}

// Escape stops a running import from wherever the focus is, also after the menus were used from
// the keyboard (Alt+H opens Help, Escape closes it, Escape leaves the menu bar).
TEST_F(MainWindowTest, EscapeCancelsTheRunningImportFromAnywhereInTheWindow) {
    const struct {
        const char* where;
        std::function<void(MainWindow&)> before;
    } cases[] = {
        {"activity list", [this](MainWindow& window) { list(window)->setFocus(); }},
        {"Cancel Import button",
         [](MainWindow& window) { window.findChild<QWidget*>(u"btnCancelImport"_s)->setFocus(); }},
        {"after the menus",
         [](MainWindow& window) {
             // Alt+H opens the Help menu. Each Escape goes to the open popup if there is one,
             // otherwise to the focus or the window.
             QTest::keyClick(&window, Qt::Key_H, Qt::AltModifier);
             for (int escape = 0; escape < 2; ++escape) {
                 QWidget* target = QApplication::activePopupWidget();
                 if (!target)
                     target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
                 QTest::keyClick(target, Qt::Key_Escape);
             }
             // Both Escapes together leave no popup open.
             EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
         }},
    };
    // A fresh window for each case, so no state carries over from the one before.
    for (const auto& [where, before] : cases) {
        SCOPED_TRACE(where);
        MainWindow window(windows);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        window.Progress().Begin();
        window.Progress().FacilityStarted(1, 1, u"North"_s);
        before(window);
        // Escape goes to whatever has the focus after the case's steps.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        QTest::keyClick(target, Qt::Key_Escape);
        EXPECT_TRUE(window.Progress().CancelRequested());
        window.Progress().End();
    }
}

// A greyed item says why: what it waits for, or that its window comes later.
TEST_F(MainWindowTest, GreyedItemsSayWhy) {
    MainWindow window(windows);
    // Four items that are not yet available; each says in its tip that it comes in a later
    // version.
    for (const QString& name : {u"mnuMorvellSettings"_s, u"mnuNTActLog"_s, u"mnuUploadDef"_s, u"setup"_s}) {
        QAction* item = window.findChild<QAction*>(name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        EXPECT_FALSE(item->isEnabled());
        EXPECT_TRUE(item->toolTip().contains(u"later version"_s)) << item->toolTip().toStdString();
    }
    EXPECT_TRUE(
        window.findChild<QAction*>(u"mnuMorvellSettings"_s)->statusTip().contains(u"later version"_s));
    // During a run the three items are disabled, and their tips name the running import.
    window.Progress().Begin();
    for (const QString& name : {u"mnuFileImportAll"_s, u"mnuSaveConfig"_s, u"wizard"_s}) {
        QAction* item = window.findChild<QAction*>(name);
        EXPECT_FALSE(item->isEnabled());
        EXPECT_TRUE(item->toolTip().contains(u"running import"_s)) << item->toolTip().toStdString();
    }
    window.Progress().End();
    // After End the running-import reason is gone.
    EXPECT_FALSE(window.findChild<QAction*>(u"mnuFileImportAll"_s)->toolTip().contains(u"running import"_s));
}

TEST_F(MainWindowTest, ExitEndsWithoutSavingOrAsking) {
    MainWindow window(windows);
    window.show();
    // An unsaved change, which exit must neither write nor ask about.
    gConfig->item(u"K47105\\DB_CONN_SOURCE"_s, u"unsaved"_s);
    bool closed = false;
    QObject::connect(&window, &MainWindow::closed, [&] { closed = true; });
    trigger(window, u"exit"_s);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_FALSE(TestSupport::ReadLines(ConfigPath()).join(u'\n').contains(u"unsaved"_s));
}

} // namespace
