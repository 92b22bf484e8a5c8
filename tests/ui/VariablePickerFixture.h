/*
 * Builds one SqliteTidewell set per suite and writes the variable and location rows into its
 * facility databases in SetUpTestSuite, before any test. Each test's SetUp then defines the common
 * configuration keys, lets the set write its settings into gConfig, and gathers the variables for
 * Collector through the root connection, asserting that exactly four arrive. The static helpers
 * drive and read a picker window by its child object names: the table lpVars, the facility box,
 * the search box with its timer, and the chosen variables.
 */
#pragma once

#include "UiProcess.h"
#include "config/ConfigKeyDefinitions.h"
#include "config/Configuration.h"
#include "model/VariableGatherer.h"
#include "sql/DbConnection.h"
#include "support/StandInDatabases.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// A SQLite stand-in with three facilities (North, North 2, South) and four variables linked to a
// collector, gathered afresh for each test.
inline constexpr qint32 Collector = 7;

// Column prefix for vardesc inserts; each tuple that follows must list values in this order, with
// R7_Interface_ID equal to Collector and R7_Enabled -1 for the variable to be gathered.
inline const QString VarDescColumns =
    u"INSERT INTO vardesc (varid, varnum, name, vartype, units, decplaces, description, locid, lims_loc, "
    "lims_test, R7_Interface_ID, R7_Enabled) VALUES "_s;

class VariablePickerTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        StandInTidewell::Options options;
        options.collector = QString::number(Collector);
        sSet = std::make_unique<SqliteTidewell>(
            QStringList{u"NORTH=North"_s, u"NORTH2=North 2"_s, u"SOUTH=South"_s}, options);
        // When the set is not ready, nothing is inserted and every test then fails its IsReady
        // assertion in SetUp.
        if (!sSet->IsReady())
            return;
        run(u"NORTH"_s, VarDescColumns + u"(101, 11, 'Acidity', 'H', 'pH', 9999, 'Influent acidity', NULL, "
                                         "'INF', 'ACID', 7, -1), "
                                         "(102, 12, 'Flow', 'P', 'MGD', NULL, 'Phosphate dosing flow', NULL, "
                                         "'INF', 'FLOW', 7, -1)"_s);
        run(u"NORTH2"_s,
            VarDescColumns + u"(201, 21, 'Turbidity', 'P', 'NTU', 2, '', NULL, 'EFF', 'TURB', 7, -1)"_s);
        // Location 3 sits under 2, which sits under 1, so variable 301 with locid 3 gets the path
        // Plant\Lab\Influent.
        run(u"SOUTH"_s, u"INSERT INTO LOCATION (LOCID, LOCATION, PARENTID) VALUES (1, 'Plant', NULL), "
                        "(2, 'Lab', 1), (3, 'Influent', 2)"_s);
        run(u"SOUTH"_s, VarDescColumns + u"(301, 31, 'Chlorine', 'P', 'mg/L', 1, 'Free chlorine', 3, 'SOU', "
                                         "'CL2', 7, -1)"_s);
    }
    static void TearDownTestSuite() { sSet.reset(); }
    // A failed connection ends only this helper, not the suite setup.
    static void run(const QString& key, const QString& sql) {
        const std::unique_ptr<DbConnection> connection = sSet->Connect(key);
        ASSERT_TRUE(connection);
        connection->Run(sql);
    }

    void SetUp() override {
        ASSERT_TRUE(sSet->IsReady());
        // The configuration keys must be defined before Configure writes the set's settings and
        // before the gatherer reads them.
        DefineCommonKeys(*gConfig, QDateTime::currentDateTime(), u"k47105"_s);
        sSet->Configure(*gConfig);
        const std::unique_ptr<DbConnection> root = sSet->Connect(u"RIROZIR"_s);
        ASSERT_TRUE(root);
        ASSERT_TRUE(mGatherer.ReadTidewell(Collector, *root));
        ASSERT_EQ(mGatherer.TotalVariable(), 4);
    }

    // Column 1 holds varid; the ids are sorted so comparisons ignore the order the view shows them
    // in.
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
        // setCurrentIndex does not emit activated, which Qt sends only for user choices, so it is
        // emitted by hand to run the window's filter.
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
        // The spy is attached before typing so the timer's timeout is not missed; selectAll makes
        // the typed text replace the previous search.
        QSignalSpy filtered(window->findChild<QTimer*>(u"Timer1"_s), &QTimer::timeout);
        box->selectAll();
        QTest::keyClicks(box, text);
        ASSERT_TRUE(filtered.wait());
    }
    static QList<qint32> chosenIds(const VariableGatherer& chosen) {
        QList<qint32> ids;
        // The second member of each pair is the variable id.
        for (const auto& variable : chosen.AllVariables())
            ids << variable.second;
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    static inline std::unique_ptr<StandInTidewell> sSet;
    UiProcess mProcess;
    VariableGatherer mGatherer;
};
