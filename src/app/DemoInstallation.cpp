/*
 * Builds a demo installation. An external create.sh makes the SQLite databases. The code then
 * fills the Tidewell symbols and each facility's settings, locations and variables, fills a LIMS
 * catalog with samples and results timed back from an anchor hour, and writes configuration
 * entries that point both connections at them. Create runs these steps in that order, because the
 * fills need the databases the script makes and the configuration is written only after the data
 * is in. The static tables feed both the inserts and Summary. FillLims keeps the counts and
 * approval span that Summary and the demo command read.
 */
#include "app/DemoInstallation.h"

#include "config/Configuration.h"
#include "core/ProcessObjects.h"
#include "sql/DbConnection.h"
#include "sql/DbRecordset.h"
#include "tidewell/ConnectionManager.h"
#include "util/CodedError.h"
#include "util/VarTypeFunctions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Codes carried by CodedError: one for a missing script folder, one for failures to create, fill
// or save.
constexpr int FileNotFound = 53;
constexpr int PathAccessError = 75;
// Two minutes for create.sh before it is killed.
constexpr int CreateScriptTimeoutMs = 120000;
// Whatever the import writes lies after this.
constexpr QStringView LockDate = u"2000-01-01 00:00:00";
// Approval level of the values the interface writes.
constexpr qint32 WriteApproval = 1;
// The variables' symbol rules cover the first three symbols (symbolrule1..3, symbolfactor1..3).
constexpr qsizetype RuledSymbols = 3;

// A LOCATION row; parent is empty for the facility's root location.
struct DemoLocation {
    qint32 id;
    QString name;
    std::optional<qint32> parent;
};

// The key goes to create.sh as KEY=name and opens the facility's own connection.
struct DemoFacility {
    QString key;
    QString name;
    QList<DemoLocation> locations;
};

// A row of the Symbols table; its position (1-based) is what symbolrule<n> refers to.
struct DemoSymbol {
    QString symbol;
    // Written as the Symbols table's AllowNumeric, 1 or 0 here.
    qint16 allowNumeric;
    QString description;
};

struct DemoSymbolRule {
    // Code shown by ruleText: 0 as "as is", 2 as "half", 4 with its factor.
    qint16 rule;
    // Read only for rule 4 in the summary; zero when not given.
    double factor{};
};

struct DemoVariable {
    QString facility;
    // Written to both varid and varnum.
    qint32 varid;
    QString name;
    QString vartype;
    QString units;
    qint16 decplaces;
    QString description;
    // Names a DemoLocation id of the same facility.
    qint32 locid;
    QString limsLoc; // empty: not linked to the collector
    QString limsTest;
    QString list;                      // allowed texts, tab-separated; the variable is limited to them
    QList<DemoSymbolRule> symbolRules; // by symbol position; empty: no symbols allowed
};

struct DemoResult {
    QString value;
    QString flag{};
    QString qualifier{};
    QString testComment{};
    // False leaves the result PENDING with no approved date, and its sample INPROG.
    bool approved = true;
};

struct DemoTest {
    QString testId;
    QString units;
    QList<DemoResult> results; // one per sample of the point, in the same order
};

struct DemoSamplingPoint {
    QString sampleId;
    QString labPrefix;
    QList<int> hoursBack; // collection times, hours before the anchor, newest first
    // Hours from collection to approval, the same for every sample of the point.
    int approvalDelayHours;
    QList<DemoTest> tests;
    QList<QPair<int, QString>> notes; // sample index -> sample note
};

// One additional-info mapping, written as a numbered TARGET\AINFO\MAP row.
struct DemoAinfoMap {
    QString target;
    QString source;
};

// Each facility has root location 1 as parent of locations 2 and 3.
const QList<DemoFacility>& facilities() {
    static const QList<DemoFacility> list{
        {u"PLANT1"_s,
         u"North Plant"_s,
         {{1, u"North Plant"_s, std::nullopt}, {2, u"Influent"_s, 1}, {3, u"Effluent"_s, 1}}},
        {u"PLANT2"_s,
         u"South Plant"_s,
         {{1, u"South Plant"_s, std::nullopt}, {2, u"Raw Water"_s, 1}, {3, u"Finished Water"_s, 1}}},
    };
    return list;
}

