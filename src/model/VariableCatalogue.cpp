/*
 * Loads the variable definitions of every facility a run gathered into one catalogue keyed by
 * facility and variable id, and looks variables up by their LIMS location, test and user-defined
 * codes. ReadTidewell first loads the Symbols table through the schema-owner connection, then
 * reads each facility's vardesc rows in batches, falling back to one query per variable when a
 * batch fails. Lookups use CatalogueIndex objects built on first use for each finder and separator
 * from a cached flat list of entries. AddRecord and Reset call invalidate, which drops every
 * derived cache and the pointers into them. A lookup returns the tab-joined facility~varid texts
 * of its matches in entry order.
 */
#include "model/VariableCatalogue.h"

#include "core/ProcessObjects.h"
#include "logging/LogWriter.h"
#include "logging/MessageBoxHandler.h"
#include "model/LooseValue.h"
#include "model/VariableGatherer.h"
#include "sql/DbConnection.h"
#include "sql/DbRecordset.h"
#include "tidewell/ConnectionManager.h"
#include "tidewell/TidewellConnections.h"
#include "util/CodedError.h"
#include "util/VarTypeFunctions.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The Symbols table may define at most this many symbols; a sixteenth symbol that is not null
// fails the whole load with error 9.
constexpr qsizetype MaxSymbols = 15;
// vardesc has ten symbolrule and symbolfactor column pairs; pair i goes with the i-th symbol of
// the table.
constexpr std::size_t VariableSymbolColumns = 10;
constexpr qint16 TraceLevel = 9;

const QString VardescColumns =
    u"varid,varnum,name,vartype,units,decplaces,description,SOURCE_CNN_APPROVAL,"
    u"lims_loc,lims_test,lims_ud1,lims_ud2,lims_ud3,allowsymbol,limit_to_list,list"_s;
const QString SymbolRuleColumns = u"symbolrule1,symbolrule2,symbolrule3,symbolrule4,symbolrule5,"
                                  u"symbolrule6,symbolrule7,symbolrule8,symbolrule9,symbolrule10,"
                                  u"symbolfactor1,symbolfactor2,symbolfactor3,symbolfactor4,symbolfactor5,"
                                  u"symbolfactor6,symbolfactor7,symbolfactor8,symbolfactor9,symbolfactor10"_s;
// One variable at a time; its id is bound, not spliced into the text.
const QString VardescSql = u"select "_s + VardescColumns + u" from vardesc where varid=?"_s;
const QString SymbolRulesSql = u"select "_s + SymbolRuleColumns + u" from vardesc where varid=?"_s;

// Variables read by one query: a round trip per few hundred variables rather than one or two per
// variable, and an IN list every server takes.
constexpr qsizetype VariablesPerQuery = 500;

// The rows of the listed variables, their symbol rules included. The ids are our own integers.
QString vardescRowsSql(QList<qint32>::const_iterator first, QList<qint32>::const_iterator last) {
    // The ids are written as numbers, so the list holds only digits, minus signs and commas: ids 4
    // and 7 end the text with 'where varid in (4,7)'.
    QString sql =
        u"select "_s + VardescColumns + u',' + SymbolRuleColumns + u" from vardesc where varid in ("_s;
    for (auto id = first; id != last; ++id) {
        if (id != first)
            sql += u',';
        sql += QString::number(*id);
    }
    return sql + u')';
}

struct SymbolColumnNames {
    QString rule;   // symbolrule1..
    QString factor; // symbolfactor1..
};

// Named once: they are asked for every variable that allows symbols.
const std::array<SymbolColumnNames, VariableSymbolColumns>& symbolColumns() {
    // Built once on first call; every later call returns the same array.
    static const auto names = [] {
        std::array<SymbolColumnNames, VariableSymbolColumns> built;
        for (std::size_t i = 0; i < built.size(); ++i)
            built[i] = {u"symbolrule"_s + QString::number(i + 1), u"symbolfactor"_s + QString::number(i + 1)};
        return built;
    }();
    return names;
}

bool isNull(const QVariant& value) {
    return !value.isValid() || value.isNull();
}

