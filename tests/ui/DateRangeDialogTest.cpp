// The two date-range windows: shortcuts, the UTC form's conversions and how each is left.

#include "ui/DateRangeDialog.h"

#include "../util/ScopedTimeZone.h"
#include "NextModal.h"
#include "UiProcess.h"
#include "config/ConfigKeyDefinitions.h"
#include "config/Configuration.h"
#include "support/StandInDatabases.h"
#include "support/TestSupport.h"
#include "ui/ImportDialogs.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Parses US slashed text; text that fails to parse gives a default OleDate rather than an error.
OleDate us(const QString& text) {
    return OleDate::parse(text, OleDate::UsSlashed).value_or(OleDate());
}

const OleDate May20 = us(u"05/20/2026 14:37:12"_s);

// Each call returns the same moment, so the dialog's present time stays fixed for the whole test.
DateRangeDialog::Clock fixedClock(const OleDate& now) {
    return [now] { return now; };
}

QString shown(QWidget* window, const char* name) {
    return window->findChild<QDateTimeEdit*>(QLatin1StringView(name))->text();
}

QString label(QWidget* window, const char* name) {
    return window->findChild<QLabel*>(QLatin1StringView(name))->text();
}

// The value is set as UTC, which has no daylight gaps, so a wall time such as 02:30 on a
// changeover night reaches the edit unchanged.
void enter(QWidget* window, const char* name, const QString& text) {
    window->findChild<QDateTimeEdit*>(QLatin1StringView(name))
        ->setDateTime(QDateTime(us(text).date(), us(text).timeOfDay(), Qt::UTC));
}

// Each test gets its own UiProcess, whose recorded help pages and boxes the tests read.
class DateRangeDialogTest : public testing::Test {
protected:
    UiProcess mProcess;
};

// Shortcut index 3 is YESTERDAY AND TODAY: start at midnight on 05/19 and end at the present time,
// shown to the minute as 14:37:00. One step down, LAST 7 DAYS ends at today's midnight and starts
// seven days earlier, on 05/13.
TEST_F(DateRangeDialogTest, OpensOnYesterdayAndTodayAndAChosenShortcutRefillsBothEnds) {
    DateRangeDialog dialog(fixedClock(May20));
    auto* shortcuts = dialog.findChild<QComboBox*>(u"cboRelDateSetting"_s);
    EXPECT_EQ(shortcuts->currentIndex(), 3);
    EXPECT_EQ(shown(&dialog, "dtStart"), u"05/19/2026 00:00:00"_s);
    EXPECT_EQ(shown(&dialog, "dtEnd"), u"05/20/2026 14:37:00"_s);

    QTest::keyClick(shortcuts, Qt::Key_Down);
    EXPECT_EQ(shortcuts->currentText(), u"LAST 7 DAYS"_s);
    EXPECT_EQ(dialog.start(), us(u"05/13/2026 00:00:00"_s));
    EXPECT_EQ(dialog.end(), us(u"05/20/2026 00:00:00"_s));

    // Edits after a shortcut are the user's; a start after the end is accepted as it is.
    enter(&dialog, "dtStart", u"06/01/2026 10:11:12"_s);
    EXPECT_EQ(dialog.start(), us(u"06/01/2026 10:11:12"_s));
}

// Return accepts, and the start handed back equals the text shown, with no daylight shift; each
// cancelling way out makes AskDateRange return false.
TEST_F(DateRangeDialogTest, ImportReturnsTheRangeShownAndEveryOtherWayOutCancels) {
    OleDate start;
    OleDate end;
    QString shownStart;
    bool imported = false;
    {
        // Answers the next modal window, the one AskDateRange opens; the braces end it after that
        // one call.
        NextModal answer([&](QWidget* window) {
            enter(window, "dtStart", u"03/08/2026 02:30:00"_s); // in a daylight-saving gap somewhere
            shownStart = shown(window, "dtStart");
            QTest::keyClick(window, Qt::Key_Return);
        });
        imported = ImportDialogs::AskDateRange(nullptr, start, end);
    }
    EXPECT_TRUE(imported);
    EXPECT_EQ(shownStart, u"03/08/2026 02:30:00"_s);
    EXPECT_EQ(start, us(shownStart));

    for (const auto& way : CancellingWaysOut(u"cancel"_s)) {
        NextModal answer(way);
        EXPECT_FALSE(ImportDialogs::AskDateRange(nullptr, start, end));
    }
}

