#pragma once

#include "model/CatalogueIndex.h"
#include "model/VariableRecord.h"
#include "util/HashTable.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class CodedError;
class DbConnection;
class DbRecordset;
class VariableGatherer;

// The catalogue of one import run: every variable linked to the collector, keyed
// FACILITY~VARID, and the searches that find the variables whose LIMS cross-references equal the
// codes of a source record. A search answers with the matching keys joined by tabs, in the
// catalogue's key order, and costs the same whatever the size of the catalogue.
class VariableCatalogue {
public:
    using Record = std::shared_ptr<VariableRecord>;

    // Reads the ignore-case switch from the configuration.
    VariableCatalogue();
    explicit VariableCatalogue(bool ignoreCase);
    ~VariableCatalogue();
    VariableCatalogue(const VariableCatalogue&) = delete;
    VariableCatalogue& operator=(const VariableCatalogue&) = delete;

    bool ReadTidewell(VariableGatherer& gatherer);
    // Facility key -> why ReadTidewell could not open it; its variables are not in the catalogue.
    const QHash<QString, QString>& UnreadFacilities() const { return mUnreadFacilities; }
    Record GetVarRecord(const QString& facilId, const QString& varId) const;
    Record GetVarRecord(const QString& facilId, qint32 varId) const;

    QString GetVarFromLocTest(const QString& facilId, const QString& aLIMS_Loc,
                              const QString& aLIMS_Test) const;
    // A LIMS location and test as GetVarFromLocTest compares them, in one number. A facility with
    // no variable of that number has no variable of those codes: most records of a run belong to
    // another facility, and this answers them without building and looking up a key.
    std::size_t LocTestCodes(const QString& aLIMS_Loc, const QString& aLIMS_Test) const;
    bool MayHaveLocTest(const QString& facilId, std::size_t codes) const;
    QString GetVarFromLoc(const QString& facilId, const QString& aLIMS_Loc) const;
    QString GetVarFromLocTestL(const QString& facilId, const QString& aLIMS_Loc, const QString& aLIMS_TestL,
                               const QString& aSeparator) const;
    QString GetVarFromLocTestUd1(const QString& facilId, const QString& aLIMS_Loc, const QString& aLIMS_Test,
                                 const QString& aLIMS_Ud1) const;
    QString GetVarFromLocTestUd2(const QString& facilId, const QString& aLIMS_Loc, const QString& aLIMS_Test,
                                 const QString& aLIMS_Ud2) const;
    QString GetVarFromLocTestLud1(const QString& facilId, const QString& aLIMS_Loc,
                                  const QString& aLIMS_TestL, const QString& aLIMS_Ud1,
                                  const QString& aSeparator) const;
    QString GetVarFromLocTestUd1Ud2(const QString& facilId, const QString& aLIMS_Loc,
                                    const QString& aLIMS_Test, const QString& aLIMS_Ud1,
                                    const QString& aLIMS_Ud2) const;
    QString GetVarFromLocTestUd1Ud2Ud3(const QString& facilId, const QString& aLIMS_Loc,
                                       const QString& aLIMS_Test, const QString& aLIMS_Ud1,
                                       const QString& aLIMS_Ud2, const QString& aLIMS_Ud3) const;

    // Empties the catalogue and sizes it for twice the number of variables (which decides the
    // key order).
    void Reset(qint32 totalVariables);
    // Adds a filled record under FACILITY~VARID; false, keeping the first, when the key is held.
    bool AddRecord(Record record);
    qint32 Count() const { return mCatalogue.Count(); }
    // FACILITY~VARID of every record, in key order.
    QStringList Keys() const { return mCatalogue.Keys(); }
    bool IgnoreCase() const { return mIgnoreCase; }

private:
    enum class Finder {
        Facility,
        Loc,
        LocTest,
        LocTestL,
        LocTestUd1,
        LocTestUd2,
        LocTestLud1,
        LocTestLud1AnyUd1,
        LocTestUd1Ud2,
        LocTestUd1Ud2Ud3
    };
    struct Entry {
        QString facility;
        QString text; // facility + "~" + variable id
        Record record;
    };
    struct SymbolDefinition {
        QString text;
        qint16 allowNumeric = 0;
    };

    // Null when it cannot be opened; the reason then goes into `failure` when one is given.
    std::unique_ptr<DbConnection> openConnection(const QString& name, QString* failure = nullptr) const;
    bool loadSymbolTable(DbConnection& connection);
    // The facility's variables, a few hundred to a query; a list whose query fails is read one
    // variable at a time.
    void readVariables(const QString& facilId, const QList<qint32>& variableIds, DbConnection& connection);
    void ExpandVaridToRecord(const QString& facilId, qint32 varId, DbConnection& connection);
    // The variable of the current row of `row`, unless its key is held or a field cannot be read
    // (reported). Symbols are read only for a variable that allows them.
    void addVariable(const QString& facilId, qint32 varId, const DbRecordset& row,
                     const std::function<void(VariableRecord&)>& loadSymbols);
    void reportUnreadVariable(qint32 varId, const CodedError& error);
    // The symbol rules in the current row of `row`.
    void loadVariableSymbols(VariableRecord& record, const DbRecordset& row) const;

    QString fold(const QString& text) const;
    QStringList foldAll(QStringList codes) const;
    const std::vector<Entry>& entries() const;
    const CatalogueIndex& index(Finder finder, const QString& separator = {}) const;
    const CatalogueIndex& findOrBuildIndex(Finder finder, const QString& separator) const;
    std::vector<QStringList> recordTuples(Finder finder, const VariableRecord& record,
                                          const QString& separator) const;
    // The codes are upper-cased here when the catalogue ignores case.
    const std::vector<qint32>& matches(Finder finder, const QString& facilId,
                                       std::initializer_list<QStringView> codes,
                                       const QString& separator = {}) const;
    QString resultString(const std::vector<qint32>& positions) const;
    void invalidate();

    bool mIgnoreCase = false;
    HashTable<Record> mCatalogue;
    QHash<QString, QString> mUnreadFacilities;
    std::vector<SymbolDefinition> mSymbolTable;

    // Built on first use after the catalogue changed.
    mutable bool mEntriesValid = false;
    mutable std::vector<Entry> mEntries;
    mutable std::map<std::pair<Finder, QString>, CatalogueIndex> mIndexes;
    // The index asked for last: a run matches every record of every facility with one finder.
    mutable const CatalogueIndex* mLastIndex = nullptr;
    mutable Finder mLastFinder{};
    mutable QString mLastSeparator;
    // Facility -> the LocTestCodes of its variables; the facility asked for last.
    mutable std::unordered_map<QString, std::unordered_set<std::size_t>> mLocTestCodes;
    mutable const std::unordered_set<std::size_t>* mLastLocTestCodes = nullptr;
    mutable QString mLastLocTestFacility;
};