// A text property cannot take a null.
QString requiredText(const QVariant& value) {
    // A null vartype fails the whole variable with error 94, where other text columns accept null.
    if (isNull(value))
        throw CodedError(94, u"Invalid use of Null"_s);
    return LooseValue::ToText(value);
}

QString catalogueKey(const QString& facilId, const QString& varId) {
    // The whole key is upper-cased, so facility 'ab' and varid 12 give 'AB~12' and the facility's
    // case does not matter for record lookups.
    return (facilId + u'~' + varId).toUpper();
}

// A test field holding several codes; an empty field holds none.
QStringList splitTest(const QString& test, const QString& separator) {
    // An empty test gives no elements, so a record without a test is filed under no key of the
    // split-test finders.
    if (test.isEmpty())
        return {};
    // With no separator the whole test is one element.
    if (separator.isEmpty())
        return {test};
    return test.split(separator);
}

bool tracing() {
    // Trace lines are built only at verbosity 9 or higher, and only when a logger exists.
    return gLogger && gLogger->Verbosity() >= TraceLevel;
}

QString errorLine(const QString& prefix, const CodedError& error) {
    return prefix + u"Error "_s + QString::number(error.number()) + u"  "_s + error.text();
}

} // namespace

VariableCatalogue::VariableCatalogue()
    : VariableCatalogue(IgnoreCaseDuringMatch()) {}

VariableCatalogue::VariableCatalogue(bool ignoreCase)
    : mIgnoreCase(ignoreCase) {}

VariableCatalogue::~VariableCatalogue() = default;

bool VariableCatalogue::ReadTidewell(VariableGatherer& gatherer) {
    try {
        const auto root = openConnection(ConnectionManager::SchemaOwner());
        // Without a schema-owner connection nothing is reset, so the previous catalogue stays in
        // place.
        if (!root)
            return false;
        const bool symbolsLoaded = loadSymbolTable(*root);
        root->Close();
        // A failed symbol load also leaves the previous catalogue in place.
        if (!symbolsLoaded)
            return false;
        // The catalogue is reset only after the symbols have loaded, and is sized from the
        // gathered variable count.
        Reset(gatherer.TotalVariable());
        mUnreadFacilities.clear();
        for (const VariableGatherer::Facility& gathered : gatherer.Facilities()) {
            const QString& facility = gathered.key;
            QString failure;
            const auto connection = openConnection(facility, &failure);
            // A facility that cannot be opened is recorded with its reason and skipped; the result
            // is still true.
            if (!connection) {
                mUnreadFacilities.insert(facility, failure);
                continue;
            }
            readVariables(facility, gathered.variableIds, *connection);
            connection->Close();
        }
        return true;
    } catch (const CodedError& error) {
        // Only a CodedError is caught here; it is logged and turns into false.
        ReportActivity(errorLine(u"Error in Function ReadTidewell: "_s, error), 0);
        return false;
    }
}

VariableCatalogue::Record VariableCatalogue::GetVarRecord(const QString& facilId,
                                                          const QString& varId) const {
    try {
        // Any CodedError from the lookup gives a null Record instead of an exception.
        return mCatalogue.item(catalogueKey(facilId, varId));
    } catch (const CodedError&) {
        return nullptr;
    }
}

VariableCatalogue::Record VariableCatalogue::GetVarRecord(const QString& facilId, qint32 varId) const {
    return GetVarRecord(facilId, QString::number(varId));
}

QString VariableCatalogue::GetVarFromLocTest(const QString& facilId, const QString& aLIMS_Loc,
                                             const QString& aLIMS_Test) const {
    return resultString(matches(Finder::LocTest, facilId, {aLIMS_Loc, aLIMS_Test}));
}

std::size_t VariableCatalogue::LocTestCodes(const QString& aLIMS_Loc, const QString& aLIMS_Test) const {
    // Combines the folded location and test into one hash. Equal codes always give equal hashes,
    // but different codes may collide, so MayHaveLocTest can answer true wrongly but never false
    // wrongly.
    return qHashMulti(0, fold(aLIMS_Loc), fold(aLIMS_Test));
}

