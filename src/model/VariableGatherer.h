#pragma once

#include "model/CollectorInfo.h"
#include "tidewell/TidewellConnections.h"
#include "util/HashTable.h"
#include "util/OleDate.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class LastRunDates;
class DbConnection;

// The collector (an r7_server row) and the variables linked to it in every facility, served as a
// two-level cursor: facilities in the keyed table's key order, then the ids of each facility.
class VariableGatherer {
public:
    using NameTable = HashTable<QString>;
    // Column name -> type + tab + length (length only for the sized text types).
    using AinfoColumns = HashTable<QString>;
    using AinfoTable = HashTable<std::shared_ptr<AinfoColumns>>;
    using Selection = QList<QPair<QString, qint32>>;

    VariableGatherer();
    ~VariableGatherer();
    VariableGatherer(const VariableGatherer&) = delete;
    VariableGatherer& operator=(const VariableGatherer&) = delete;

    // Facility key -> facility name.
    std::shared_ptr<NameTable> FacilID2FacilNameHash() const { return mFacilNames; }
    void FacilID2FacilNameHash(std::shared_ptr<NameTable> table) { mFacilNames = std::move(table); }
    // Facility key -> the facility's additional-info columns.
    std::shared_ptr<AinfoTable> FacilID2ainfoHash() const { return mFacilAinfo; }
    void FacilID2ainfoHash(std::shared_ptr<AinfoTable> table) { mFacilAinfo = std::move(table); }
    std::shared_ptr<LastRunDates> LookupLastRun() const { return mLastRun; }
    void LookupLastRun(std::shared_ptr<LastRunDates> lastRun) { mLastRun = std::move(lastRun); }

    bool ReadTidewell(qint32 interface_id, DbConnection& aRootCNN);
    bool ADHOCAddVariable(const QString& facilityKey, qint32 varId);
    void Clear();
    qint32 TotalFacility() const { return mVariableLists.Count(); }
    qint32 TotalVariable() const { return mTotalVariables; }
    // True when the facility's list holds the variable.
    bool Contains(const QString& facilityKey, qint32 varId) const;
    // Facility key -> why its database could not be scanned; such a facility has no variables here.
    const QHash<QString, QString>& UnreachableFacilities() const { return mUnreachable; }
    // Facility key -> why its additional-info columns could not be read; its variables are there.
    const QHash<QString, QString>& UnreadAinfoColumns() const { return mUnreadAinfo; }
    // Facilities left unscanned because the Tidewell connection settings are unusable; the caller
    // says so.
    const QStringList& FacilitiesSkippedForSettings() const { return mSkippedForSettings; }

    // One facility's key (upper case) and its variable ids, in the order they were linked.
    struct Facility {
        QString key;
        QList<qint32> variableIds;
    };
    // The facilities in the keyed table's key order. A copy, so that walks (the import's, a
    // picker's) never move each other.
    QList<Facility> Facilities() const;
    // Every variable as (facility key, id), in the same order.
    Selection AllVariables() const;

    bool ReadAboutCollector(qint32 interface_id, DbConnection& aRootCNN);

    qint32 CollectorID() const { return mCollector.id; }
    const QString& CollectorName() const { return mCollector.name; }
    const QString& CollectorDescription() const { return mCollector.description; }
    bool CollectorEnabled() const { return mCollector.enabled; }
    const QString& CollectorWriteAsUser() const { return mCollector.writeAsUser; }
    const QString& CollectorChangedAuditUSer() const { return mCollector.changedAuditUser; }
    OleDate CollectorChangedTimeStamp() const { return mCollector.changedTimeStamp; }
    qint32 CollectorTimeZoneID() const { return mCollector.timeZoneId; }
    double CollectorTimeZoneOffset() const { return mCollector.timeZoneOffset; }
    double InterfaceTimezoneOffset() const { return mCollector.interfaceTimeZoneOffset; }
    double CollectorDateAdjust() const { return mCollector.dateAdjust; }

    void CopyCollectorInfo(const VariableGatherer& other);

    // The variable picker's gatherer: only the selected variables, sharing the full gatherer's
    // facility names, additional-info columns and last-run object.
    static std::unique_ptr<VariableGatherer> BuildReduced(const VariableGatherer& full,
                                                          const Selection& selection);

private:
    void gatherFacility(const QString& facilityKey, qint32 interfaceId,
                        const std::optional<TidewellConnections>& connections);

    std::shared_ptr<NameTable> mFacilNames;
    std::shared_ptr<AinfoTable> mFacilAinfo;
    std::shared_ptr<LastRunDates> mLastRun;
    QHash<QString, QString> mUnreachable;
    QHash<QString, QString> mUnreadAinfo;
    QStringList mSkippedForSettings;

    // Facility key -> ",id1,id2,...".
    HashTable<QString> mVariableLists;
    // The same ids as sets: searching the list texts made gathering quadratic in the variables.
    QHash<QString, QSet<qint32>> mVariableIdSets;
    qint32 mTotalVariables = 0;

    CollectorInfo mCollector;
};
