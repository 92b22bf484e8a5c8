#include "ui/MainWindow.h"

#include "InteractiveHome.h"
#include "NextModal.h"
#include "logging/LogWriter.h"
#include "logging/MessageBoxHandler.h"
#include "support/TestSupport.h"
#include "ui/ConfigPasswordDialog.h"

#include <QAction>
#include <QLabel>
#include <QListView>
#include <QTest>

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
        gLogger->setLineListener([this](const QString& line) { logLines << line; });
    }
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
    gConfig->item(u"TIDEWELL\\R7_SERVER_INTERFACE_ID"_s, id);
    MainWindow window(windows);
    window.Load();
    QStringList expected{u"Configuration loaded from "_s + ConfigPath()};
    if (id == u"0"_s)
        expected << NoDesignation << ConfigurationHelp;
    EXPECT_EQ(activity, expected);
    EXPECT_EQ(list(window)->model()->rowCount(), expected.size());
    // The warnings go to the list only.
    EXPECT_TRUE(logLines.contains(expected.first()));
    EXPECT_FALSE(logLines.contains(NoDesignation));
}

INSTANTIATE_TEST_SUITE_P(Designation, InterfaceIdAtLoad, ::testing::Values("0", "5"));

TEST_F(MainWindowTest, SaveReportsSuccessAndACancelledPassword) {
    MainWindow window(windows);
    gConfig->item(u"K47105\\DB_CONN_SOURCE"_s, u"lims01"_s);
    trigger(window, u"mnuSaveConfig"_s);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].prompt, u"Saved successfully"_s);
    EXPECT_EQ(boxes[0].style, MessageBoxHandler::vbInformation);
    EXPECT_TRUE(TestSupport::ReadLines(ConfigPath()).join(u'\n').contains(u"lims01"_s));

    // Protected: the password window comes; cancelling it leaves the file as it was.
    gConfig->item(u"OPTIONS\\PASSWORD_PROTECT_CONFIG"_s, u"YES"_s);
    gConfig->item(u"K47105\\DB_CONN_SOURCE"_s, u"lims02"_s);
    {
        NextModal cancel([](QWidget* dialog) {
            EXPECT_EQ(dialog->objectName(), u"CommonAskForConfigPassword"_s);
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
    for (int line = 1; line <= 20000; ++line)
        windows.Activity().Add(u"line "_s + QString::number(line));
    QCoreApplication::processEvents();
    EXPECT_EQ(view->model()->rowCount(), 20000);
    EXPECT_EQ(view->currentIndex().row(), 19999);
    EXPECT_EQ(view->currentIndex().data().toString(), u"line 20000"_s);

    windows.Activity().Add(u"line 20001"_s);
    EXPECT_EQ(view->model()->rowCount(), 0);
    windows.Activity().Add(u"after"_s);
    QCoreApplication::processEvents();
    ASSERT_EQ(view->model()->rowCount(), 1);
    EXPECT_EQ(view->currentIndex().data().toString(), u"after"_s);

    // A clicked line shows in the status bar.
    windows.Activity().Add(u"second"_s);
    QCoreApplication::processEvents();
    const QRect first = view->visualRect(view->model()->index(0, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_EQ(window.findChild<QLabel*>(u"StatusBar1"_s)->text(), u"after"_s);
}

TEST_F(MainWindowTest, ExitEndsWithoutSavingOrAsking) {
    MainWindow window(windows);
    window.show();
    gConfig->item(u"K47105\\DB_CONN_SOURCE"_s, u"unsaved"_s);
    bool closed = false;
    QObject::connect(&window, &MainWindow::closed, [&] { closed = true; });
    trigger(window, u"exit"_s);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_FALSE(TestSupport::ReadLines(ConfigPath()).join(u'\n').contains(u"unsaved"_s));
}

} // namespace
