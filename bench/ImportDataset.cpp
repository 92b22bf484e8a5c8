// Fills the databases of the import benchmark (scripts/bench.sh); they are created empty by
// db/create.sh (Tidewell) and db/sqlite/lims.sql (LIMS) first.
//
//   bench_import_dataset tidewell TYPE SOURCE VARIABLES FACILITY...
//       symbols in the root, and per facility a lock date, a location and its share of VARIABLES
//       linked variables (TYPE 3 PostgreSQL with SOURCE host[:port], 4 SQLite with SOURCE a folder)
//   bench_import_dataset lims FILE VARIABLES DAYS FIRST_DAY FACILITY...
//       one sample a day per sampling point for DAYS days from FIRST_DAY (yyyy-MM-dd), one approved
//       result per linked variable and sample: VARIABLES * DAYS results in all
//
// Each facility has sampling points of TestsPerPoint tests; test t of a point is variable
// t + 1 + 10 * point of the facility. A variable gets one result a day, so every result lands in
// a slot of its own: the import writes a new value for each.
#include "sql/DbConnection.h"
#include "sql/DbRecordset.h"
#include "tidewell/ConnectionManager.h"
#include "util/CodedError.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr qint32 CollectorId = 1;
constexpr int TestsPerPoint = 10;
constexpr int ApprovalLevel = 1;
constexpr int LatestCollectHour = 21; // with the approval delay, a result is approved on its day
constexpr qint64 ApprovalDelaySeconds = 90 * 60;

// What a test of a sampling point is, and the variable linked to it. Hourly, daily and
// 15-minute variables in the ratio 5:2:3; three convert units, two take symbols.
struct TestKind {
    const char16_t* vartype;
    const char16_t* units;     // the variable's
    const char16_t* limsUnits; // the LIMS result's; the default conversions cover the pairs
    qint16 decplaces;
    double base;
    bool symbols;
};

constexpr TestKind Kinds[TestsPerPoint]{
    {u"H", u"mg/l", u"mg/l", 2, 8.0, false},    {u"H", u"mg/l", u"mg/l", 2, 2.5, true},
    {u"H", u"mg/l", u"ug/l", 3, 450.0, false},  {u"H", u"NTU", u"NTU", 2, 3.0, false},
    {u"H", u"degC", u"degF", 1, 68.0, false},   {u"P", u"mg/l", u"mg/l", 2, 25.0, false},
    {u"P", u"mg/l", u"ug/l", 3, 1200.0, false}, {u"F", u"mg/l", u"mg/l", 2, 1.2, false},
    {u"F", u"mg/l", u"mg/l", 2, 0.8, true},     {u"F", u"pH", u"pH", 2, 7.2, false},
};

// Symbols in the root, in the order symbolrule<n> refers to them.
struct SymbolRow {
    const char16_t* symbol;
    qint16 allowNumeric;
    const char16_t* description;
};

constexpr SymbolRow Symbols[]{
    {u"<", 1, u"Less than the reporting limit"},
    {u">", 1, u"Greater than the upper range"},
    {u"ND", 0, u"Not detected"},
};

void print(const QString& text) {
    std::fputs(qPrintable(text + u'\n'), stdout);
}

int variablesOf(int facilityIndex, int facilities, int variables) {
    return variables / facilities + (facilityIndex < variables % facilities ? 1 : 0);
}

QString pointCode(const QString& facility, int point) {
    return facility.toUpper() + u"-P"_s + QString::number(point + 1).rightJustified(3, u'0');
}

QString testCode(int test) {
    return u"T"_s + QString::number(test);
}