// Order matters: positions 1 to 3 line up with symbolrule1..3 and with each variable's
// symbolRules.
const QList<DemoSymbol>& symbols() {
    static const QList<DemoSymbol> list{
        {u"<"_s, 1, u"Less than the reporting limit"_s},
        {u">"_s, 1, u"Greater than the upper range"_s},
        {u"ND"_s, 0, u"Not detected"_s},
    };
    return list;
}

// clang-format off
const QList<DemoVariable>& variables() {
    // facility, varid, name, type, units, decimals, description, location, LIMS location, LIMS test,
    // list, symbol rules (positions <, >, ND)
    static const QList<DemoVariable> list{
        {u"PLANT1"_s, 101, u"NP Influent pH"_s, u"H"_s, u"pH"_s, 2, u"Influent grab sample pH"_s, 2,
         u"NP-INF"_s, u"PH"_s, {}, {}},
        {u"PLANT1"_s, 102, u"NP Effluent Ammonia-N"_s, u"P"_s, u"mg/l"_s, 2, u"24-hour composite ammonia"_s,
         3, u"NP-EFF-C"_s, u"NH3-N"_s, {}, {}},
        {u"PLANT1"_s, 103, u"NP Influent Temperature"_s, u"F"_s, u"degC"_s, 1, u"Influent temperature"_s, 2,
         u"NP-INF"_s, u"TEMP"_s, {}, {}},
        {u"PLANT1"_s, 104, u"NP Effluent Appearance"_s, u"B"_s, {}, 9999, u"Visual check of the effluent"_s,
         3, u"NP-EFF"_s, u"APPEAR"_s, u"Clear\tSlightly Turbid\tTurbid"_s, {}},
        {u"PLANT1"_s, 105, u"NP Effluent Lead"_s, u"P"_s, u"ug/l"_s, 2, u"24-hour composite lead"_s, 3,
         u"NP-EFF-C"_s, u"PB"_s, {}, {{2}, {0}, {4, 0}}},
        {u"PLANT1"_s, 106, u"NP Influent Flow"_s, u"H"_s, u"MGD"_s, 2, u"From the plant control system"_s, 2,
         {}, {}, {}, {}},
        {u"PLANT2"_s, 201, u"SP Raw Water Turbidity"_s, u"H"_s, u"NTU"_s, 2, u"Raw water grab turbidity"_s, 2,
         u"SP-RAW"_s, u"TURB"_s, {}, {}},
        {u"PLANT2"_s, 202, u"SP Finished Free Chlorine"_s, u"P"_s, u"mg/l"_s, 2, u"Free chlorine residual"_s,
         3, u"SP-FIN"_s, u"CL2-FREE"_s, {}, {}},
        {u"PLANT2"_s, 203, u"SP Finished Total Coliform"_s, u"T"_s, {}, 9999, u"Total coliform presence"_s, 3,
         u"SP-FIN"_s, u"TC"_s, u"Absent\tPresent"_s, {}},
        {u"PLANT2"_s, 204, u"SP Finished Nitrate-N"_s, u"P"_s, u"mg/l"_s, 3, u"Nitrate as nitrogen"_s, 3,
         u"SP-FIN"_s, u"NO3-N"_s, {}, {{0}, {0}, {4, 0}}},
    };
    return list;
}

