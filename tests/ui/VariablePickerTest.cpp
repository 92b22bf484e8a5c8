// The variable picker filled from a SQLite stand-in with three facilities.

#include "NextModal.h"
#include "UiProcess.h"
#include "VariablePickerFixture.h"
#include "config/ConfigKeyDefinitions.h"
#include "config/Configuration.h"
#include "model/VariableDetails.h"
#include "model/VariableGatherer.h"
#include "sql/DbConnection.h"
#include "support/StandInDatabases.h"
#include "support/TestSupport.h"
#include "ui/ImportDialogs.h"
#include "ui/VariablePickerDialog.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The window is never shown here; the test reads the table's model directly and keys each row by
// its varid cell.
TEST_F(VariablePickerTest, ListsEveryVariableWithItsDetails) {
    VariablePickerDialog dialog(mGatherer, ReadVariableDetails(mGatherer));
    const QAbstractItemModel* shown = dialog.findChild<QTableView*>(u"lpVars"_s)->model();
    QStringList headings;
    for (int column = 0; column < shown->columnCount(); ++column)
        headings << shown->headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(headings, (QStringList{u"FacilID"_s, u"varid"_s, u"Facility"_s, u" Var #"_s, u"Location Path"_s,
                                     u" Var Name"_s, u" Units"_s, u"Lims Location"_s, u"Lims Test"_s,
                                     u"Lims Ud1"_s, u"Lims Ud2"_s, u"Lims Ud3"_s, u"Track Every"_s, u"Type"_s,
                                     u"Dec Pl"_s, u"Description"_s}));
    QHash<QString, QStringList> rows;
    for (int row = 0; row < shown->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < shown->columnCount(); ++column)
            cells << shown->index(row, column).data().toString();
        rows.insert(cells[1], cells);
    }
    // For this row the test expects an empty location path for a NULL locid, vartype H shown as
    // Hour and Parameter, and decimal places 9999 shown as Not Fixed; for 102 the test expects
    // NULL decimal places to show as 0, and for 301 it expects vartype P to give Day.
    EXPECT_EQ(rows.value(u"101"_s),
              (QStringList{u"NORTH"_s, u"101"_s, u"North"_s, u"11"_s, QString(), u"Acidity"_s, u"pH"_s,
                           u"INF"_s, u"ACID"_s, QString(), QString(), QString(), u"Hour"_s, u"Parameter"_s,
                           u"Not Fixed"_s, u"Influent acidity"_s}));
    EXPECT_EQ(rows.value(u"102"_s).at(14), u"0"_s);
    EXPECT_EQ(rows.value(u"201"_s).at(14), u"2"_s);
    EXPECT_EQ(rows.value(u"301"_s).at(4), u"Plant\\Lab\\Influent"_s);
    EXPECT_EQ(rows.value(u"301"_s).at(12), u"Day"_s);
    auto* facility = dialog.findChild<QComboBox*>(u"cboFacility"_s);
    QStringList facilities;
    for (int index = 0; index < facility->count(); ++index)
        facilities << facility->itemText(index);
    // In gathering order.
    QStringList gathered{u"All"_s};
    for (const auto& [key, id] : mGatherer.AllVariables()) {
        const QString name = mGatherer.FacilID2FacilNameHash()->item(key);
        if (gathered.last() != name)
            gathered << name;
    }
    EXPECT_EQ(facilities, gathered);
    EXPECT_EQ(facilities.size(), 4);
    EXPECT_FALSE(facility->isEditable());
    EXPECT_EQ(dialog.findChild<QLineEdit*>(u"txtSearch"_s)->placeholderText(), u"Search"_s);
}

// The cases run in order on one window, so each case's facility and search replace the previous
// case's; the last case clears the search to show every row again.
TEST_F(VariablePickerTest, FiltersByFacilityAndSearch) {
    const struct {
        QString facility;
        QString search;
        QStringList shown;
    } cases[] = {
        {u"North"_s, QString(), {u"101"_s, u"102"_s, u"201"_s}}, // North 2 contains North
        {u"North 2"_s, QString(), {u"201"_s}},
        {u"All"_s, u"ph"_s, {u"101"_s}}, // units pH; a description alone is not searched
        {u"All"_s, u"Search"_s, {u"101"_s, u"102"_s, u"201"_s, u"301"_s}},
        {u"All"_s, u"plant\\lab"_s, {u"301"_s}},
        {u"All"_s, u"eff"_s, {u"201"_s}},
        {u"South"_s, u"ph"_s, {}},
        {u"All"_s, QString(), {u"101"_s, u"102"_s, u"201"_s, u"301"_s}},
    };
    VariablePickerDialog dialog(mGatherer, ReadVariableDetails(mGatherer));
    dialog.show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.facility.toStdString() + " / " + c.search.toStdString());
        chooseFacility(&dialog, c.facility);
        search(&dialog, c.search);
        EXPECT_EQ(shownIds(&dialog), c.shown);
    }
}

