#pragma once

#include "tidewell/DataValue.h"
#include "util/OleDate.h"

#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>

class DbCommand;
class DbConnection;

// Values and comments of variables measured several times a day, through the stored procedures
// of one interval length on one facility connection. Slot-start arguments must already be slot
// starts (GetSlotStartDateTime); SetStatus and SetForced find the slot of a raw timestamp.
// Database errors reach the caller unchanged.
class IntervalData {
public:
    struct Comment {
        QString comment;
        QString auditUser;
        OleDate auditTimestamp; // zero when the row holds none
    };

    IntervalData();
    ~IntervalData();
    IntervalData(const IntervalData&) = delete;
    IntervalData& operator=(const IntervalData&) = delete;

    // The connection stays the caller's; it must outlive this object or the next ConnectTo.
    // Throws CodedError for fewer than one interval per day.
    void ConnectTo(DbConnection& connection, qint32 intervalsPerDay);
    // The run's write-as user, named in the audit column; empty: the interface's own name.
    void WriteAsUser(const QString& user) { mWriteAsUser = user; }

    void DeleteComment(const OleDate& slotStart, qint32 varId);
    void WriteComment(const OleDate& slotStart, const OleDate& dateStamp, qint32 varId,
                      const QString& comment);
    // No match (nullopt) when the slot has no comment or an empty one.
    std::optional<Comment> SeekComment(const OleDate& slotStart, qint32 varId);
    std::optional<DataValue> SeekData(const OleDate& slotStart, qint32 varId);
    // SeekData in two halves, for seeks sent ahead in a pipeline; answers come in the order sent.
    void SendSeekData(const OleDate& slotStart, qint32 varId);
    std::optional<DataValue> ReceiveSeekData();
    void DeleteData(const OleDate& slotStart, qint32 varId);
    void WriteData(const OleDate& slotStart, const OleDate& dateStamp, qint32 varId, double value,
                   const QString& textValue, qint32 status);
    // Rewrites the slot's value with the new status when it has another one. A database error
    // stops it quietly; the result then is false.
    bool SetStatus(const OleDate& timestamp, qint32 varId, qint32 status);
    void SetForced(const OleDate& timestamp, qint32 varId, qint32 forced);

    // Outcome of the last seek.
    bool NoMatch() const { return mNoMatch; }
    qint32 GetCurrentIntervalsInDay() const { return mIntervalsPerDay; }
    qint32 GetMinutesPerInterval() const { return mMinutesPerInterval; }
    // Suffix of the procedure family and data table (DATADD + suffix).
    const QString& ProcedureSuffix() const { return mSuffix; }
    // Start of the slot that holds the timestamp; a timestamp within half a second of the next
    // day belongs to that day.
    OleDate GetSlotStartDateTime(const OleDate& timestamp) const;
    // The n-th value (n below 1 counts as 1) dated in [windowStart, windowEnd).
    std::optional<DataValue> SeekNext(const OleDate& windowStart, const OleDate& windowEnd, qint32 varId,
                                      qint32 n);

private:
    QString mWriteAsUser;
    OleDate slotEnd(const OleDate& slotStart) const;
    DbCommand& command(const std::unique_ptr<DbCommand>& prepared) const;
    DbCommand& boundSeek(const OleDate& slotStart, qint32 varId);
    std::optional<DataValue> seekResult(std::optional<DataValue> found);

    qint32 mIntervalsPerDay = -1;
    qint32 mMinutesPerInterval = 0;
    QString mSuffix;
    bool mNoMatch = true;

    std::unique_ptr<DbCommand> mWrite;
    std::unique_ptr<DbCommand> mSeek;
    std::unique_ptr<DbCommand> mSeekNext;
    std::unique_ptr<DbCommand> mDelete;
    std::unique_ptr<DbCommand> mSetForced;
    std::unique_ptr<DbCommand> mSeekComment;
    std::unique_ptr<DbCommand> mWriteComment;
    std::unique_ptr<DbCommand> mDeleteComment;
};
