#pragma once

#include "util/HashTable.h"

#include <QString>
#include <QStringList>
#include <memory>

// The additional-info map: which source field of a laboratory result goes into which
// additional-info column of which facility (TARGET\AINFO\MAPn). The source reader collects the
// mapped source fields of each result; the import run turns them into the columns of a facility.
class AdditionalInfoMap {
public:
    using FieldTable = HashTable<QString>;
    // Facility key -> its additional-info columns (column -> type, a tab, length), as the
    // gatherer describes them.
    using FacilityColumns = HashTable<std::shared_ptr<FieldTable>>;

    static constexpr int MapRows = 512;

    AdditionalInfoMap();

    // Reloads the map from the configuration; an unusable map leaves the navigator inactive.
    void LoadMap();

    // The source ids of the map, 1-based.
    void MoveFirst_Map();
    void MoveNext_Map() { ++mCursor; }
    qint32 Count_Map() const { return mCount; }
    QString Current_Map() const;
    bool EOF_Map() const { return !mActive || mCursor > mCount; }

    // True when the loaded map writes columns of the facility.
    bool MapsFacility(const QString& facilId) const;

    // The source fields of one result record.
    void SourceRecord_New();
    void SourceRecord_addTo(const QString& sourceFieldID, const QString& value);
    std::shared_ptr<FieldTable> SourceRecord_download() const { return mSourceRecord; }

    // Column -> value of the facility for a record's source fields; null when the facility has
    // no additional-info columns or no map entries, or the fields do not translate.
    std::shared_ptr<FieldTable> TransposeSource2Result(const std::shared_ptr<const FieldTable>& sourceRecord,
                                                       const QString& facilId,
                                                       const FacilityColumns& facilityColumns) const;

    // A table for a few entries. HashTable's default pool would cost about 100 KB, and the
    // reader keeps one table per result record.
    static std::shared_ptr<FieldTable> NewFieldTable(qint32 size);

private:
    void loadRows();
    void clear();

    bool mActive = false;
    FieldTable mSourceIds;
    QStringList mSourceIdList;
    qint32 mCount = 0;
    qint32 mCursor = 0;
    HashTable<std::shared_ptr<FieldTable>> mTargetMap;
    std::shared_ptr<FieldTable> mSourceRecord;
};