bool VariableCatalogue::MayHaveLocTest(const QString& facilId, std::size_t codes) const {
    // The set of the last facility asked for is kept by pointer, so a series of calls for one
    // facility skips the map lookup.
    if (!mLastLocTestCodes || mLastLocTestFacility != facilId) {
        auto found = mLocTestCodes.find(facilId);
        if (found == mLocTestCodes.end()) {
            // The facility's set is built on its first use from every entry of that facility.
            std::unordered_set<std::size_t> facilityCodes;
            for (const Entry& entry : entries())
                if (entry.facility == facilId)
                    facilityCodes.insert(
                        LocTestCodes(entry.record->gLimsLocation(), entry.record->gLimsTest()));
            found = mLocTestCodes.emplace(facilId, std::move(facilityCodes)).first;
        }
        mLastLocTestCodes = &found->second; // map nodes stay where they are until invalidate()
        mLastLocTestFacility = facilId;
    }
    return mLastLocTestCodes->contains(codes);
}

QString VariableCatalogue::GetVarFromLoc(const QString& facilId, const QString& aLIMS_Loc) const {
    return resultString(matches(Finder::Loc, facilId, {aLIMS_Loc}));
}

QString VariableCatalogue::GetVarFromLocTestL(const QString& facilId, const QString& aLIMS_Loc,
                                              const QString& aLIMS_TestL, const QString& aSeparator) const {
    return resultString(matches(Finder::LocTestL, facilId, {aLIMS_Loc, aLIMS_TestL}, aSeparator));
}

QString VariableCatalogue::GetVarFromLocTestUd1(const QString& facilId, const QString& aLIMS_Loc,
                                                const QString& aLIMS_Test, const QString& aLIMS_Ud1) const {
    return resultString(matches(Finder::LocTestUd1, facilId, {aLIMS_Loc, aLIMS_Test, aLIMS_Ud1}));
}

QString VariableCatalogue::GetVarFromLocTestUd2(const QString& facilId, const QString& aLIMS_Loc,
                                                const QString& aLIMS_Test, const QString& aLIMS_Ud2) const {
    return resultString(matches(Finder::LocTestUd2, facilId, {aLIMS_Loc, aLIMS_Test, aLIMS_Ud2}));
}

QString VariableCatalogue::GetVarFromLocTestLud1(const QString& facilId, const QString& aLIMS_Loc,
                                                 const QString& aLIMS_TestL, const QString& aLIMS_Ud1,
                                                 const QString& aSeparator) const {
    // An empty Ud1 selects a finder that ignores Ud1, so it matches records with any Ud1 rather
    // than only those with an empty one.
    if (aLIMS_Ud1.isEmpty())
        return resultString(
            matches(Finder::LocTestLud1AnyUd1, facilId, {aLIMS_Loc, aLIMS_TestL}, aSeparator));
    return resultString(
        matches(Finder::LocTestLud1, facilId, {aLIMS_Loc, aLIMS_TestL, aLIMS_Ud1}, aSeparator));
}

QString VariableCatalogue::GetVarFromLocTestUd1Ud2(const QString& facilId, const QString& aLIMS_Loc,
                                                   const QString& aLIMS_Test, const QString& aLIMS_Ud1,
                                                   const QString& aLIMS_Ud2) const {
    const std::vector<qint32>& found =
        matches(Finder::LocTestUd1Ud2, facilId, {aLIMS_Loc, aLIMS_Test, aLIMS_Ud1, aLIMS_Ud2});
    // Without tracing the result comes straight from the index.
    if (!tracing())
        return resultString(found);

    // The trace shows every variable of the facility as it is compared, in key order.
    const QStringList codes = foldAll({aLIMS_Loc, aLIMS_Test, aLIMS_Ud1, aLIMS_Ud2});
    ReportActivity(u"GetVarFromLocTestUD1UD2: "_s + codes.join(u' '), TraceLevel);
    const QString compareLine = mIgnoreCase ? u"GetVarFromLocTestUD1UD2, IgnoreCase Compare to myRec: "_s
                                            : u"GetVarFromLocTestUD1UD2, MatchCase Compare to myRec: "_s;
    auto match = found.cbegin();
    // The facility's positions and the matches are both ascending, so one pass over the facility
    // moves the match iterator forward each time it reaches a matched record.
    for (const qint32 position : matches(Finder::Facility, facilId, {})) {
        const VariableRecord& record = *entries()[static_cast<std::size_t>(position)].record;
        ReportActivity(compareLine + record.gLimsLocation() + u' ' + record.gLimsTest() + u"  "_s +
                           record.gLimsUd1() + u' ' + record.gLimsUd2(),
                       TraceLevel);
        if (match != found.cend() && *match == position) {
            ReportActivity(u"Match Found, adding ResultString"_s, TraceLevel);
            ++match;
        }
    }
    return resultString(found);
}