const QList<DemoSamplingPoint>& samplingPoints() {
    // Grab samples twice a day, composites once; results per test in sample order, newest first.
    static const QList<int> twiceDaily{3, 15, 27, 39, 51, 63, 75, 87};
    // FillLims pairs each test's results with the point's hoursBack entries by index.
    static const QList<DemoSamplingPoint> list{
        {u"NP-INF"_s, u"N"_s, twiceDaily, 2,
         {{u"PH"_s, u"pH"_s,
           {{u"7.21"_s}, {u"7.35"_s}, {u"7.18"_s}, {u"7.02"_s}, {u"6.95"_s}, {u"7.10"_s}, {u"7.30"_s},
            {u"7.26"_s}}},
          {u"TEMP"_s, u"degF"_s,
           {{u"68.2"_s}, {u"67.5"_s}, {u"66.9"_s},
            {u"66.1"_s, {}, u"J"_s, u"Probe recalibrated after this reading"_s},
            {u"65.8"_s}, {u"66.4"_s}, {u"67.0"_s}, {u"67.7"_s}}}},
         {{4, u"Grab taken after screen cleaning"_s}}},
        {u"NP-EFF"_s, u"N"_s, twiceDaily, 2,
         {{u"APPEAR"_s, {},
           {{u"Clear"_s}, {u"Clear"_s}, {u"Slightly Turbid"_s}, {u"Clear"_s}, {u"Turbid"_s}, {u"Cloudy"_s},
            {u"Clear"_s}, {u"Clear"_s}}}},
         {{4, u"Clarifier 2 scum baffle out of service"_s}}},
        {u"NP-EFF-C"_s, u"N"_s, {4, 28, 52, 76}, 3,
         {{u"NH3-N"_s, u"ug/l"_s,
           {{u"850"_s}, {u"1240"_s, {}, {}, u"Re-analysed: duplicate within 5%"_s}, {u"620"_s}, {u"910"_s}}},
          {u"PB"_s, u"ug/l"_s,
           {{u"0.8"_s, {}, {}, {}, false}, {u"0.5"_s, u"<"_s, u"U"_s}, {u"ND"_s, {}, u"U"_s}, {u"1.2"_s}}}},
         {{2, u"Composite sampler restarted at 02:00"_s}}},
        {u"SP-RAW"_s, u"S"_s, {2, 14, 26, 38, 50, 62, 74, 86}, 1,
         {{u"TURB"_s, u"NTU"_s,
           {{u"1.85"_s}, {u"2.10"_s}, {u"4.75"_s}, {u"12.4"_s}, {u"3.20"_s}, {u"2.05"_s}, {u"1.60"_s},
            {u"1.72"_s}}}},
         {{3, u"Heavy rain overnight"_s}}},
        {u"SP-FIN"_s, u"S"_s, {5, 29, 53, 77}, 2,
         {{u"CL2-FREE"_s, u"mg/l"_s, {{u"1.12"_s}, {u"1.05"_s}, {u"0.98"_s}, {u"1.20"_s}}},
          {u"TC"_s, {},
           {{u"Absent"_s}, {u"Absent"_s}, {u"Present"_s, {}, {}, u"Repeat sample collected"_s},
            {u"Absent"_s}}},
          {u"NO3-N"_s, u"mcg/l"_s,
           {{u"2400"_s}, {u"100"_s, u"<"_s, u"U"_s}, {u"ND"_s, {}, u"U"_s}, {u"2150"_s}}}},
         {}},
    };
    return list;
}
// clang-format on

const QList<DemoAinfoMap>& ainfoMap() {
    // Written in this order as MAP1 to MAP3.
    static const QList<DemoAinfoMap> list{
        {u"PLANT1.SAMPLE_NOTE"_s, u"SAMPLENOTE"_s},
        {u"PLANT1.LAB_NUMBER"_s, u"LABNUMBER"_s},
        {u"PLANT2.DATA_QUALIFIER"_s, u"DATAQUALIFIER"_s},
    };
    return list;
}

