/*
 * Gathers, for one collector (interface id), the enabled variables of every facility listed in the
 * root database. ReadTidewell walks the Facility rows and passes each one to gatherFacility, which
 * opens that facility's own database through the Tidewell connection settings and reads its
 * additional-info columns and Vardesc ids. Along the way it records why a facility was skipped or
 * could not be read. Ids enter the lists through ADHOCAddVariable, which keeps a comma-led id text
 * and a matching id set per facility; Facilities and AllVariables read them back in key order.
 * BuildReduced makes a second gatherer from a selection, sharing the full one's name,
 * additional-info and last-run objects by pointer.
 */
#include "model/VariableGatherer.h"

#include "config/Configuration.h"
#include "core/ProcessObjects.h"
#include "logging/LogWriter.h"
#include "model/AinfoColumnDiscovery.h"
#include "model/LastRunDates.h"
#include "sql/DbConnection.h"
#include "sql/DbParameter.h"
#include "sql/DbRecordset.h"
#include "sql/DbValues.h"
#include "tidewell/TidewellConnections.h"
#include "util/CodedError.h"

using namespace Qt::StringLiterals;

VariableGatherer::VariableGatherer()
    : mFacilNames(std::make_shared<NameTable>())
    , mFacilAinfo(std::make_shared<AinfoTable>())
    , mLastRun(std::make_shared<LastRunDates>()) {}

VariableGatherer::~VariableGatherer() = default;

