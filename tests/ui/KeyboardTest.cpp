// Every window as a keyboard and a screen reader meet it: Tab walks every control in the order
// the window shows them, and every control a user operates has a name.

#include "KeyboardWalk.h"
#include "UiProcess.h"
#include "core/ProcessObjects.h"
#include "model/VariableGatherer.h"
#include "sql/DbConnection.h"
#include "support/TestSupport.h"
#include "tidewell/PasswordDecoding.h"
#include "tidewell/SuperUserCheck.h"
#include "ui/AboutWindow.h"
#include "ui/ConfigPasswordDialog.h"
#include "ui/DateRangeDialog.h"
#include "ui/GuiWindows.h"
#include "ui/HelpViewer.h"
#include "ui/ImportProgressDisplay.h"
#include "ui/MainWindow.h"
#include "ui/StandardMessageBox.h"
#include "ui/SuperUserLoginDialog.h"
#include "ui/VariablePickerDialog.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A fixed "now", so the date windows open with the same values on every run.
OleDate fixedNow() {
    return OleDate::fromDateTime(QDateTime(QDate(2026, 5, 20), QTime(14, 37, 12)));
}

// Three variables in two facilities, so the picker's list and facility box have content.
QList<VariableDetails> pickerRows() {
    QList<VariableDetails> rows;
    for (const auto& [key, id, name] : {std::tuple{"NORTH", 101, "Acidity"}, std::tuple{"NORTH", 102, "Flow"},
                                        std::tuple{"SOUTH", 301, "Chlorine"}}) {
        VariableDetails row;
        row.facilityKey = QString::fromLatin1(key);
        row.facilityName = row.facilityKey;
        row.varId = id;
        row.name = QString::fromLatin1(name);
        rows << row;
    }
    return rows;
}

// What the windows read while open, for the life of one test.
struct Inputs {
    GuiWindows windows;
    VariableGatherer gatherer;
    DbConnection closedRoot;
    std::unique_ptr<PasswordDecoding> decoding = InstalledPasswordDecoding();
    // Members are built in declaration order, so closedRoot and *decoding exist before check takes
    // them by reference.
    SuperUserCheck check{closedRoot, *decoding};
};

struct WindowCase {
    const char* name;
    std::function<std::unique_ptr<QWidget>(Inputs&)> make;
    // An empty list marks a window whose Tab order is not checked.
    QStringList tabOrder; // from the control focused when the window opens
};

