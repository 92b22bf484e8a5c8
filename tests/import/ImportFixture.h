#pragma once

// A started interactive program in a temporary home whose configuration points at a stand-in
// Tidewell (SQLite or PostgreSQL: the test's parameter) with one facility and collector 7, and at
// a SQLite Aspen LIMS in a folder of its own (source type 4). Activity lines, log lines and
// message boxes are recorded. Tests fill variables and LIMS rows, run ImportAll and read what was written.

#include "config/Configuration.h"
#include "core/ProcessObjects.h"
#include "import/ImportStartup.h"
#include "logging/LogWriter.h"
#include "logging/MessageBoxHandler.h"
#include "sql/DbConnection.h"
#include "sql/DbRecordset.h"
#include "support/PostgresTestDatabase.h"
#include "support/RecordingWindows.h"
#include "support/StandInDatabases.h"
#include "support/StartedProgram.h"

#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

namespace ImportFixtureData {

inline OleDate At(const QString& sqlText) {
    return OleDate::parse(sqlText, OleDate::Sql).value();
}

inline QVariant TextOrNull(const QString& text) {
    return text.isNull() ? QVariant() : QVariant(text);
}

// A variable of the facility, linked to the collector and matched by location S1 and its test code.
struct Variable {
    qint32 varid;
    QString type;
    QString units;
    qint16 decplaces;
    QString test;
    QString list{}; // allowed texts, tab-separated; the variable is limited to them
    QList<std::pair<qint16, double>>
        rules{}; // rule and factor by symbol position (<, >, ND); empty: no symbols
    qint32 approval = 1;
};

struct Sample {
    qint32 lims;
    QString lab;
    QString collected; // yyyy-MM-dd HH:mm:ss
    QString note{};
    QString point = QStringLiteral("S1");
};

struct Result {
    qint32 lims;
    QString test;
    QString result;
    QString units{};
    QString flag{};
    QString qualifier{};
    QString comment{};
    QString approved = QStringLiteral("2026-03-14 12:00:00");
};

} // namespace ImportFixtureData

class ImportFixture : public ::testing::TestWithParam<DbBackend> {
protected:
    static constexpr qint32 Collector = 7;
    static constexpr const char16_t* SessionStatistics = u"Session Statistics :";

    void SetUp() override {
        if (GetParam() == DbBackend::Postgres)
            K47105_REQUIRE_TEST_PG();
        ASSERT_TRUE(mProgram.Ready());
        gLogger->setLineListener([this](const QString& line) { logLines << line; });
        InstallWindows(&windows);

        StandInTidewell::Options limsOnly;
        limsOnly.lims = true;
        lims = std::make_unique<SqliteTidewell>(QStringList{}, limsOnly);
        ASSERT_TRUE(lims->IsReady());
        MakeTidewell();
    }

    // A new stand-in Tidewell (the one before goes first), configured, with the symbols.
    void MakeTidewell() {
        tidewell.reset();
        StandInTidewell::Options options;
        options.collector = QString::number(Collector);
        tidewell = MakeStandInTidewell(GetParam(), FacilityList(), options);
        ASSERT_TRUE(tidewell->IsReady());
        facility = tidewell->FacilityKey(QStringLiteral("PLANT1"));
        Configure();
        Tidewell(
            QStringLiteral("RIROZIR"),
            QStringLiteral("INSERT INTO Symbols (Symbol, AllowNumeric, Description) VALUES "
                           "('<', 1, 'Less than'), ('>', 1, 'Greater than'), ('ND', 0, 'Not detected')"));
    }

    // The stand-in's facilities, "KEY=Display name"; PLANT1 is the one the helpers below use.
    virtual QStringList FacilityList() const { return {QStringLiteral("PLANT1=North Plant")}; }

    void TearDown() override {
        InstallWindows(nullptr);
        tidewell.reset();
        lims.reset();
    }