// Empty text becomes SQL NULL, so unset units, flags and comments are stored as NULL, not as empty
// text.
QVariant textOrNull(const QString& text) {
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// Runs fill inside one transaction: all rows or none.
template <typename Fill> void inTransaction(DbConnection& connection, Fill fill) {
    // Plain BEGIN and COMMIT statements on the connection; an exception from fill or from COMMIT
    // leads to a ROLLBACK.
    connection.Run(u"BEGIN"_s);
    try {
        fill();
        connection.Run(u"COMMIT"_s);
    } catch (...) {
        try {
            connection.Run(u"ROLLBACK"_s);
        } catch (...) {
            // The first failure is the one to report.
        }
        // Rethrows the original exception, not one from the rollback.
        throw;
    }
}

void insertVariable(DbConnection& facility, const DemoVariable& variable) {
    // Linked means having a LIMS location; linked variables get the collector id and R7_Enabled
    // -1, the others NULL and 0.
    const bool linked = !variable.limsLoc.isEmpty();
    // Values follow the INSERT's column order; allowsymbol and limit_to_list are -1 when rules or
    // a list exist and 0 otherwise.
    QVariantList values{variable.varid,
                        variable.varid,
                        variable.name,
                        variable.vartype,
                        textOrNull(variable.units),
                        variable.decplaces,
                        variable.description,
                        variable.locid,
                        WriteApproval,
                        textOrNull(variable.limsLoc),
                        textOrNull(variable.limsTest),
                        variable.symbolRules.isEmpty() ? 0 : -1,
                        variable.list.isEmpty() ? 0 : -1,
                        textOrNull(variable.list)};
    // The first three rules fill symbolrule1..3 and symbolfactor1..3, padded with NULL; e.g.
    // {{2},{0},{4,0}} gives rules 2, 0, 4 and factors 0, 0, 0, while a variable with no rules gets
    // six NULLs.
    for (qsizetype i = 0; i < RuledSymbols; ++i)
        values << (i < variable.symbolRules.size() ? QVariant(variable.symbolRules[i].rule) : QVariant());
    for (qsizetype i = 0; i < RuledSymbols; ++i)
        values << (i < variable.symbolRules.size() ? QVariant(variable.symbolRules[i].factor) : QVariant());
    values << (linked ? QVariant(DemoInstallation::CollectorId) : QVariant()) << (linked ? -1 : 0);
    DbRecordset::Execute(
        facility,
        u"INSERT INTO vardesc (varid, varnum, name, vartype, units, decplaces, description, locid, "
        u"SOURCE_CNN_APPROVAL, lims_loc, lims_test, allowsymbol, limit_to_list, list, "
        u"symbolrule1, symbolrule2, symbolrule3, symbolfactor1, symbolfactor2, symbolfactor3, "
        u"R7_Interface_ID, R7_Enabled) "
        u"VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
        values);
}

// The configuration's date layout, the one import --from accepts; an invalid QDateTime gives empty
// text.
QString configDate(const QDateTime& dateTime) {
    return dateTime.toString(u"MM-dd-yyyy HH:mm:ss"_s);
}

// The layout stored in the LIMS date columns, the same as LockDate.
QString sqlDate(const QDateTime& dateTime) {
    return dateTime.toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

// Units the LIMS reports for a point and test, empty when the pair is unknown; e.g. NP-INF with
// TEMP gives degF.
QString limsUnits(const QString& sampleId, const QString& testId) {
    for (const DemoSamplingPoint& point : samplingPoints()) {
        for (const DemoTest& test : point.tests) {
            if (point.sampleId == sampleId && test.testId == testId)
                return test.units;
        }
    }
    return {};
}

QString ruleText(const DemoSymbolRule& rule) {
    switch (rule.rule) {
    case 0:
        return u"as is"_s;
    case 2:
        return u"half"_s;
    case 4:
        return QString::number(rule.factor);
    default:
        return u"rule "_s + QString::number(rule.rule);
    }
}

// One summary row: varid, name padded to 28, type and its data table padded to 9, then the LIMS
// link, units, list and symbol rules. A unit change shows when the LIMS units differ ignoring
// case; e.g. variable 103 shows "degF -> degC" and 102 shows "ug/l -> mg/l".
QString variableLine(const DemoVariable& variable) {
    QString line = u"    "_s + QString::number(variable.varid) + u"  "_s + variable.name.leftJustified(28) +
                   variable.vartype + u" "_s +
                   VarTypeFunctions::VarTypeDataTable(variable.vartype).leftJustified(9);
    if (variable.limsLoc.isEmpty())
        return line + u"not linked"_s;
    line += variable.limsLoc + u" / "_s + variable.limsTest;
    const QString sourceUnits = limsUnits(variable.limsLoc, variable.limsTest);
    if (!variable.units.isEmpty() && sourceUnits.compare(variable.units, Qt::CaseInsensitive) != 0)
        line += u", "_s + sourceUnits + u" -> "_s + variable.units;
    else if (!variable.units.isEmpty())
        line += u", "_s + variable.units;
    if (!variable.list.isEmpty())
        line += u", list: "_s + QString(variable.list).replace(u'\t', u'|');
    if (!variable.symbolRules.isEmpty()) {
        QStringList rules;
        // Pairs rules with symbols by position, stopping at the shorter list; e.g. variable 105
        // shows "< half, > as is, ND 0".
        for (qsizetype i = 0; i < variable.symbolRules.size() && i < symbols().size(); ++i)
            rules << symbols()[i].symbol + u" "_s + ruleText(variable.symbolRules[i]);
        line += u", symbols: "_s + rules.join(u", "_s);
    }
    return line;
}

} // namespace

// The anchor is now cut to the whole hour, so every collection time falls on an hour; e.g. 14:37
// anchors at 14:00.
DemoInstallation::DemoInstallation(QString home, const QDateTime& now)
    : mHome(std::move(home))
    , mAnchor(now.date(), QTime(now.time().hour(), 0)) {}

// When K47105_DB_SCRIPTS is set it must hold create.sh, with no fallback. Otherwise
// share/k47105/db beside the program folder is tried, then the source tree's db folder in builds
// that define K47105_SOURCE_DIR.
QString DemoInstallation::FindDbScripts() {
    const auto holdsScript = [](const QString& folder) {
        return QFileInfo(folder + u"/create.sh"_s).isFile();
    };
    if (qEnvironmentVariableIsSet("K47105_DB_SCRIPTS")) {
        const QString folder = QDir(qEnvironmentVariable("K47105_DB_SCRIPTS")).absolutePath();
        if (!holdsScript(folder))
            throw CodedError(FileNotFound,
                             u"K47105_DB_SCRIPTS names "_s + folder + u", which holds no create.sh"_s);
        return folder;
    }
    QStringList candidates{
        QDir::cleanPath(QCoreApplication::applicationDirPath() + u"/../share/k47105/db"_s)};
#ifdef K47105_SOURCE_DIR
    candidates << QDir::cleanPath(QStringLiteral(K47105_SOURCE_DIR) + u"/db"_s);
#endif
    for (const QString& folder : candidates) {
        if (holdsScript(folder))
            return folder;
    }
    throw CodedError(FileNotFound, u"The database scripts (create.sh) are in none of: "_s +
                                       candidates.join(u", "_s) +
                                       u". Set K47105_DB_SCRIPTS to the folder that holds create.sh."_s);
}

QString DemoInstallation::DatabaseFolder() const {
    return mHome + u"/db"_s;
}

// A failing step throws and leaves the earlier steps' work in place.
void DemoInstallation::Create(const QString& scriptsFolder) {
    CreateDatabases(scriptsFolder);
    FillTidewell();
    FillLims();
    WriteConfiguration();
}

void DemoInstallation::CreateDatabases(const QString& scriptsFolder) {
    const QString folder = DatabaseFolder();
    QDir databases(folder);
    // Earlier demo databases are deleted so create.sh starts from an empty folder; a failed delete
    // stops before the script runs.
    if (databases.exists() && !databases.removeRecursively())
        throw CodedError(PathAccessError, u"Unable to delete "_s + folder);

    // create.sh gets the collector id, the sqlite type, the target folder and one KEY=name pair
    // per facility, e.g. PLANT1=North Plant.
    QStringList arguments{scriptsFolder + u"/create.sh"_s, u"--collector"_s, QString::number(CollectorId),
                          u"sqlite"_s, folder};
    for (const DemoFacility& facility : facilities())
        arguments << facility.key + u"="_s + facility.name;
    QProcess script;
    script.start(u"bash"_s, arguments);
    // waitForFinished runs only once the process has started, and a timeout kills the script. No
    // start, a timeout, a crash or a nonzero exit is reported with the script's stderr, or the
    // QProcess error text when stderr is empty.
    const bool finished = script.waitForStarted() && script.waitForFinished(CreateScriptTimeoutMs);
    if (!finished)
        script.kill();
    if (!finished || script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0) {
        const QString output = QString::fromLocal8Bit(script.readAllStandardError()).trimmed();
        throw CodedError(PathAccessError, u"create.sh failed to create the databases in "_s + folder +
                                              (output.isEmpty() ? script.errorString() : u": "_s + output));
    }
}

void DemoInstallation::FillTidewell() {
    ConnectionManager manager;
    // The manager is set up for SQLite on the demo folder; its connection settings then open the
    // root database and each facility database.
    if (!manager.Init(ConnectionManager::Sqlite, u"SQLite"_s, DatabaseFolder(), {}, false, 15, 30))
        throw CodedError(PathAccessError, u"Unable to init Tidewell Connection Manager"_s);

    DbConnection root;
    manager.ConfigCnn4RIROZIR(root);
    root.Open();
    // Symbols go in in list order, which gives the positions symbolrule<n> refers to.
    inTransaction(root, [&root] {
        for (const DemoSymbol& symbol : symbols())
            DbRecordset::Execute(
                root, u"INSERT INTO Symbols (Symbol, AllowNumeric, Description) VALUES (?, ?, ?)"_s,
                {symbol.symbol, symbol.allowNumeric, symbol.description});
    });
    root.Close();

    for (const DemoFacility& facility : facilities()) {
        DbConnection connection;
        manager.ConfigCnn4FACILITY(connection, facility.key);
        connection.Open();
        // Each facility has its own transaction, so a later failure leaves the earlier facilities
        // filled.
        inTransaction(connection, [&] { fillFacility(connection, facility.key); });
        connection.Close();
    }
}

// Writes LockDate, this facility's locations and then its variables, whose locid names those
// locations.
void DemoInstallation::fillFacility(DbConnection& facility, const QString& key) {
    DbRecordset::Execute(facility,
                         u"INSERT INTO Settings (Setting, curvalue, description) VALUES (?, ?, ?)"_s,
                         {u"LockDate"_s, LockDate.toString(), u"Data up to this date is locked"_s});
    for (const DemoFacility& known : facilities()) {
        if (known.key != key)
            continue;
        for (const DemoLocation& location : known.locations)
            DbRecordset::Execute(
                facility, u"INSERT INTO LOCATION (LOCID, LOCATION, PARENTID) VALUES (?, ?, ?)"_s,
                {location.id, location.name, location.parent ? QVariant(*location.parent) : QVariant()});
    }
    for (const DemoVariable& variable : variables()) {
        if (variable.facility == key)
            insertVariable(facility, variable);
    }
}

void DemoInstallation::FillLims() {
    DbConnection lims;
    // The LIMS catalog sits in the same database folder as Tidewell and is picked by LimsCatalog.
    lims.setConnectionString(u"Provider=SQLite;Data Source="_s + DatabaseFolder() + u";Initial Catalog="_s +
                             LimsCatalog);
    lims.Open();
    // Counts and the approval span restart so that they describe only this fill.
    mSamples = mResults = mPending = 0;
    mFirstApproval = mLastApproval = {};
    inTransaction(lims, [&] {
        // LIMS# runs from 24001 across all points in list order, one per sample; the lab number
        // uses its last three digits.
        qint32 limsNumber = 24001;
        for (const DemoSamplingPoint& point : samplingPoints()) {
            for (qsizetype index = 0; index < point.hoursBack.size(); ++index, ++limsNumber) {
                // E.g. with the anchor at 14:00 and hoursBack 3, collection is at 11:00, and a
                // 2-hour delay approves at 13:00.
                const QDateTime collected = mAnchor.addSecs(-3600LL * point.hoursBack[index]);
                const QDateTime approved = collected.addSecs(3600LL * point.approvalDelayHours);
                bool complete = true;
                for (const DemoTest& test : point.tests) {
                    const DemoResult& result = test.results.value(index);
                    // A sample is COMPLETE only if every result on it is approved; e.g. the first
                    // NP-EFF-C sample has an unapproved lead result and stays INPROG.
                    complete = complete && result.approved;
                    DbRecordset::Execute(
                        lims,
                        u"INSERT INTO TESTS (\"LIMS#\", TESTID, REPORTEDRESULT, UNITS, FLAG, DATA_QUALIFIER, "
                        u"TESTCOMMENT, APPROVEDDATE, STATUS) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                        {limsNumber, test.testId, result.value, textOrNull(test.units),
                         textOrNull(result.flag), textOrNull(result.qualifier),
                         textOrNull(result.testComment),
                         result.approved ? QVariant(sqlDate(approved)) : QVariant(),
                         result.approved ? u"APPROVED"_s : u"PENDING"_s});
                    ++mResults;
                    // Unapproved results count as pending and stay out of the approval span.
                    if (!result.approved) {
                        ++mPending;
                        continue;
                    }
                    if (!mFirstApproval.isValid() || approved < mFirstApproval)
                        mFirstApproval = approved;
                    if (!mLastApproval.isValid() || approved > mLastApproval)
                        mLastApproval = approved;
                }
                // When several notes name the same sample, the last one wins.
                QString note;
                for (const auto& [sample, text] : point.notes) {
                    if (sample == index)
                        note = text;
                }
                // E.g. the first NP-INF sample, LIMS# 24001, gets N, its collection date as
                // yyMMdd, then -001.
                const QString labNumber = point.labPrefix + collected.toString(u"yyMMdd"_s) + u"-"_s +
                                          QString::number(limsNumber % 1000).rightJustified(3, u'0');
                DbRecordset::Execute(
                    lims,
                    u"INSERT INTO SAMPLES (\"LIMS#\", \"LAB#\", SAMPLEID, COLLECT_DATE, \"NOTE\", "
                    u"STATUS) VALUES (?, ?, ?, ?, ?, ?)"_s,
                    {limsNumber, labNumber, point.sampleId, sqlDate(collected), textOrNull(note),
                     complete ? u"COMPLETE"_s : u"INPROG"_s});
                ++mSamples;
            }
        }
    });
    lims.Close();
}