// A small deterministic generator, so both targets import the same numbers.
quint32 mix(quint32 x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// Every statement of one batch in a single transaction: all rows or none.
template <typename Fill> void inTransaction(DbConnection& connection, Fill fill) {
    connection.Run(u"BEGIN"_s);
    try {
        fill();
        connection.Run(u"COMMIT"_s);
    } catch (...) {
        try {
            connection.Run(u"ROLLBACK"_s);
        } catch (const CodedError&) {
            // the first failure is the one to report
        }
        throw;
    }
}

// One statement prepared once and run for many rows.
class Insert {
public:
    Insert(DbConnection& connection, const QString& sql)
        : mConnection(connection)
        , mQuery(connection.database()) {
        if (!mQuery.prepare(sql))
            mConnection.Fail(mQuery.lastError());
    }

    void Run(const QVariantList& values) {
        for (qsizetype i = 0; i < values.size(); ++i)
            mQuery.bindValue(static_cast<int>(i), values[i]);
        if (!mQuery.exec())
            mConnection.Fail(mQuery.lastError());
    }

private:
    DbConnection& mConnection;
    QSqlQuery mQuery;
};

void fillFacility(DbConnection& connection, const QString& key, int count) {
    DbRecordset::Execute(connection,
                         u"INSERT INTO Settings (Setting, curvalue, description) VALUES (?, ?, ?)"_s,
                         {u"LockDate"_s, u"2000-01-01 00:00:00"_s, u"Data up to this date is locked"_s});
    DbRecordset::Execute(connection,
                         u"INSERT INTO LOCATION (LOCID, LOCATION, PARENTID) VALUES (1, ?, NULL)"_s, {key});
    Insert variable(
        connection,
        u"INSERT INTO vardesc (varid, varnum, name, vartype, units, decplaces, description, locid, "
        u"SOURCE_CNN_APPROVAL, lims_loc, lims_test, allowsymbol, limit_to_list, "
        u"symbolrule1, symbolrule2, symbolrule3, symbolfactor1, symbolfactor2, symbolfactor3, "
        u"R7_Interface_ID, R7_Enabled) "
        u"VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, -1)"_s);
    for (int index = 0; index < count; ++index) {
        const int point = index / TestsPerPoint;
        const int test = index % TestsPerPoint;
        const TestKind& kind = Kinds[test];
        const QString units = QString::fromUtf16(kind.units);
        const QVariant rule = kind.symbols ? QVariant(qint16(2)) : QVariant(); // < halves the limit
        const QVariant asIs = kind.symbols ? QVariant(qint16(0)) : QVariant();
        const QVariant fixed = kind.symbols ? QVariant(qint16(4)) : QVariant(); // ND writes its factor
        const QVariant zero = kind.symbols ? QVariant(0.0) : QVariant();
        variable.Run({index + 1, index + 1, QString(pointCode(key, point) + u" "_s + testCode(test)),
                      QString::fromUtf16(kind.vartype), units, kind.decplaces,
                      QString(u"Benchmark variable, "_s + units), ApprovalLevel, pointCode(key, point),
                      testCode(test), kind.symbols ? -1 : 0, rule, asIs, fixed, zero, zero, zero,
                      CollectorId});
    }
}

void fillTidewell(qint16 type, const QString& source, int variables, const QStringList& facilities) {
    ConnectionManager manager;
    const QString provider = type == ConnectionManager::PostgreSql ? u"PostgreSQL"_s : u"SQLite"_s;
    if (!manager.Init(type, provider, source, {}, false, 15, 300))
        throw CodedError(5,
                         u"Unusable Tidewell type or source: "_s + QString::number(type) + u" "_s + source);
    DbConnection root;
    manager.ConfigCnn4RIROZIR(root);
    root.Open();
    inTransaction(root, [&root] {
        for (const SymbolRow& row : Symbols)
            DbRecordset::Execute(
                root, u"INSERT INTO Symbols (Symbol, AllowNumeric, Description) VALUES (?, ?, ?)"_s,
                {QString::fromUtf16(row.symbol), row.allowNumeric, QString::fromUtf16(row.description)});
    });
    root.Close();
    for (int f = 0; f < facilities.size(); ++f) {
        const int count = variablesOf(f, static_cast<int>(facilities.size()), variables);
        DbConnection connection;
        manager.ConfigCnn4FACILITY(connection, facilities[f]);
        connection.Open();
        inTransaction(connection, [&] { fillFacility(connection, facilities[f], count); });
        connection.Close();
    }
    print(u"Tidewell: "_s + QString::number(variables) + u" linked variables in "_s +
          QString::number(facilities.size()) + u" facilities"_s);
}

// A result around the test's base value; the symbol tests report some below the limit or not detected.
struct Result {
    QString value;
    QString flag;
};

Result resultFor(const TestKind& kind, quint32 seed, int day) {
    if (kind.symbols && day % 8 == 3)
        return {u"0.5"_s, u"<"_s};
    if (kind.symbols && day % 10 == 7)
        return {u"ND"_s, {}};
    const double spread = 0.7 + 0.6 * (mix(seed) % 10000) / 10000.0;
    return {QString::number(kind.base * spread, 'f', kind.decplaces + 1), {}};
}

void fillLims(const QString& file, int variables, int days, const QDate& firstDay,
              const QStringList& facilities) {
    DbConnection lims;
    QFileInfo info(file);
    lims.setConnectionString(u"Provider=SQLite;Data Source="_s + info.absolutePath() +
                             u";Initial Catalog="_s + info.completeBaseName());
    lims.Open();
    qint64 results = 0;
    inTransaction(lims, [&] {
        Insert sample(lims,
                      u"INSERT INTO SAMPLES (\"LIMS#\", \"LAB#\", SAMPLEID, COLLECT_DATE, \"NOTE\", STATUS) "
                      u"VALUES (?, ?, ?, ?, NULL, 'COMPLETE')"_s);
        Insert test(
            lims, u"INSERT INTO TESTS (\"LIMS#\", TESTID, REPORTEDRESULT, UNITS, FLAG, DATA_QUALIFIER, "
                  u"TESTCOMMENT, APPROVEDDATE, STATUS) VALUES (?, ?, ?, ?, ?, NULL, NULL, ?, 'APPROVED')"_s);
        qint32 limsNumber = 100000;
        for (int f = 0; f < facilities.size(); ++f) {
            const int count = variablesOf(f, static_cast<int>(facilities.size()), variables);
            for (int point = 0; point * TestsPerPoint < count; ++point) {
                const int tests = std::min(TestsPerPoint, count - point * TestsPerPoint);
                for (int day = 0; day < days; ++day, ++limsNumber) {
                    // Collection times move through the day, so 15-minute and hourly slots vary.
                    const int hour = (point * 5 + f * 3 + day * 7) % (LatestCollectHour + 1);
                    const int minute = (point * 7 + day * 11) % 60;
                    const QDateTime collected(firstDay.addDays(day), QTime(hour, minute));
                    const QString approved =
                        collected.addSecs(ApprovalDelaySeconds).toString(u"yyyy-MM-dd HH:mm:ss"_s);
                    sample.Run({limsNumber, QString(u"B"_s + QString::number(limsNumber)),
                                pointCode(facilities[f], point),
                                collected.toString(u"yyyy-MM-dd HH:mm:ss"_s)});
                    for (int t = 0; t < tests; ++t, ++results) {
                        const TestKind& kind = Kinds[t];
                        const Result result = resultFor(kind, static_cast<quint32>(limsNumber * 16 + t), day);
                        test.Run({limsNumber, testCode(t), result.value, QString::fromUtf16(kind.limsUnits),
                                  result.flag.isEmpty() ? QVariant() : QVariant(result.flag), approved});
                    }
                }
            }
        }
    });
    lims.Close();
    print(u"LIMS: "_s + QString::number(results) + u" approved results over "_s + QString::number(days) +
          u" days from "_s + firstDay.toString(u"yyyy-MM-dd"_s));
}

std::optional<int> positive(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value > 0 ? std::optional<int>(value) : std::nullopt;
}

int usage() {
    std::fputs("usage: bench_import_dataset tidewell TYPE SOURCE VARIABLES FACILITY...\n"
               "       bench_import_dataset lims FILE VARIABLES DAYS FIRST_DAY FACILITY...\n",
               stderr);
    return 2;
}

int run(const QStringList& arguments) {
    const QString command = arguments.value(0);
    if (command == u"tidewell"_s && arguments.size() >= 5) {
        const std::optional<int> type = positive(arguments[1]);
        const std::optional<int> variables = positive(arguments[3]);
        if (!type || (*type != ConnectionManager::PostgreSql && *type != ConnectionManager::Sqlite) ||
            !variables)
            return usage();
        fillTidewell(static_cast<qint16>(*type), arguments[2], *variables, arguments.mid(4));
        return 0;
    }
    if (command == u"lims"_s && arguments.size() >= 6) {
        const std::optional<int> variables = positive(arguments[2]);
        const std::optional<int> days = positive(arguments[3]);
        const QDate firstDay = QDate::fromString(arguments[4], u"yyyy-MM-dd"_s);
        if (!variables || !days || !firstDay.isValid())
            return usage();
        fillLims(arguments[1], *variables, *days, firstDay, arguments.mid(5));
        return 0;
    }
    return usage();
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    try {
        return run(app.arguments().mid(1));
    } catch (const CodedError& error) {
        std::fputs(qPrintable(u"bench_import_dataset: "_s + QString::number(error.number()) + u" - "_s +
                              error.text() + u'\n'),
                   stderr);
        return 1;
    }
}