QString VariableCatalogue::GetVarFromLocTestUd1Ud2Ud3(const QString& facilId, const QString& aLIMS_Loc,
                                                      const QString& aLIMS_Test, const QString& aLIMS_Ud1,
                                                      const QString& aLIMS_Ud2,
                                                      const QString& aLIMS_Ud3) const {
    return resultString(
        matches(Finder::LocTestUd1Ud2Ud3, facilId, {aLIMS_Loc, aLIMS_Test, aLIMS_Ud1, aLIMS_Ud2, aLIMS_Ud3}));
}

void VariableCatalogue::Reset(qint32 totalVariables) {
    // Sized at twice the variable count with a floor of 1, a negative count taken as 0: 300
    // variables give 600, and 0 gives 1.
    mCatalogue.SetSize(std::max<qint32>(1, 2 * std::max<qint32>(0, totalVariables)));
    invalidate();
}

bool VariableCatalogue::AddRecord(Record record) {
    const QString key = catalogueKey(record->gFacilID(), QString::number(record->gID()));
    // A duplicate facility and id keeps the first record and returns false without touching the
    // caches.
    if (mCatalogue.Exists(key))
        return false;
    mCatalogue.Add(key, std::move(record));
    // Each new record invalidates every cache; they are rebuilt on the next lookup.
    invalidate();
    return true;
}

std::unique_ptr<DbConnection> VariableCatalogue::openConnection(const QString& name, QString* failure) const {
    const std::optional<TidewellConnections> connections = TidewellConnections::usableFrom(*gConfig);
    if (!connections) {
        // Unusable settings are shown in a message box on every call, as well as being handed back
        // as the reason.
        gMsgBox->Show(TidewellConnections::UnusableSettingsText, MessageBoxHandler::vbExclamation);
        if (failure)
            *failure = TidewellConnections::UnusableSettingsText;
        return nullptr;
    }
    try {
        // The schema owner's name selects the schema-owner connection; any other name is taken as
        // a facility.
        return name == ConnectionManager::SchemaOwner() ? connections->openSchemaOwner()
                                                        : connections->openFacility(name);
    } catch (const CodedError& error) {
        // Not fatal: the facility's variables stay out of the catalogue. The log says why.
        const QString errorText = TidewellConnections::errorText(error);
        ReportActivity(u"Unable to Open Connection to Tidewell. Error : "_s + errorText, 1);
        if (failure)
            *failure = errorText;
        return nullptr;
    }
}

bool VariableCatalogue::loadSymbolTable(DbConnection& connection) {
    try {
        DbRecordset symbols = DbRecordset::Open(connection, u"select * from Symbols order by SymbolID"_s);
        std::vector<SymbolDefinition> table;
        for (; !symbols.EOF_(); symbols.MoveNext()) {
            const QVariant symbol = symbols.Field(u"Symbol"_s);
            // A row with a null Symbol takes no slot, so slots count the non-null symbols in
            // SymbolID order, and slot i uses the i-th rule and factor columns of each variable.
            if (isNull(symbol))
                continue;
            // Checked before the push, so 15 symbols load and a sixteenth throws.
            if (std::ssize(table) == MaxSymbols)
                throw CodedError(9,
                                 u"Subscript out of range: the table Symbols holds more than 15 symbols"_s);
            const QVariant allowNumeric = symbols.Field(u"AllowNumeric"_s);
            // A null AllowNumeric reads as 0; loadVariableSymbols counts only 1 as allowing
            // numbers.
            table.push_back({LooseValue::ToText(symbol).trimmed(),
                             isNull(allowNumeric) ? qint16{0} : LooseValue::ToInt16(allowNumeric)});
        }
        // The new table replaces the old one only after every row has read; a failure keeps the
        // previous symbols.
        mSymbolTable = std::move(table);
        return true;
    } catch (const CodedError& error) {
        ReportActivity(errorLine(u"Error in Function LoadSymbols: "_s, error), 0);
        return false;
    }
}

