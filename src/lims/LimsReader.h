#pragma once

#include "lims/LimsMatch.h"
#include "lims/LimsQuery.h"
#include "util/OleDate.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class AdditionalInfoMap;
class DbConnection;
class DbRecordset;

// Reads the approved Aspen LIMS results of one date window into memory and serves them one by
// one. The connection opens on the first read and stays open from facility to facility until
// DestroyConnection.
class LimsReader {
public:
    // The navigator fills each record's additional-info source fields; null collects none.
    explicit LimsReader(AdditionalInfoMap* aInfoNavigator = nullptr);
    ~LimsReader();
    LimsReader(const LimsReader&) = delete;
    LimsReader& operator=(const LimsReader&) = delete;

    void startdate(const OleDate& date) { mStartDate = date; }
    void enddate(const OleDate& date) { mEndDate = date; }
    bool HoldLastRundate() const { return mHoldLastRundate; }
    void HoldLastRundate(bool bHold) { mHoldLastRundate = bHold; }

    void PrepareForNextFacility(const QString& strFacil);
    // Replaces the records with those of the window; executionErrorOccured is false only when
    // the connection is usable and the whole read succeeded. With KeepRecordsForTheSameQuery, the
    // same query on the same connection as the last read keeps that read's records.
    void ReadLIMSdata(bool& executionErrorOccured);
    // For one import run, where the settings and the additional-info map stay as they are.
    void KeepRecordsForTheSameQuery(bool keep) { mKeepRecords = keep; }
    // True when the last ReadLIMSdata served the records of the read before it.
    bool ReusedRecords() const { return mReusedRecords; }
    // TARGET\COMMENTWRITER\ENABLED as the last read found it: comments are written only when on.
    bool CommentWriterEnabled() const { return mCommentWriterEnabled; }
    // Why the last open or read failed: the database's text; empty after a read that succeeded.
    const QString& LastFailure() const { return mLastFailure; }
    // Rows left out because their collection date is missing or no date, each counted once over
    // the reader's reads, and the first sample ids among them.
    qint32 RowsWithoutCollectionDate() const { return qint32(mRowsWithoutCollectionDate.size()); }
    const QStringList& SampleIdsWithoutCollectionDate() const { return mSampleIdsWithoutCollectionDate; }
    static constexpr qsizetype SampleIdsKept = 5;

    bool EOF_LimsRec() const { return mCursor >= mCount; }
    qint32 RecordCount() const { return mCount; }
    void MoveNext_LimsRec() { ++mCursor; }
    // The cursor's place, to come back to (a batch of writes redone value by value).
    qint32 Position() const { return mCursor; }
    void MoveTo(qint32 position) { mCursor = position; }
    // The record at the cursor, valid until the next read; null at the end.
    const LimsMatch* Get_LimsRec() const;

    void DestroyConnection();
    // Opens and closes a connection with the active settings; the error text when that fails.
    std::optional<QString> TestConnection();
    QString LogLimsQuery() const;
    QString GenerateSourceConnString(bool MaskPassword) const;

private:
    bool openConnection();
    void clearRecords();
    LimsQuery::Settings querySettings() const;
    void loadResultRecords(const QString& sql, bool readTestComment);
    LimsMatch recordFromRow(const DbRecordset& rows, const OleDate& collected, bool readTestComment);
    std::shared_ptr<HashTable<QString>> sourceFields(const DbRecordset& rows, bool readTestComment);
    void noteRowWithoutCollectionDate(const DbRecordset& rows);

    AdditionalInfoMap* mNavigator;
    OleDate mStartDate;
    OleDate mEndDate;
    bool mHoldLastRundate = false;
    qint16 mSourceType = 0;
    std::unique_ptr<DbConnection> mConnection;
    std::vector<LimsMatch> mRecords;
    qint32 mCursor = 0;
    qint32 mCount = 0;
    QString mRecordsQuery; // the query that read mRecords; empty when they are not reusable
    bool mReusedRecords = false;
    bool mKeepRecords = false;
    bool mCommentWriterEnabled = true;
    QString mLastFailure;
    QSet<QString> mRowsWithoutCollectionDate;
    QStringList mSampleIdsWithoutCollectionDate;
};