// Add all with North 2 chosen takes all four variables, including rows the filter hides. Switching
// to North then drops 301, which that filter hides, from both the chosen set and the table
// selection. Remove all empties both.
TEST_F(VariablePickerTest, SelectAllTakesHiddenRowsAndAFilterDropsTheRowsItHides) {
    VariablePickerDialog dialog(mGatherer, ReadVariableDetails(mGatherer));
    dialog.show();
    chooseFacility(&dialog, u"North 2"_s);
    QTest::mouseClick(dialog.findChild<QPushButton*>(u"addall"_s), Qt::LeftButton);
    EXPECT_EQ(chosenIds(*dialog.chosenVariables()), (QList<qint32>{101, 102, 201, 301}));

    chooseFacility(&dialog, u"North"_s);
    EXPECT_EQ(chosenIds(*dialog.chosenVariables()), (QList<qint32>{101, 102, 201}));
    auto* table = dialog.findChild<QTableView*>(u"lpVars"_s);
    EXPECT_EQ(table->selectionModel()->selectedRows().size(), 3);

    QTest::mouseClick(dialog.findChild<QPushButton*>(u"removeall"_s), Qt::LeftButton);
    EXPECT_EQ(dialog.chosenVariables()->TotalVariable(), 0);
    EXPECT_TRUE(table->selectionModel()->selectedRows().isEmpty());
}

TEST_F(VariablePickerTest, TabGoesThroughTheWindowInLayoutOrder) {
    VariablePickerDialog dialog(mGatherer, ReadVariableDetails(mGatherer));
    dialog.show();
    // The button box lays its buttons out, Help last, and tabs through them in that order.
    QStringList order;
    QWidget* widget = dialog.findChild<QComboBox*>(u"cboFacility"_s);
    // The walk starts at the facility box and records nine stops, skipping widgets that take no
    // Tab focus or are hidden; the window is shown so that isVisible means something.
    for (int step = 0; step < 9; ++step, widget = widget->nextInFocusChain()) {
        while (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isVisible())
            widget = widget->nextInFocusChain();
        order << widget->objectName();
    }
    EXPECT_EQ(order, (QStringList{u"cboFacility"_s, u"txtSearch"_s, u"btnClearSearch"_s, u"lpVars"_s,
                                  u"wizard"_s, u"addall"_s, u"removeall"_s, u"cancel"_s, u"help"_s}));
}

TEST_F(VariablePickerTest, AHeadingClickSortsAndTheNextReversesIt) {
    VariablePickerDialog dialog(mGatherer, ReadVariableDetails(mGatherer));
    dialog.show();
    auto* table = dialog.findChild<QTableView*>(u"lpVars"_s);
    QHeaderView* header = table->horizontalHeader();
    // Column 5 is the variable name; the click lands at the middle of its heading.
    const auto firstName = [table] { return table->model()->index(0, 5).data().toString(); };
    const QPoint nameHeading(header->sectionViewportPosition(5) + header->sectionSize(5) / 2,
                             header->height() / 2);
    // The names are Acidity, Chlorine, Flow and Turbidity, so an ascending sort puts Acidity first
    // and the reversed sort puts Turbidity first.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, nameHeading);
    EXPECT_EQ(firstName(), u"Acidity"_s);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, nameHeading);
    EXPECT_EQ(firstName(), u"Turbidity"_s);
}

TEST_F(VariablePickerTest, ImportReturnsTheChosenRows) {
    std::unique_ptr<VariableGatherer> chosen;
    bool imported = false;
    {
        // Searching chlor leaves only row 301; clicking its name cell selects it, and Return
        // accepts the window.
        NextModal answer([](QWidget* window) {
            auto* table = window->findChild<QTableView*>(u"lpVars"_s);
            search(window, u"chlor"_s);
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                              table->visualRect(table->model()->index(0, 5)).center());
            QTest::keyClick(window, Qt::Key_Return);
        });
        imported = ImportDialogs::AskVariables(nullptr, mGatherer, chosen);
    }
    ASSERT_TRUE(imported);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosenIds(*chosen), QList<qint32>{301});
    // The returned set must carry the same facility names and the same collector as the gatherer
    // it was chosen from.
    EXPECT_EQ(chosen->FacilID2FacilNameHash(), mGatherer.FacilID2FacilNameHash());
    EXPECT_EQ(chosen->CollectorID(), Collector);

    {
        // Return with nothing selected still reports an import, and chosen is replaced by an empty
        // set.
        NextModal answer([](QWidget* window) { QTest::keyClick(window, Qt::Key_Return); });
        imported = ImportDialogs::AskVariables(nullptr, mGatherer, chosen);
    }
    ASSERT_TRUE(imported && chosen);
    EXPECT_EQ(chosen->TotalVariable(), 0);

    for (const auto& way : CancellingWaysOut(u"cancel"_s)) {
        // Built inside the loop body, so each way's NextModal checks at the end of its own pass
        // that the window came.
        NextModal answer(way);
        EXPECT_FALSE(ImportDialogs::AskVariables(nullptr, mGatherer, chosen));
    }
}

} // namespace
