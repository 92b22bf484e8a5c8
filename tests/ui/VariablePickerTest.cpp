// The variable picker filled from a SQLite stand-in with three facilities.

#include "NextModal.h"
#include "UiProcess.h"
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

constexpr qint32 Collector = 7;

const QString VarDescColumns =
    u"INSERT INTO vardesc (varid, varnum, name, vartype, units, decplaces, description, locid, lims_loc, "
    "lims_test, R7_Interface_ID, R7_Enabled) VALUES "_s;

class VariablePickerTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        StandInTidewell::Options options;
        options.collector = QString::number(Collector);
        sSet = std::make_unique<SqliteTidewell>(
            QStringList{u"NORTH=North"_s, u"NORTH2=North 2"_s, u"SOUTH=South"_s}, options);
        if (!sSet->IsReady())
            return;
        run(u"NORTH"_s, VarDescColumns + u"(101, 11, 'Acidity', 'H', 'pH', 9999, 'Influent acidity', NULL, "
                                         "'INF', 'ACID', 7, -1), "
                                         "(102, 12, 'Flow', 'P', 'MGD', NULL, 'Phosphate dosing flow', NULL, "
                                         "'INF', 'FLOW', 7, -1)"_s);
        run(u"NORTH2"_s,
            VarDescColumns + u"(201, 21, 'Turbidity', 'P', 'NTU', 2, '', NULL, 'EFF', 'TURB', 7, -1)"_s);
        run(u"SOUTH"_s, u"INSERT INTO LOCATION (LOCID, LOCATION, PARENTID) VALUES (1, 'Plant', NULL), "
                        "(2, 'Lab', 1), (3, 'Influent', 2)"_s);
        run(u"SOUTH"_s, VarDescColumns + u"(301, 31, 'Chlorine', 'P', 'mg/L', 1, 'Free chlorine', 3, 'SOU', "
                                         "'CL2', 7, -1)"_s);
    }
    static void TearDownTestSuite() { sSet.reset(); }
    static void run(const QString& key, const QString& sql) {
        const std::unique_ptr<DbConnection> connection = sSet->Connect(key);
        ASSERT_TRUE(connection);
        connection->Run(sql);
    }

    void SetUp() override {
        ASSERT_TRUE(sSet->IsReady());
        DefineCommonKeys(*gConfig, QDateTime::currentDateTime(), u"k47105"_s);
        sSet->Configure(*gConfig);
        const std::unique_ptr<DbConnection> root = sSet->Connect(u"RIROZIR"_s);
        ASSERT_TRUE(root);
        ASSERT_TRUE(mGatherer.ReadTidewell(Collector, *root));
        ASSERT_EQ(mGatherer.TotalVariable(), 4);
    }

    static QStringList shownIds(QWidget* window) {
        const QAbstractItemModel* shown = window->findChild<QTableView*>(u"lpVars"_s)->model();
        QStringList ids;
        for (int row = 0; row < shown->rowCount(); ++row)
            ids << shown->index(row, 1).data().toString();
        ids.sort();
        return ids;
    }
    static void chooseFacility(QWidget* window, const QString& name) {
        auto* facility = window->findChild<QComboBox*>(u"cboFacility"_s);
        const int index = facility->findText(name);
        ASSERT_GE(index, 0) << name.toStdString();
        facility->setCurrentIndex(index);
        emit facility->activated(index);
    }
    // Types the search and waits for the delayed filter; no text: the clear button, which filters at once.
    static void search(QWidget* window, const QString& text) {
        if (text.isEmpty()) {
            QTest::mouseClick(window->findChild<QAbstractButton*>(u"btnClearSearch"_s), Qt::LeftButton);
            return;
        }
        auto* box = window->findChild<QLineEdit*>(u"txtSearch"_s);
        QSignalSpy filtered(window->findChild<QTimer*>(u"Timer1"_s), &QTimer::timeout);
        box->selectAll();
        QTest::keyClicks(box, text);
        ASSERT_TRUE(filtered.wait());
    }
    static QList<qint32> chosenIds(const VariableGatherer& chosen) {
        QList<qint32> ids;
        for (const auto& variable : chosen.AllVariables())
            ids << variable.second;
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    static std::unique_ptr<StandInTidewell> sSet;
    UiProcess mProcess;
    VariableGatherer mGatherer;
};

std::unique_ptr<StandInTidewell> VariablePickerTest::sSet;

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

TEST_F(VariablePickerTest, AHeadingClickSortsAndTheNextReversesIt) {
    VariablePickerDialog dialog(mGatherer, ReadVariableDetails(mGatherer));
    dialog.show();
    auto* table = dialog.findChild<QTableView*>(u"lpVars"_s);
    QHeaderView* header = table->horizontalHeader();
    const auto firstName = [table] { return table->model()->index(0, 5).data().toString(); };
    const QPoint nameHeading(header->sectionViewportPosition(5) + header->sectionSize(5) / 2,
                             header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, nameHeading);
    EXPECT_EQ(firstName(), u"Acidity"_s);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, nameHeading);
    EXPECT_EQ(firstName(), u"Turbidity"_s);
}

TEST_F(VariablePickerTest, ImportReturnsTheChosenRowsAndLeavesTheGathererCursorAlone) {
    mGatherer.MoveFirst();
    mGatherer.MoveNext_Variable();
    const QString facilityBefore = mGatherer.Current_Facility();
    const qint32 variableBefore = mGatherer.Current_Variable();

    std::unique_ptr<VariableGatherer> chosen;
    bool imported = false;
    {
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
    EXPECT_EQ(chosen->FacilID2FacilNameHash(), mGatherer.FacilID2FacilNameHash());
    EXPECT_EQ(chosen->CollectorID(), Collector);
    EXPECT_EQ(mGatherer.Current_Facility(), facilityBefore);
    EXPECT_EQ(mGatherer.Current_Variable(), variableBefore);

    {
        NextModal answer([](QWidget* window) { QTest::keyClick(window, Qt::Key_Return); });
        imported = ImportDialogs::AskVariables(nullptr, mGatherer, chosen);
    }
    ASSERT_TRUE(imported && chosen);
    EXPECT_EQ(chosen->TotalVariable(), 0);

    for (const auto& way : CancellingWaysOut(u"cancel"_s)) {
        NextModal answer(way);
        EXPECT_FALSE(ImportDialogs::AskVariables(nullptr, mGatherer, chosen));
    }
}

} // namespace
