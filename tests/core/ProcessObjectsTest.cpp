/*
 * Exercises the process-wide objects of ProcessObjects against RecordingWindows, which records
 * list lines, clears, message boxes, password prompts and help pages. Each test starts a program
 * in a fresh home through StartedProgram and installs the recorder, so ReportActivity,
 * SaveConfiguration, ShowHelpTopic and the core's message boxes land in it; TearDown uninstalls
 * it. Log output is read back from gLogger's current file, and settings are changed through
 * gConfig between calls.
 */
#include "core/ProcessObjects.h"

#include "config/Configuration.h"
#include "core/CoreWindows.h"
#include "logging/LogWriter.h"
#include "logging/MessageBoxHandler.h"
#include "sql/DbConnection.h"
#include "support/RecordingWindows.h"
#include "support/StartedProgram.h"
#include "support/TestSupport.h"
#include "tidewell/ConnectionRoutines.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using FakeWindows = RecordingWindows;

// A started process in a fresh home, interactive, with fake windows.
class ProcessObjectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here stops the test before any windows are installed.
        ASSERT_TRUE(program.Ready());
        InstallWindows(&windows);
    }
    // Resetting to nullptr means no installed pointer outlives the windows member.
    void TearDown() override { InstallWindows(nullptr); }
    QStringList logMessages() const {
        QStringList result;
        for (const QString& line : TestSupport::ReadLines(gLogger->CurrentFile()))
            result << line.mid(11);
        return result;
    }

    StartedProgram program;
    FakeWindows windows;
};

TEST_F(ProcessObjectsTest, ReportActivityRespectsVerbosityInListAndLog) {
    // Level 3 is above this program's verbosity, so neither the list nor the log gets the line;
    // level 0 reaches both.
    ReportActivity(u"detail"_s, 3);
    EXPECT_TRUE(windows.lines.isEmpty());
    EXPECT_FALSE(logMessages().contains(u"detail"_s));
    ReportActivity(u"always"_s, 0);
    EXPECT_EQ(windows.lines, QStringList{u"always"_s});
    EXPECT_TRUE(logMessages().contains(u"always"_s));

    InstallWindows(nullptr); // no windows (the service): no list, the log still gets it
    ReportActivity(u"service"_s, 0);
    // The size stays 1 because only the earlier line was recorded.
    EXPECT_EQ(windows.lines.size(), 1);
    EXPECT_TRUE(logMessages().contains(u"service"_s));
}

TEST_F(ProcessObjectsTest, ActivityListIsEmptiedPast20000Lines) {
    // Logging is switched off so that the 20001 reports exercise only the list.
    gLogger->Enabled(false);
    for (int i = 0; i < 20000; ++i)
        ReportActivity(u"line"_s, 0);
    EXPECT_EQ(windows.lines.size(), 20000);
    ReportActivity(u"line 20001"_s, 0);
    // The 20001st line empties the list in a single clear instead of trimming it, and the new line
    // is not kept either.
    EXPECT_TRUE(windows.lines.isEmpty());
    EXPECT_EQ(windows.clears, 1);
}

// The installed windows are where the core's message boxes go, also from a handler created later.
TEST_F(ProcessObjectsTest, CoreMessageBoxesReachTheInstalledWindows) {
    // Without a server the open fails and reports through a box whose text starts with Error :.
    EXPECT_EQ(OpenSchemaOwnerConnection(false), nullptr); // no Tidewell server here
    ASSERT_EQ(windows.boxes.size(), 1);
    EXPECT_TRUE(windows.boxes[0].startsWith(u"Error :"_s));

    // A handler created after InstallWindows still routes its boxes to the installed recorder.
    CreateProcessObjects();
    gMsgBox->Show(u"Again"_s);
    EXPECT_EQ(windows.boxes.size(), 2);
    EXPECT_EQ(windows.boxes.last(), u"Again"_s);
}

TEST_F(ProcessObjectsTest, SaveRightAfterStartUpWritesTheClampedSettings) {
    // A fresh start already counts as a change, so the first save writes the file and reports its
    // path in the home.
    ASSERT_TRUE(gConfig->ChangeWasMade());
    ASSERT_TRUE(SaveConfiguration());
    EXPECT_TRUE(windows.lines.contains(u"Configuration saved to "_s + program.Home() + u"/k47105.xml"_s));
    EXPECT_FALSE(gConfig->ChangeWasMade());
    windows.lines.clear();
    EXPECT_TRUE(SaveConfiguration()); // nothing to save: no report
    EXPECT_TRUE(windows.lines.isEmpty());
}

TEST_F(ProcessObjectsTest, ProtectedSaveCancelledWritesNothing) {
    const QString path = program.Home() + u"/k47105.xml"_s;
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray original = before.readAll();
    before.close();

    gConfig->item(u"OPTIONS\\PASSWORD_PROTECT_CONFIG"_s, u"yes"_s); // not exactly YES: no prompt
    EXPECT_TRUE(SaveConfiguration());
    EXPECT_EQ(windows.passwordPrompts, 0);

    gConfig->item(u"OPTIONS\\PASSWORD_PROTECT_CONFIG"_s, u"YES"_s);
    // The verbosity change stays pending; saved is the file as the lowercase-yes save left it,
    // which already differs from original.
    gConfig->item(u"OPTIONS\\LOG_VERBOSITY"_s, u"5"_s);
    const QByteArray saved = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    windows.acceptPassword = false;
    // Declining the one prompt makes the save return false and leaves the file as it was.
    EXPECT_FALSE(SaveConfiguration());
    EXPECT_EQ(windows.passwordPrompts, 1);
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), saved);
    EXPECT_NE(saved, original);
}

TEST_F(ProcessObjectsTest, AuditUserFollowsTheWriteAsUser) {
    // With no argument the audit user is VIA_K47105; a given name replaces it.
    EXPECT_EQ(AuditUserName(), u"VIA_K47105"_s);
    EXPECT_EQ(AuditUserName(u"labuser"_s), u"labuser"_s);
}

TEST_F(ProcessObjectsTest, IgnoreCaseNeedsExactlyTrue) {
    // The comparison is case-sensitive: True fails and only TRUE passes.
    EXPECT_FALSE(IgnoreCaseDuringMatch());
    gConfig->item(u"TARGET\\IGNORECASEDURINGMATCH\\ENABLED"_s, u"True"_s);
    EXPECT_FALSE(IgnoreCaseDuringMatch());
    gConfig->item(u"TARGET\\IGNORECASEDURINGMATCH\\ENABLED"_s, u"TRUE"_s);
    EXPECT_TRUE(IgnoreCaseDuringMatch());
}

TEST_F(ProcessObjectsTest, HelpTopicsArePagesOfTheHelpFolder) {
    // gHelpFile is the help folder in the home, and a topic opens as folder/topic.html.
    EXPECT_EQ(gHelpFile, program.Home() + u"/help"_s);
    ShowHelpTopic(u"12056"_s);
    EXPECT_EQ(windows.helpPages, QStringList{program.Home() + u"/help/12056.html"_s});
}

} // namespace