void VariableCatalogue::readVariables(const QString& facilId, const QList<qint32>& variableIds,
                                      DbConnection& connection) {
    // The ids go in slices of VariablesPerQuery: 1200 ids make queries of 500, 500 and 200.
    for (qsizetype first = 0; first < variableIds.size(); first += VariablesPerQuery) {
        const auto begin = variableIds.cbegin() + first;
        const auto end = variableIds.cbegin() + std::min(first + VariablesPerQuery, variableIds.size());
        std::optional<DbRecordset> rows;
        std::unordered_map<qint32, qsizetype> rowOfVariable; // the first row of each id
        try {
            rows = DbRecordset::Open(connection, vardescRowsSql(begin, end));
            for (; !rows->EOF_(); rows->MoveNext())
                rowOfVariable.try_emplace(LooseValue::ToInt32(rows->Field(u"varid"_s)), rows->Position());
        } catch (const CodedError&) {
            // Read these one by one: each variable then loads, or reports its own error, as it would alone.
            for (auto id = begin; id != end; ++id)
                ExpandVaridToRecord(facilId, *id, connection);
            continue;
        }
        for (auto id = begin; id != end; ++id) {
            const auto row = rowOfVariable.find(*id);
            // An id without a vardesc row is skipped without a message.
            if (row == rowOfVariable.end())
                continue;
            // Rows are visited in the order of the gathered ids, not the order the server returned
            // them, by moving to the remembered position.
            rows->MoveTo(row->second);
            // The batch row already holds the symbol columns, so the symbols load from the same
            // row.
            addVariable(facilId, *id, *rows,
                        [&](VariableRecord& record) { loadVariableSymbols(record, *rows); });
        }
    }
}

void VariableCatalogue::ExpandVaridToRecord(const QString& facilId, qint32 varId, DbConnection& connection) {
    try {
        // An id already in the catalogue is not read again.
        if (mCatalogue.Exists(catalogueKey(facilId, QString::number(varId))))
            return;
        const DbRecordset row = DbRecordset::Open(connection, VardescSql, {varId});
        if (row.EOF_())
            return;
        addVariable(facilId, varId, row, [&](VariableRecord& record) {
            try {
                // On this path the symbol columns come from a second query, run only for a
                // variable that allows symbols.
                const DbRecordset symbols = DbRecordset::Open(connection, SymbolRulesSql, {varId});
                if (!symbols.EOF_())
                    loadVariableSymbols(record, symbols);
            } catch (const CodedError&) {
                // The variable loads without symbols.
            }
        });
    } catch (const CodedError& error) {
        // The variable is logged and stays out of the catalogue; the caller goes on with the next
        // id.
        reportUnreadVariable(varId, error);
    }
}

