/*
 * Runs whole imports from the main window against a demo installation with two facility databases,
 * and checks what the user sees and what gets stored. The fixture starts the program in a fresh
 * home and builds the demo. It also fixes the import range in the configuration, so no date window
 * has to be answered. Each run is started by triggering a menu action, and the checks follow
 * directly, once the run is over. To act during a run, a test hooks the progress display's
 * valueWritten signal and, at the first written value, queues a user action on the event loop.
 * Results are judged from the collected activity lines and from row counts summed over both
 * databases.
 */
#include "InteractiveHome.h"
#include "NextModal.h"
#include "app/DemoInstallation.h"
#include "ui/ImportProgressDisplay.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Values in a demo facility's value tables.
int StoredValues(const QString& databaseFile) {
    // The sum of COUNT(*) over the seven value tables of one database file.
    int count = 0;
    {
        // The named connection stays apart from any default one. The inner block destroys db
        // before removeDatabase, so no handle to the connection is alive when it is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"stored-values"_s);
        db.setDatabaseName(databaseFile);
        // EXPECT rather than ASSERT, because gtest's fatal assertions work only in functions
        // returning void. If the open fails, every query below yields no row and the count stays
        // 0.
        EXPECT_TRUE(db.open());
        for (const QString& table : {u"DATATBL"_s, u"DATADD4"_s, u"DATADDH"_s, u"DATADD3"_s, u"DATADDF"_s,
                                     u"DATADD5"_s, u"DATADD1"_s}) {
            // A query that fails, for instance on a table that does not exist, gives no row, so
            // that table adds nothing.
            QSqlQuery query(u"SELECT COUNT(*) FROM "_s + table, db);
            if (query.next())
                count += query.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(u"stored-values"_s);
    return count;
}

// Every test here starts from a started program, a created demo and a fixed date range.
class InteractiveImport : public InteractiveHome {
protected:
    void SetUp() override {
        InteractiveHome::SetUp();
        ASSERT_TRUE(StartUp());
        DemoInstallation demo(home.path());
        // A failure to create the demo stops the test before any import is tried.
        ASSERT_NO_THROW(demo.Create(DemoInstallation::FindDbScripts()));
        // The configured range in place of the date window.
        const auto configured = [](const QDateTime& at) { return at.toString(u"MM-dd-yyyy HH:mm:ss"_s); };
        gConfig->item(u"OPTIONS\\NOIU\\ASKFORDATES\\HIDE_UI"_s, u"TRUE"_s);
        // The range runs from midnight of the day of the demo's first approval up to the moment of
        // set-up.
        gConfig->item(u"OPTIONS\\NOIU\\ASKFORDATES\\FIX_STARTDATE"_s,
                      configured(demo.FirstApproval().date().startOfDay()));
        gConfig->item(u"OPTIONS\\NOIU\\ASKFORDATES\\FIX_ENDDATE"_s, configured(QDateTime::currentDateTime()));
        // The two facility databases the demo creates; storedValues adds their counts.
        databases = {demo.DatabaseFolder() + u"/PLANT1.db"_s, demo.DatabaseFolder() + u"/PLANT2.db"_s};
    }
    int storedValues() const { return StoredValues(databases[0]) + StoredValues(databases[1]); }

    QStringList databases;
};

TEST_F(InteractiveImport, CancelKeepsWhatWasWrittenAndNoSecondImportStartsMeanwhile) {
    MainWindow window(windows);
    window.show();
    QAction* importAll = window.findChild<QAction*>(u"mnuFileImportAll"_s);
    qint32 writtenBeforeCancel = 0;
    bool lockedDuringRun = false;
    // Kept so the handler can be disconnected before the second, uninterrupted run.
    const auto interrupt =
        QObject::connect(&window.Progress(), &ImportProgressDisplay::valueWritten, [&](qint32 total) {
            // Acts once, at the first written value only; later totals return at once.
            if (total != 1)
                return;
            // Handled between two records, as a user's clicks and keys would be.
            QTimer::singleShot(0, &window, [&, total] {
                // The import, save and wizard actions must all be disabled while the run is on.
                lockedDuringRun = !importAll->isEnabled() &&
                                  !window.findChild<QAction*>(u"mnuSaveConfig"_s)->isEnabled() &&
                                  !window.findChild<QAction*>(u"wizard"_s)->isEnabled();
                // Both import actions are triggered during the run; the single "Import started."
                // counted below shows that neither began a second run.
                importAll->trigger();
                window.findChild<QAction*>(u"mnuTestImportAll"_s)->trigger();
                // Keys reach the active window only (the connect window had the keyboard).
                window.activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
                // Escape asks the running import to stop.
                QTest::keyClick(&window, Qt::Key_Escape);
                // Records the total written when the cancel was asked (1 here), which the stored
                // values must reach.
                writtenBeforeCancel = total;
            });
        });
    importAll->trigger();

    EXPECT_TRUE(lockedDuringRun);
    EXPECT_EQ(activity.count(u"Import started."_s), 1);
    EXPECT_EQ(activity.count(u"Import cancelled by user."_s), 1) << activity.join(u'\n').toStdString();
    // A cancelled run also ends with the error line, once.
    EXPECT_EQ(activity.count(u"Import terminated with error(s)."_s), 1);
    ASSERT_GE(writtenBeforeCancel, 1);
    // Values written before the cancel stay in the databases.
    EXPECT_GE(storedValues(), writtenBeforeCancel);
    EXPECT_FALSE(window.ImportRunning());
    EXPECT_TRUE(importAll->isEnabled());

    // A full run afterwards writes more than the cancelled one had.
    QObject::disconnect(interrupt);
    // The count after the cancelled run, which the full run must exceed.
    const int afterCancel = storedValues();
    activity.clear();
    importAll->trigger();
    EXPECT_EQ(activity.count(u"Import was successful."_s), 1) << activity.join(u'\n').toStdString();
    EXPECT_GT(storedValues(), afterCancel);
}

// Exit during a run must first cancel the import, and close the window only after the run has
// returned.
TEST_F(InteractiveImport, ExitDuringARunCancelsItAndEndsWhenItReturns) {
    MainWindow window(windows);
    window.show();
    int closed = 0;
    bool closedDuringRun = false;
    QObject::connect(&window, &MainWindow::closed, [&] { ++closed; });
    QObject::connect(&window.Progress(), &ImportProgressDisplay::valueWritten, [&](qint32 total) {
        if (total == 1)
            QTimer::singleShot(0, &window, [&] {
                window.findChild<QAction*>(u"mnuExit"_s)->trigger();
                // True only if closed was emitted before trigger returned, that is, while the
                // import was still running.
                closedDuringRun = closed > 0;
            });
    });
    window.findChild<QAction*>(u"mnuFileImportAll"_s)->trigger();
    // The window closed only after the run, exactly once, with no message box.
    EXPECT_FALSE(closedDuringRun);
    EXPECT_EQ(activity.count(u"Import cancelled by user."_s), 1);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(boxes.isEmpty());
}

// A test import in the window says, as the command line does, that it writes nothing; its progress
// shows only once the run starts, not while the date window is open.
TEST_F(InteractiveImport, TestImportSaysItWritesNothingAndShowsProgressOnlyOnceRunning) {
    // The date window is shown this time, so the progress display can be checked while it is open.
    gConfig->item(u"OPTIONS\\NOIU\\ASKFORDATES\\HIDE_UI"_s, u"FALSE"_s);
    MainWindow window(windows);
    window.show();
    bool progressShownDuringDates = true;
    bool progressShownDuringRun = false;
    QObject::connect(&window.Progress(), &ImportProgressDisplay::valueWritten,
                     [&] { progressShownDuringRun = window.Progress().isVisible(); });
    {
        // The callback acts on the date dialog once it is open; dates is scoped so that it ends
        // right after the trigger.
        NextModal dates([&](QWidget* dialog) {
            progressShownDuringDates = window.Progress().isVisible();
            auto* all = dialog->findChild<QComboBox*>(u"cboRelDateSetting"_s);
            all->setCurrentIndex(all->findText(u"ALL"_s));
            // setCurrentIndex does not emit activated in Qt, so it is emitted by hand for the
            // dialog to react as to a user's choice.
            emit all->activated(all->currentIndex());
            // Return accepts the dialog and lets the test run start.
            QTest::keyClick(dialog, Qt::Key_Return);
        });
        window.findChild<QAction*>(u"mnuTestImportAll"_s)->trigger();
    }
    EXPECT_FALSE(progressShownDuringDates);
    EXPECT_TRUE(progressShownDuringRun);
    // The display is hidden again once the run has ended.
    EXPECT_FALSE(window.Progress().isVisible());
    ASSERT_GE(activity.size(), 2);
    // indexOf gives -1 when the line is absent, which the next check catches.
    const int start = static_cast<int>(activity.indexOf(
        u"TEST IMPORT: nothing is written to Tidewell; the lines below show what an import would write."_s));
    EXPECT_GE(start, 0) << activity.join(u'\n').toStdString();
    // The test-import notice comes before the wait for the date range.
    EXPECT_LT(start, activity.indexOf(u"Waiting for user to select import date range ..."_s));
    EXPECT_TRUE(activity.last().startsWith(u"TEST IMPORT: nothing was written; an import would write "_s))
        << activity.last().toStdString();
    // The final line must report a non-zero count of values.
    EXPECT_FALSE(activity.last().startsWith(u"TEST IMPORT: nothing was written; an import would write 0 "_s));
    EXPECT_EQ(storedValues(), 0);
}

} // namespace