    void Configure() {
        tidewell->Configure(*gConfig);
        const QList<std::pair<const char16_t*, QString>> settings{
            {u"TIDEWELL\\R7_SERVER_INTERFACE_ID", QString::number(Collector)},
            {u"K47105\\DB_CONN_DBMS_TYPE", QStringLiteral("4")},
            {u"K47105\\DB_CONN_OLE_DB_PROVIDER", QStringLiteral("SQLite")},
            {u"K47105\\DB_CONN_SOURCE", lims->Folder()},
            {u"K47105\\DB_CONN_NAME", lims->LimsCatalog()},
            {u"TARGET\\AINFO\\ENABLED", QStringLiteral("TRUE")},
            {u"TARGET\\AINFO\\MAP1\\ENABLED", QStringLiteral("TRUE")},
            {u"TARGET\\AINFO\\MAP1\\SOURCEID", QStringLiteral("LABNUMBER")},
            {u"TARGET\\AINFO\\MAP1\\TARGETID", facility + QStringLiteral(".LAB_NUMBER")},
            {u"TARGET\\AINFO\\MAP2\\ENABLED", QStringLiteral("TRUE")},
            {u"TARGET\\AINFO\\MAP2\\SOURCEID", QStringLiteral("SAMPLENOTE")},
            {u"TARGET\\AINFO\\MAP2\\TARGETID", facility + QStringLiteral(".SAMPLE_NOTE")},
            {u"TARGET\\AINFO\\MAP3\\ENABLED", QStringLiteral("TRUE")},
            {u"TARGET\\AINFO\\MAP3\\SOURCEID", QStringLiteral("DATAQUALIFIER")},
            {u"TARGET\\AINFO\\MAP3\\TARGETID", facility + QStringLiteral(".DATA_QUALIFIER")},
        };
        for (const auto& [key, value] : settings)
            gConfig->item(QString::fromUtf16(key), value);
    }

    // Runs SQL on the facility (or RIROZIR) with the values bound in order.
    void Tidewell(const QString& catalog, const QString& sql, const QVariantList& values = {}) const {
        std::unique_ptr<DbConnection> connection = tidewell->Connect(catalog);
        ASSERT_TRUE(connection);
        DbRecordset::Execute(*connection, sql, values);
        connection->Close();
    }
    void Facility(const QString& sql, const QVariantList& values = {}) const {
        Tidewell(QStringLiteral("PLANT1"), sql, values);
    }
    void SetLockDate(const QString& sqlText) const {
        Facility(
            QStringLiteral("INSERT INTO Settings (Setting, curvalue, description) VALUES ('LockDate', ?, "
                           "'Data up to this date is locked')"),
            {sqlText});
    }
    // Rows of a facility table for one variable, by date stamp.
    DbRecordset Rows(const QString& table, qint32 varid) const {
        std::unique_ptr<DbConnection> connection = tidewell->Connect(QStringLiteral("PLANT1"));
        if (!connection)
            return {};
        DbRecordset rows = DbRecordset::Open(*connection,
                                             QStringLiteral("SELECT * FROM ") + table +
                                                 QStringLiteral(" WHERE VARID = ? ORDER BY DATESTAMP"),
                                             {varid});
        connection->Close();
        return rows;
    }
    qint64 RowCount(const QString& table) const {
        std::unique_ptr<DbConnection> connection = tidewell->Connect(QStringLiteral("PLANT1"));
        if (!connection)
            return -1;
        const DbRecordset rows = DbRecordset::Open(*connection, QStringLiteral("SELECT * FROM ") + table);
        connection->Close();
        return rows.RecordCount();
    }

    void AddVariables(const QList<ImportFixtureData::Variable>& variables,
                      const QString& catalog = QStringLiteral("PLANT1")) const {
        for (const ImportFixtureData::Variable& v : variables) {
            QVariantList values{v.varid,
                                v.varid,
                                QString(QStringLiteral("Var ") + QString::number(v.varid)),
                                v.type,
                                ImportFixtureData::TextOrNull(v.units),
                                v.decplaces,
                                v.approval,
                                QStringLiteral("S1"),
                                v.test,
                                v.rules.isEmpty() ? 0 : -1,
                                v.list.isEmpty() ? 0 : -1,
                                ImportFixtureData::TextOrNull(v.list)};
            for (qsizetype i = 0; i < 3; ++i)
                values << (i < v.rules.size() ? QVariant(v.rules[i].first) : QVariant());
            for (qsizetype i = 0; i < 3; ++i)
                values << (i < v.rules.size() ? QVariant(v.rules[i].second) : QVariant());
            values << Collector;
            Tidewell(
                catalog,
                QStringLiteral("INSERT INTO vardesc (varid, varnum, name, vartype, units, decplaces, "
                               "SOURCE_CNN_APPROVAL, lims_loc, lims_test, allowsymbol, limit_to_list, list, "
                               "symbolrule1, symbolrule2, symbolrule3, symbolfactor1, symbolfactor2, "
                               "symbolfactor3, R7_Interface_ID, R7_Enabled) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, -1)"),
                values);
        }
    }