void DemoInstallation::WriteConfiguration() {
    const QString folder = DatabaseFolder();
    // Points the Tidewell and LIMS connections at the demo folder and collector; all values go
    // through gConfig and are saved together at the end.
    QList<QPair<QString, QString>> settings{
        {u"TIDEWELL\\TIDEWELL_CONNECTION_DBTYPE"_s, QString::number(ConnectionManager::Sqlite)},
        {u"TIDEWELL\\TIDEWELL_CONNECTION_PROVIDER"_s, u"SQLite"_s},
        {u"TIDEWELL\\TIDEWELL_CONNECTION_DATASOURCE"_s, folder},
        {u"TIDEWELL\\TIDEWELL_CONNECTION_CUSTOMIZATIONS"_s, {}},
        {u"TIDEWELL\\R7_SERVER_INTERFACE_ID"_s, QString::number(CollectorId)},
        {u"K47105\\DB_CONN_DBMS_TYPE"_s, u"4"_s},
        {u"K47105\\DB_CONN_OLE_DB_PROVIDER"_s, u"SQLite"_s},
        {u"K47105\\DB_CONN_SOURCE"_s, folder},
        {u"K47105\\DB_CONN_NAME"_s, LimsCatalog},
        {u"K47105\\DB_CONN_CUSTOMIZATION"_s, {}},
        // The demo's cross-references are sampling point and test code.
        {u"K47105\\LIMS_LOC"_s, u"SAMPLES.SAMPLEID"_s},
        {u"K47105\\LIMS_TEST"_s, u"TESTS.TESTID"_s},
        {u"TARGET\\AINFO\\ENABLED"_s, u"TRUE"_s},
    };
    // Map rows are numbered from 1; e.g. the second writes TARGET\AINFO\MAP2\ENABLED, TARGETID
    // PLANT1.LAB_NUMBER and SOURCEID LABNUMBER.
    for (qsizetype i = 0; i < ainfoMap().size(); ++i) {
        const QString row = u"TARGET\\AINFO\\MAP"_s + QString::number(i + 1) + u"\\"_s;
        settings << QPair{row + u"ENABLED"_s, u"TRUE"_s} << QPair{row + u"TARGETID"_s, ainfoMap()[i].target}
                 << QPair{row + u"SOURCEID"_s, ainfoMap()[i].source};
    }
    for (const auto& [key, value] : settings)
        gConfig->item(key, value);
    // A failed save throws after the databases are already filled.
    if (!SaveConfiguration())
        throw CodedError(PathAccessError, u"Unable to save the configuration to "_s + gConfig->path());
}