void VariableCatalogue::addVariable(const QString& facilId, qint32 varId, const DbRecordset& row,
                                    const std::function<void(VariableRecord&)>& loadSymbols) {
    try {
        if (mCatalogue.Exists(catalogueKey(facilId, QString::number(varId))))
            return;
        auto record = std::make_shared<VariableRecord>();
        // vartype is read first; a null there, or any conversion error below, logs the variable
        // and leaves it out of the catalogue.
        record->VarType(requiredText(row.Field(u"vartype"_s)));
        record->id(varId);
        const QVariant approval = row.Field(u"SOURCE_CNN_APPROVAL"_s);
        // A null approval reads as 0.
        record->DataApproval(isNull(approval) ? 0 : LooseValue::ToInt32(approval));
        record->DecPlaces(row.Field(u"decplaces"_s));
        record->Desc(row.Field(u"description"_s));
        record->FacilID(facilId);
        record->Name(row.Field(u"name"_s));
        record->Number(LooseValue::ToInt32(row.Field(u"varnum"_s)));
        record->Units(row.Field(u"units"_s));
        record->LimsLocation(row.Field(u"lims_loc"_s));
        record->LimsTest(row.Field(u"lims_test"_s));
        record->LimsUD1(row.Field(u"lims_ud1"_s));
        record->LimsUD2(row.Field(u"lims_ud2"_s));
        record->LimsUD3(row.Field(u"lims_ud3"_s));

        const QVariant allowSymbol = row.Field(u"allowsymbol"_s);
        // Symbols are allowed only when allowsymbol is numeric and equals -1, the system's true; 1
        // does not count.
        record->AllowSymbol(LooseValue::IsNumeric(allowSymbol) && LooseValue::ToDouble(allowSymbol) == -1);
        if (record->gAllowSymbol())
            loadSymbols(*record);

        record->LimitToLIST(false);
        // The list restriction applies only to text parameter types; every other type keeps false.
        if (VarTypeFunctions::IsTextParameterType(record->gVarType())) {
            const QVariant limit = row.Field(u"limit_to_list"_s);
            record->LimitToLIST(LooseValue::IsNumeric(limit) && LooseValue::ToDouble(limit) != 0);
            if (record->gLimitToLIST())
                record->LoadTextListHash(LooseValue::ToText(row.Field(u"list"_s)));
        }
        AddRecord(std::move(record));
    } catch (const CodedError& error) {
        reportUnreadVariable(varId, error);
    }
}

void VariableCatalogue::reportUnreadVariable(qint32 varId, const CodedError& error) {
    ReportActivity(
        errorLine(u"Error in Sub ExpandVaridToRecord(VarId = "_s + QString::number(varId) + u"): "_s, error),
        0);
}

void VariableCatalogue::loadVariableSymbols(VariableRecord& record, const DbRecordset& row) const {
    try {
        for (std::size_t index = 0; index < VariableSymbolColumns; ++index) {
            const QVariant rule = row.Field(symbolColumns()[index].rule);
            const QVariant factor = row.Field(symbolColumns()[index].factor);
            // A rule that is not numeric reads as 1 and a factor that is not numeric as 0.
            const qint16 ruleCode = LooseValue::IsNumeric(rule) ? LooseValue::ToInt16(rule) : qint16{1};
            const double factorValue = LooseValue::IsNumeric(factor) ? LooseValue::ToDouble(factor) : 0.0;
            // A slot beyond the symbol table, or one whose symbol text is empty, adds nothing.
            if (index >= mSymbolTable.size() || mSymbolTable[index].text.isEmpty())
                continue;
            record.AddSymbol(mSymbolTable[index].text, mSymbolTable[index].allowNumeric == 1, ruleCode,
                             factorValue);
        }
    } catch (const CodedError&) {
        // The symbols added so far stay; the variable loads without the rest.
    }
}

QString VariableCatalogue::fold(const QString& text) const {
    return mIgnoreCase ? text.toUpper() : text;
}

QStringList VariableCatalogue::foldAll(QStringList codes) const {
    if (mIgnoreCase) {
        for (QString& code : codes)
            code = code.toUpper();
    }
    return codes;
}

const std::vector<VariableCatalogue::Entry>& VariableCatalogue::entries() const {
    if (!mEntriesValid) {
        // Key i is paired with value i, so the two lists must come in the same order.
        const QStringList keys = mCatalogue.Keys();
        const QList<Record> records = mCatalogue.Values();
        mEntries.clear();
        mEntries.reserve(static_cast<std::size_t>(keys.size()));
        for (qsizetype i = 0; i < keys.size(); ++i) {
            // The key is split back into facility and varid; the text rebuilds the upper-cased
            // key, such as 'AB~12', and a key without '~' gives the facility and a bare '~'.
            const QStringList parts = keys[i].split(u'~');
            mEntries.push_back({parts[0], parts[0] + u'~' + parts.value(1), records[i]});
        }
        mEntriesValid = true;
    }
    return mEntries;
}

const CatalogueIndex& VariableCatalogue::index(Finder finder, const QString& separator) const {
    // The last index asked for is kept by pointer, so repeated lookups with one finder and
    // separator skip the map.
    if (mLastIndex && mLastFinder == finder && mLastSeparator == separator)
        return *mLastIndex;
    const CatalogueIndex& found = findOrBuildIndex(finder, separator);
    mLastIndex = &found; // map nodes stay where they are until invalidate()
    mLastFinder = finder;
    mLastSeparator = separator;
    return found;
}