    void AddLims(const QList<ImportFixtureData::Sample>& samples,
                 const QList<ImportFixtureData::Result>& results) const {
        std::unique_ptr<DbConnection> connection = lims->Connect(lims->LimsCatalog());
        ASSERT_TRUE(connection);
        using ImportFixtureData::TextOrNull;
        for (const ImportFixtureData::Sample& s : samples)
            DbRecordset::Execute(
                *connection,
                QStringLiteral("INSERT INTO SAMPLES (\"LIMS#\", \"LAB#\", SAMPLEID, COLLECT_DATE, "
                               "\"NOTE\", STATUS) VALUES (?, ?, ?, ?, ?, 'COMPLETE')"),
                {s.lims, s.lab, s.point, s.collected, TextOrNull(s.note)});
        for (const ImportFixtureData::Result& r : results)
            DbRecordset::Execute(
                *connection,
                QStringLiteral(
                    "INSERT INTO TESTS (\"LIMS#\", TESTID, REPORTEDRESULT, UNITS, FLAG, DATA_QUALIFIER, "
                    "TESTCOMMENT, APPROVEDDATE, STATUS) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'APPROVED')"),
                {r.lims, r.test, r.result, TextOrNull(r.units), TextOrNull(r.flag), TextOrNull(r.qualifier),
                 TextOrNull(r.comment), r.approved});
        connection->Close();
    }

    // ImportAll with a given range (yyyy-MM-dd HH:mm:ss).
    static ImportOutcome Import(bool testMode, const QString& start, const QString& end,
                                ImportMode mode = ImportMode::Interactive) {
        ImportRequest request;
        request.mode = mode;
        request.testMode = testMode;
        // The windows the test installed answer the run, as the main window answers its own.
        request.prompt = dynamic_cast<ImportPrompt*>(gWindows);
        request.range = ImportDateRange{ImportFixtureData::At(start), ImportFixtureData::At(end)};
        return ImportAll(request);
    }

    // The nine lines after the last "Session Statistics :"; empty when there is none.
    static QStringList StatisticsBlock(const QStringList& lines) {
        const qsizetype start = lines.lastIndexOf(QString::fromUtf16(SessionStatistics));
        return start < 0 ? QStringList() : lines.mid(start + 1, 9);
    }
    // The value of one statistics line, found by the start of its label.
    static QString Statistic(const QStringList& lines, const QString& label) {
        for (const QString& line : StatisticsBlock(lines))
            if (line.startsWith(QStringLiteral(" ") + label))
                return line.section(u'\t', 1);
        return {};
    }

    // "Wrote Data 03/14/2026 10:00  PLANT1:101\tVar 101\t<text>" for the facility of the test.
    QString WroteLine(const QString& kind, const QString& slot, qint32 varid, const QString& text) const {
        return kind + QStringLiteral(" ") + ImportFixtureData::At(slot).format(OleDate::UsSlashed).left(16) +
               QStringLiteral("  ") + facility + QStringLiteral(":") + QString::number(varid) +
               QStringLiteral("\tVar ") + QString::number(varid) + QStringLiteral("\t") + text;
    }

    static QStringList Matching(const QStringList& lines, const QString& prefix) {
        QStringList found;
        for (const QString& line : lines)
            if (line.startsWith(prefix))
                found << line;
        return found;
    }

    StartedProgram mProgram{{.verbosity = 1}};
    RecordingWindows windows;
    QStringList logLines; // every line the log received, in service mode too
    std::unique_ptr<StandInTidewell> tidewell;
    std::unique_ptr<SqliteTidewell> lims;
    QString facility;
};