// Tables come from the static lists; the LIMS line uses the counts and approval span from the last
// FillLims.
QStringList DemoInstallation::Summary() const {
    QStringList lines{u"Demo installation in "_s + mHome};
    QStringList symbolTexts;
    for (const DemoSymbol& symbol : symbols())
        symbolTexts << symbol.symbol;
    lines << u"Tidewell (SQLite) in "_s + DatabaseFolder() + u": collector "_s +
                 QString::number(CollectorId) + u", symbols "_s + symbolTexts.join(u' ');
    for (const DemoFacility& facility : facilities()) {
        // LockDate is the same for every facility.
        lines << u"  "_s + facility.key + u" ("_s + facility.name + u"), lock date "_s + LockDate + u":"_s;
        for (const DemoVariable& variable : variables()) {
            if (variable.facility == facility.key)
                lines << variableLine(variable);
        }
    }
    lines << u"Aspen LIMS "_s + LimsCatalog + u".db: "_s + QString::number(mSamples) + u" samples, "_s +
                 QString::number(mResults) + u" results ("_s + QString::number(mPending) +
                 u" not approved), approved from "_s + configDate(mFirstApproval) + u" to "_s +
                 configDate(mLastApproval);
    QStringList maps;
    for (const DemoAinfoMap& map : ainfoMap())
        maps << map.target + u" <- "_s + map.source;
    lines << u"Configuration "_s + gConfig->path() + u": Tidewell and LIMS on SQLite, collector "_s +
                 QString::number(CollectorId) + u", additional info "_s + maps.join(u", "_s);
    return lines;
}