const CatalogueIndex& VariableCatalogue::findOrBuildIndex(Finder finder, const QString& separator) const {
    const auto indexKey = std::make_pair(finder, separator);
    const auto found = mIndexes.find(indexKey);
    if (found != mIndexes.end())
        return found->second;
    // operator[] inserts an empty index, which is then filled; positions go in ascending order, as
    // CatalogueIndex requires.
    CatalogueIndex& built = mIndexes[indexKey];
    const std::vector<Entry>& all = entries();
    for (std::size_t position = 0; position < all.size(); ++position) {
        for (QStringList tuple : recordTuples(finder, *all[position].record, separator)) {
            // The facility goes first and is not folded, so the key has the same layout as the one
            // Find builds from the facility and the codes.
            tuple.prepend(all[position].facility);
            built.Add(CatalogueIndex::TupleKey(tuple), static_cast<qint32>(position));
        }
    }
    return built;
}

// The field values under which a record is found by the finder, case folded when the switch is
// on. The split-test finders file a record once per element of its test field.
std::vector<QStringList> VariableCatalogue::recordTuples(Finder finder, const VariableRecord& record,
                                                         const QString& separator) const {
    const QString loc = fold(record.gLimsLocation());
    const QString test = fold(record.gLimsTest());
    const QString ud1 = fold(record.gLimsUd1());
    const auto perTestElement = [&](bool withUd1) {
        std::vector<QStringList> tuples;
        // The elements are split from the test before folding and are folded one by one.
        for (const QString& element : splitTest(record.gLimsTest(), separator))
            tuples.push_back(withUd1 ? QStringList{loc, fold(element), ud1}
                                     : QStringList{loc, fold(element)});
        return tuples;
    };
    switch (finder) {
    case Finder::Facility:
        // One empty tuple files every record under its facility alone, which lists all the
        // facility's positions.
        return {QStringList{}};
    case Finder::Loc:
        return {{loc}};
    case Finder::LocTest:
        return {{loc, test}};
    case Finder::LocTestUd1:
        return {{loc, test, ud1}};
    case Finder::LocTestUd2:
        return {{loc, test, fold(record.gLimsUd2())}};
    case Finder::LocTestUd1Ud2:
        return {{loc, test, ud1, fold(record.gLimsUd2())}};
    case Finder::LocTestUd1Ud2Ud3:
        return {{loc, test, ud1, fold(record.gLimsUd2()), fold(record.gLimsUd3())}};
    case Finder::LocTestL:
        // LocTestL files only records whose Ud1 is empty; a record with a Ud1 is found by it under
        // no key.
        if (!record.gLimsUd1().isEmpty())
            return {};
        return perTestElement(false);
    case Finder::LocTestLud1AnyUd1:
        return perTestElement(false);
    case Finder::LocTestLud1:
        return perTestElement(true);
    }
    return {};
}

const std::vector<qint32>& VariableCatalogue::matches(Finder finder, const QString& facilId,
                                                      std::initializer_list<QStringView> codes,
                                                      const QString& separator) const {
    // When case is ignored, Find upper-cases the codes as the index upper-cased the record fields.
    return index(finder, separator).Find(facilId, codes, mIgnoreCase);
}

QString VariableCatalogue::resultString(const std::vector<qint32>& positions) const {
    QString result;
    for (const qint32 position : positions) {
        if (!result.isEmpty())
            result += u'\t';
        // Positions index entries(), from which the index was built; invalidate drops both
        // together, so they always match.
        result += entries()[static_cast<std::size_t>(position)].text;
    }
    return result;
}

void VariableCatalogue::invalidate() {
    // Each pointer cache is nulled along with the containers it points into, so none is left
    // pointing at a freed node.
    mEntriesValid = false;
    mEntries.clear();
    mIndexes.clear();
    mLastIndex = nullptr;
    mLocTestCodes.clear();
    mLastLocTestCodes = nullptr;
}