// Built once, on the first call, and kept for the process; ValuesIn reads the cases from it.
const QList<WindowCase>& Windows() {
    static const QList<WindowCase> windows{
        {"DatePicker",
         [](Inputs&) { return std::make_unique<DateRangeDialog>(fixedNow); },
         {u"cboRelDateSetting"_s, u"dtStart"_s, u"dtEnd"_s, u"wizard"_s, u"cancel"_s, u"help"_s}},
        {"DatePickerUtc",
         [](Inputs&) {
             DateRangeUtcDialog::Zones zones;
             zones.collectorName = u"Central Standard Time"_s;
             zones.interfaceName = u"Local"_s;
             return std::make_unique<DateRangeUtcDialog>(zones, fixedNow);
         },
         {u"cboRelDateSetting"_s, u"dtStart"_s, u"dtEnd"_s, u"wizard"_s, u"cancel"_s, u"help"_s,
          u"cboTimeZone"_s}},
        {"VariablePicker",
         [](Inputs& in) { return std::make_unique<VariablePickerDialog>(in.gatherer, pickerRows()); },
         {u"lpVars"_s, u"wizard"_s, u"addall"_s, u"removeall"_s, u"cancel"_s, u"help"_s, u"cboFacility"_s,
          u"txtSearch"_s, u"btnClearSearch"_s}},
        {"SuperUserLogin",
         [](Inputs& in) { return std::make_unique<SuperUserLoginDialog>(in.check); },
         {u"username"_s, u"password"_s, u"btnOK"_s, u"btnCancel"_s, u"btnHelpMe"_s}},
        {"ConfigPassword",
         [](Inputs&) { return std::make_unique<ConfigPasswordDialog>(); },
         {u"pOld"_s, u"btnOK"_s, u"btnCancel"_s, u"btnHelpMe"_s}},
        {"About",
         [](Inputs& in) { return std::make_unique<AboutWindow>(in.windows); },
         {u"btnClose"_s, u"lnkContents"_s, u"lnkReleaseNotes"_s}},
        {"Help",
         [](Inputs&) {
             auto viewer = std::make_unique<HelpViewer>();
             // A page from the source tree, so the viewer's text control has content to take
             // focus.
             viewer->ShowPage(QUrl::fromLocalFile(QStringLiteral(K47105_SOURCE_DIR) + u"/help/12058.html"_s));
             return viewer;
         },
         {u"helpText"_s, u"btnClose"_s}},
        {"MainWindow",
         [](Inputs& in) { return std::make_unique<MainWindow>(in.windows); },
         {u"lstActivityLog"_s}},
        {"MainWindowImporting",
         [](Inputs& in) {
             auto window = std::make_unique<MainWindow>(in.windows);
             // Begin and FacilityStarted put the window into its importing state, which adds the
             // Cancel Import button to the Tab order.
             window->Progress().Begin();
             window->Progress().FacilityStarted(1, 2, u"North"_s);
             return window;
         },
         {u"lstActivityLog"_s, u"btnCancelImport"_s}},
        {"MessageBox",
         [](Inputs&) -> std::unique_ptr<QWidget> {
             // A standard box whose Tab order is left to Qt; its empty tabOrder makes the Tab test
             // skip it.
             return StandardMessageBox::Build(nullptr, {u"Saved?"_s, 3 | 0x4000, u"k47105"_s, {}}, {});
         },
         {}},
    };
    return windows;
}

class EveryWindow : public ::testing::TestWithParam<WindowCase> {
protected:
    // Declared before inputs, so it is built first and destroyed last.
    UiProcess process;
    Inputs inputs;
};

TEST_P(EveryWindow, TabWalksEveryControlInTheOrderShown) {
    if (GetParam().tabOrder.isEmpty())
        GTEST_SKIP() << "Qt's own window";
    const std::unique_ptr<QWidget> window = GetParam().make(inputs);
    // The walk and the expected order are compared as joined strings, so a failure prints the
    // whole order walked.
    const QString walked = KeyboardWalk::TabWalk(*window).join(u" > "_s);
    EXPECT_TRUE(walked == GetParam().tabOrder.join(u" > "_s)) << walked.toStdString();
    // Passing through a list or table chooses nothing in it.
    for (const QAbstractItemView* view : window->findChildren<QAbstractItemView*>())
        EXPECT_FALSE(view->selectionModel() && view->selectionModel()->hasSelection())
            << view->objectName().toStdString();
}

TEST_P(EveryWindow, NamesEveryControlForAScreenReader) {
    const std::unique_ptr<QWidget> window = GetParam().make(inputs);
    // Shown first, because collectUnnamed passes over invisible nodes.
    window->show();
    const QString unnamed = KeyboardWalk::UnnamedControls(*window).join(u", "_s);
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.toStdString();
}

// A window manager cuts a title wider than its window: each is wide enough for its title in bold
// and the title bar's icon and buttons.
TEST_P(EveryWindow, IsWideEnoughForItsTitle) {
    const std::unique_ptr<QWidget> window = GetParam().make(inputs);
    window->show();
    QFont bold = window->font();
    bold.setBold(true);
    // 120 pixels are allowed for the icon and the buttons; a title 200 pixels wide in bold needs a
    // window at least 320 wide.
    EXPECT_GE(window->width(), QFontMetrics(bold).horizontalAdvance(window->windowTitle()) + 120)
        << window->windowTitle().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Windows, EveryWindow, ::testing::ValuesIn(Windows()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