// Returns false only when the Facility rows themselves cannot be read; a facility whose own
// database fails is recorded and the walk goes on. The name and additional-info tables are
// replaced rather than emptied, so a reduced gatherer built earlier keeps the old ones.
bool VariableGatherer::ReadTidewell(qint32 interface_id, DbConnection& aRootCNN) {
    // The variable lists stay: a caller may have added variables of its own.
    mFacilNames = std::make_shared<NameTable>();
    mFacilAinfo = std::make_shared<AinfoTable>();
    mUnreachable.clear();
    mUnreadAinfo.clear();
    mSkippedForSettings.clear();
    // Worked out once per read: when the settings are unusable, every facility lands in
    // mSkippedForSettings but still gets its name below.
    const std::optional<TidewellConnections> connections = TidewellConnections::usableFrom(*gConfig);
    try {
        // With this setting, only the facility whose upper-cased filename equals the upper-cased
        // setting is read; for example "north" matches the filename "North".
        const QString limit = gConfig->item(u"OPTIONS\\NOIU\\LIMITFACILITY"_s);
        DbRecordset facilities;
        if (!limit.isEmpty()) {
            gLogger->WriteLog(u"Limiting gathering variables to facility: "_s + limit.toUpper(), 1);
            facilities =
                DbRecordset::Open(aRootCNN,
                                  u"Select upper(filename),name from Facility where upper(filename) = "
                                  u"? order by upper(filename)"_s,
                                  {limit.toUpper()});
        } else {
            facilities = DbRecordset::Open(
                aRootCNN, u"Select upper(filename),name from Facility order by upper(filename)"_s);
        }
        // The first column is named differently by each database.
        const QString keyColumn = facilities.FieldNames().value(0);
        for (; !facilities.EOF_(); facilities.MoveNext()) {
            // Trimmed and upper-cased, the same key form that ADHOCAddVariable and Contains use.
            const QString key = facilities.Field(keyColumn).toString().trimmed().toUpper();
            gatherFacility(key, interface_id, connections);
            // Added after gathering, so skipped and unreachable facilities are named too.
            mFacilNames->Add(key, facilities.Field(u"name"_s).toString());
        }
        // Set only after the whole walk; when reading the rows fails, the previous collector id
        // stays.
        mCollector.id = interface_id;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void VariableGatherer::gatherFacility(const QString& facilityKey, qint32 interfaceId,
                                      const std::optional<TidewellConnections>& connections) {
    if (!connections) {
        mSkippedForSettings << facilityKey;
        return;
    }
    try {
        // Owned by the unique_ptr, so the connection object is freed when the block ends, also
        // after an exception.
        const std::unique_ptr<DbConnection> opened = connections->openFacility(facilityKey);
        DbConnection& connection = *opened;
        try {
            // An empty result leaves no entry for the facility. Only a CodedError here is limited
            // to marking the columns unread; any other exception ends the whole facility through
            // the outer catch.
            if (auto columns = AinfoColumnDiscovery::Read(connection, connections->databaseType()))
                mFacilAinfo->item(facilityKey, columns);
        } catch (const CodedError& error) {
            // The facility still contributes its variables; an import that maps additional info
            // into it must not go on without them.
            mUnreadAinfo.insert(facilityKey, error.text());
        }
        // Only variables linked to this interface and enabled (-1), in ascending varid, so each
        // facility's list is built in id order.
        DbRecordset variables = DbRecordset::Open(
            connection,
            u"Select Varid from Vardesc where R7_Interface_ID = ? and R7_Enabled = -1 order by varid"_s,
            {interfaceId});
        for (; !variables.EOF_(); variables.MoveNext()) {
            const QVariant id = DbValues::AsType(variables.Field(u"Varid"_s), DbParamType::Int32, u"Varid"_s);
            // The throw reaches the outer catch: the facility is marked unreachable, and the ids
            // added before the null one stay.
            if (id.isNull())
                throw CodedError(94, u"Invalid use of Null: Varid"_s);
            ADHOCAddVariable(facilityKey, id.toInt());
        }
        connection.Close();
    } catch (const std::exception& error) {
        // The facility ends here; what was added so far stays.
        mUnreachable.insert(facilityKey, QString::fromUtf8(error.what()));
    }
}

// Returns true for a duplicate as well; false comes only from a throwing table operation. For
// example, adding (north,7), (NORTH,9), (North,7) leaves the list ",7,9", the set {7,9} and a
// total of 2.
bool VariableGatherer::ADHOCAddVariable(const QString& facilityKey, qint32 varId) {
    try {
        const QString key = facilityKey.toUpper();
        const QString id = QString::number(varId);
        // The list and the set are created together, so both maps hold the same keys.
        if (!mVariableLists.Exists(key)) {
            mVariableLists.Add(key, u","_s + id);
            mVariableIdSets[key] = {varId};
            ++mTotalVariables;
            return true;
        }
        QSet<qint32>& known = mVariableIdSets[key];
        if (known.contains(varId))
            return true;
        mVariableLists.item(key, mVariableLists.item(key) + u","_s + id);
        known.insert(varId);
        ++mTotalVariables;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Empties only the variables and their count; names, additional-info columns, failure records and
// collector info stay.
void VariableGatherer::Clear() {
    mVariableLists.RemoveAll();
    mVariableIdSets.clear();
    mTotalVariables = 0;
}

QList<VariableGatherer::Facility> VariableGatherer::Facilities() const {
    QList<Facility> facilities;
    // A zero total means no list exists, since each new key is created together with its first id.
    if (mTotalVariables == 0)
        return facilities;
    for (const QString& key : mVariableLists.Keys()) {
        Facility facility{key.toUpper(), {}};
        // mid(1) drops the leading comma before splitting: ",7,9" gives "7,9", then 7 and 9.
        for (const QString& id : mVariableLists.item(key).mid(1).split(u','))
            facility.variableIds << id.toInt();
        facilities << facility;
    }
    return facilities;
}

VariableGatherer::Selection VariableGatherer::AllVariables() const {
    Selection all;
    // The total counts distinct pairs, so the reserve matches the final size.
    all.reserve(mTotalVariables);
    for (const Facility& facility : Facilities())
        for (const qint32 id : facility.variableIds)
            all.append({facility.key, id});
    return all;
}

bool VariableGatherer::ReadAboutCollector(qint32 interface_id, DbConnection& aRootCNN) {
    return mCollector.Read(interface_id, aRootCNN);
}

void VariableGatherer::CopyCollectorInfo(const VariableGatherer& other) {
    mCollector = other.mCollector;
}

bool VariableGatherer::Contains(const QString& facilityKey, qint32 varId) const {
    // value() on a missing key gives an empty set, so an unknown facility answers false without
    // being inserted.
    return mVariableIdSets.value(facilityKey.toUpper()).contains(varId);
}

std::unique_ptr<VariableGatherer> VariableGatherer::BuildReduced(const VariableGatherer& full,
                                                                 const Selection& selection) {
    auto reduced = std::make_unique<VariableGatherer>();
    // Going through ADHOCAddVariable collapses duplicates and key case variants. Ids keep the
    // selection's order within their facility.
    for (const auto& [facilityKey, varId] : selection)
        reduced->ADHOCAddVariable(facilityKey, varId);
    reduced->FacilID2FacilNameHash(full.FacilID2FacilNameHash());
    // Replaces the last-run object made by the constructor, so both gatherers share one.
    // Unreachable and skipped facilities are not carried over.
    reduced->LookupLastRun(full.LookupLastRun());
    reduced->FacilID2ainfoHash(full.FacilID2ainfoHash());
    reduced->mUnreadAinfo = full.mUnreadAinfo;
    reduced->CopyCollectorInfo(full);
    return reduced;
}