// The help button records exactly one page and leaves the dialog visible.
TEST_F(DateRangeDialogTest, HelpShowsItsPageAndTheWindowStays) {
    DateRangeDialog dialog(fixedClock(May20));
    dialog.show();
    QTest::mouseClick(dialog.findChild<QPushButton*>(u"help"_s), Qt::LeftButton);
    EXPECT_EQ(mProcess.windows.helpPages, QStringList{mProcess.helpPage(u"12058"_s)});
    EXPECT_TRUE(dialog.isVisible());
}

// Collector 300 minutes behind UTC, the workstation in New York (240 behind in May).
class DateRangeUtcDialogTest : public DateRangeDialogTest {
protected:
    // Fixed offsets and names; the interface times below follow the workstation's rules instead,
    // since January converts with 5 hours rather than the 4 given here.
    DateRangeUtcDialog::Zones zones() const {
        DateRangeUtcDialog::Zones zones;
        zones.collectorOffsetMinutes = -300;
        zones.interfaceOffsetMinutes = -240;
        zones.collectorName = u"Central Standard Time"_s;
        zones.interfaceName = u"Eastern Standard Time"_s;
        return zones;
    }

    // Holds the process in New York time while the fixture lives, so May reads as daylight time
    // and January as standard time.
    ScopedTimeZone mNewYork{"America/New_York"};
};

// 14:37:12 in New York daylight time is 18:37:12 UTC and 13:37:12 at the collector, shown as
// 13:37:00; adding the collector's 5 hours back gives UTC labels of 05:00 for the midnight start
// and 18:37 for the end.
TEST_F(DateRangeUtcDialogTest, OpensInTheCollectorZoneWithItsPresentTime) {
    DateRangeUtcDialog dialog(zones(), fixedClock(May20));
    auto* zone = dialog.findChild<QComboBox*>(u"cboTimeZone"_s);
    EXPECT_EQ(zone->currentText(), u"Collector [Central Standard Time]"_s);
    EXPECT_EQ(zone->itemText(0), u"UTC [Greenwich Mean Time]"_s);
    EXPECT_EQ(zone->itemText(2), u"Interface [Eastern Standard Time]"_s);
    // 14:37:12 at the workstation is 13:37:12 at the collector.
    EXPECT_EQ(shown(&dialog, "dtStart"), u"05/19/2026 00:00:00"_s);
    EXPECT_EQ(shown(&dialog, "dtEnd"), u"05/20/2026 13:37:00"_s);
    EXPECT_EQ(label(&dialog, "UTC_Start"), u"05/19/2026 05:00:00"_s);
    EXPECT_EQ(label(&dialog, "UTC_End"), u"05/20/2026 18:37:00"_s);
}

