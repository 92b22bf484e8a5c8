/*
 * Loads up to 512 configured map rows into the set of source ids and, per facility, a table from
 * source id to column. The source reader starts a table per record with SourceRecord_New, fills it
 * through SourceRecord_addTo and takes it with SourceRecord_download; TransposeSource2Result later
 * turns it into column to value for one facility. A failed or disabled load clears the map and
 * leaves it inactive.
 */
#include "model/AdditionalInfoMap.h"

#include "config/Configuration.h"
#include "core/ProcessObjects.h"
#include "logging/LogWriter.h"
#include "util/CodedError.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Lines are dropped while no global logger exists.
void writeLog(const QString& text, qint16 level) {
    if (gLogger)
        gLogger->WriteLog(text, level);
}

} // namespace

AdditionalInfoMap::AdditionalInfoMap() = default;

std::shared_ptr<AdditionalInfoMap::FieldTable> AdditionalInfoMap::NewFieldTable(qint32 size) {
    FieldTable table;
    table.SetSize(size, size, size);
    // A copy allocates only the slots the sized table uses.
    return std::make_shared<FieldTable>(table);
}

void AdditionalInfoMap::LoadMap() {
    // Inactive during the load, so a load that throws stays inactive.
    mActive = false;
    try {
        // Switched off or unusable: nothing of an earlier run's map stays visible.
        if (gConfig->item(u"TARGET\\AINFO\\ENABLED"_s) != u"TRUE"_s) {
            clear();
            return;
        }
        loadRows();
        mSourceIdList = mSourceIds.Keys();
        mCount = static_cast<qint32>(mSourceIdList.size());
        writeLog(u"AINFO_Map: Registered "_s + QString::number(mCount) + u" source fields"_s, 5);
        mActive = true;
    } catch (const std::exception&) {
        clear();
    }
}

void AdditionalInfoMap::clear() {
    mSourceIds = FieldTable();
    mTargetMap = HashTable<std::shared_ptr<FieldTable>>();
    mSourceIdList.clear();
    mCount = 0;
}

void AdditionalInfoMap::loadRows() {
    mSourceIds = FieldTable();
    mTargetMap = HashTable<std::shared_ptr<FieldTable>>();
    // Disabled rows are skipped, so row numbers may have gaps.
    for (int n = 1; n <= MapRows; ++n) {
        const QString row = u"TARGET\\AINFO\\MAP"_s + QString::number(n) + u'\\';
        if (gConfig->item(row + u"ENABLED"_s) != u"TRUE"_s)
            continue;
        const QString sourceId = gConfig->item(row + u"SOURCEID"_s);
        const QString targetId = gConfig->item(row + u"TARGETID"_s);
        if (!mSourceIds.Exists(sourceId)) {
            mSourceIds.Add(sourceId, sourceId);
            writeLog(u"AINFO_Map: Added '"_s + sourceId + u"' as unique source field identifier"_s, 6);
        }
        // Splits at each dot: 'F1.COL.X' gives facility 'F1' and column 'COL' and the rest is
        // ignored; 'F1' alone stops the load with error 9.
        const QStringList pieces = targetId.split(u'.');
        if (pieces.size() < 2)
            throw CodedError(9, u"Subscript out of range: TARGETID '"_s + targetId + u"' of map row "_s +
                                    QString::number(n) + u" names no column"_s);
        const QString& facilId = pieces[0];
        const QString& column = pieces[1];
        // Each facility gets its own table on its first row.
        std::shared_ptr<FieldTable> columns = mTargetMap.item(facilId);
        if (!columns) {
            columns = std::make_shared<FieldTable>();
            mTargetMap.Add(facilId, columns);
        }
        if (!columns->Exists(sourceId)) // the first row wins
            columns->Add(sourceId, column);
    }
}

void AdditionalInfoMap::MoveFirst_Map() {
    // Starts at 1, or at 0 when there are no source ids.
    mCursor = mCount < 1 ? mCount : 1;
}

QString AdditionalInfoMap::Current_Map() const {
    // Any cursor outside 1..Count gives an empty id.
    if (mCursor < 1 || mCursor > mSourceIdList.size())
        return {};
    return mSourceIdList[mCursor - 1];
}

bool AdditionalInfoMap::MapsFacility(const QString& facilId) const {
    return mActive && mCount > 0 && mTargetMap.Exists(facilId) && mTargetMap.item(facilId)->Count() > 0;
}

void AdditionalInfoMap::SourceRecord_New() {
    // Sized at twice the number of source ids, at least 1: three ids give 6.
    mSourceRecord = NewFieldTable(std::max<qint32>(1, 2 * mCount));
}

void AdditionalInfoMap::SourceRecord_addTo(const QString& sourceFieldID, const QString& value) {
    const QString id = sourceFieldID.toUpper();
    // The id is upper-cased before lookup, and only ids the map knows are kept; nothing is stored
    // before SourceRecord_New.
    if (mSourceRecord && !id.isEmpty() && mSourceIds.Exists(id))
        mSourceRecord->item(id, value);
}

std::shared_ptr<AdditionalInfoMap::FieldTable>
AdditionalInfoMap::TransposeSource2Result(const std::shared_ptr<const FieldTable>& sourceRecord,
                                          const QString& facilId,
                                          const FacilityColumns& facilityColumns) const {
    try {
        // An unknown facility key is error 424, caught below: logged at level 9 and answered with
        // null.
        if (!facilityColumns.Exists(facilId))
            throw CodedError(424, u"Object required"_s);
        const std::shared_ptr<FieldTable> described = facilityColumns.item(facilId);
        if (!described || described->Count() == 0)
            return nullptr;
        const std::shared_ptr<FieldTable> mapped =
            mTargetMap.Exists(facilId) ? mTargetMap.item(facilId) : nullptr;
        if (!mapped || mapped->Count() == 0)
            return nullptr;
        // A missing source record on a mapped facility gives an empty table, not null.
        if (!sourceRecord)
            return NewFieldTable(1);
        auto result = NewFieldTable(std::max<qint32>(1, 2 * sourceRecord->Count()));
        const QStringList ids = sourceRecord->Keys();
        const QList<QString> values = sourceRecord->Values();
        // Pairs each key with the value at the same index; the result is keyed by the facility's
        // column, and fields the facility does not map are left out.
        for (qsizetype i = 0; i < ids.size(); ++i) {
            if (mapped->Exists(ids[i]))
                result->Add(mapped->item(ids[i]), values[i]);
        }
        return result;
    } catch (const CodedError& error) {
        writeLog(u"CommonAINFOnavigator.TransposeSource2Result() : Failed with the following error "_s +
                     QString::number(error.number()) + u" : "_s + error.text(),
                 9);
        return nullptr;
    }
}