// With start 05/20 08:00 and end 01/15 23:30, the collector adds 5 hours, carrying the end into
// 01/16; UTC leaves both; the interface adds 4 hours in May and 5 in January. The last row checks
// that the labels come back on returning to the collector.
TEST_F(DateRangeUtcDialogTest, TheUtcLabelsFollowEveryEditAndZoneChange) {
    DateRangeUtcDialog dialog(zones(), fixedClock(May20));
    auto* zone = dialog.findChild<QComboBox*>(u"cboTimeZone"_s);
    enter(&dialog, "dtStart", u"05/20/2026 08:00:00"_s);
    enter(&dialog, "dtEnd", u"01/15/2026 23:30:00"_s);
    const struct {
        int zone;
        const char16_t* start;
        const char16_t* end;
    } cases[] = {
        {DateRangeUtcDialog::CollectorZone, u"05/20/2026 13:00:00", u"01/16/2026 04:30:00"},
        {DateRangeUtcDialog::UtcZone, u"05/20/2026 08:00:00", u"01/15/2026 23:30:00"},
        // The workstation's own rules: daylight time in May, standard time in January.
        {DateRangeUtcDialog::InterfaceZone, u"05/20/2026 12:00:00", u"01/16/2026 04:30:00"},
        {DateRangeUtcDialog::CollectorZone, u"05/20/2026 13:00:00", u"01/16/2026 04:30:00"},
    };
    for (const auto& c : cases) {
        zone->setCurrentIndex(c.zone);
        SCOPED_TRACE(zone->currentText().toStdString());
        EXPECT_EQ(label(&dialog, "UTC_Start"), QString::fromUtf16(c.start));
        EXPECT_EQ(label(&dialog, "UTC_End"), QString::fromUtf16(c.end));
        EXPECT_EQ(dialog.utcStart(), us(QString::fromUtf16(c.start)));
        EXPECT_EQ(dialog.utcEnd(), us(QString::fromUtf16(c.end)));
    }
}

// Up then Down reselects the same shortcut, so it is applied again in UTC: the end becomes the UTC
// present, 18:37, and its UTC label matches.
TEST_F(DateRangeUtcDialogTest, AShortcutCountsFromThePresentTimeOfTheChosenZone) {
    DateRangeUtcDialog dialog(zones(), fixedClock(May20));
    dialog.findChild<QComboBox*>(u"cboTimeZone"_s)->setCurrentIndex(DateRangeUtcDialog::UtcZone);
    auto* shortcuts = dialog.findChild<QComboBox*>(u"cboRelDateSetting"_s);
    QTest::keyClick(shortcuts, Qt::Key_Up);   // YESTERDAY
    QTest::keyClick(shortcuts, Qt::Key_Down); // YESTERDAY AND TODAY again, now counted in UTC
    EXPECT_EQ(shown(&dialog, "dtEnd"), u"05/20/2026 18:37:00"_s);
    EXPECT_EQ(label(&dialog, "UTC_End"), u"05/20/2026 18:37:00"_s);
}

// The zone combo shows the collector name read from the configured Tidewell set; entries of 08:00
// at the collector come back as 13:00 UTC, and no message box appears.
TEST_F(DateRangeUtcDialogTest, AsksWithTheCollectorZoneNameFromTidewellAndReturnsUtc) {
    SqliteTidewell set({u"PLANT1"_s});
    ASSERT_TRUE(set.IsReady());
    DefineCommonKeys(*gConfig, QDateTime::currentDateTime(), u"k47105"_s);
    set.Configure(*gConfig);
    OleDate start;
    OleDate end;
    QString zoneShown;
    bool imported = false;
    {
        NextModal answer([&](QWidget* window) {
            zoneShown = window->findChild<QComboBox*>(u"cboTimeZone"_s)->currentText();
            enter(window, "dtStart", u"05/20/2026 08:00:00"_s);
            enter(window, "dtEnd", u"05/21/2026 08:00:00"_s);
            QTest::keyClick(window, Qt::Key_Return);
        });
        imported = ImportDialogs::AskDateRangeUtc(nullptr, 3, -300, -240, start, end);
    }
    EXPECT_TRUE(imported);
    EXPECT_EQ(zoneShown, u"Collector [Central Standard Time]"_s);
    EXPECT_EQ(start, us(u"05/20/2026 13:00:00"_s));
    EXPECT_EQ(end, us(u"05/21/2026 13:00:00"_s));
    EXPECT_TRUE(mProcess.boxes.boxes.isEmpty());
}

} // namespace
