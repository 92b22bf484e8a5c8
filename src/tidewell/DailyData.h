#pragma once

#include "tidewell/DataValue.h"
#include "util/OleDate.h"

#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>

class DbCommand;
class DbConnection;

// Daily values of variables (table DATATBL) through the facility's stored procedures. Dates are
// whole days. Database errors reach the caller unchanged.
class DailyData {
public:
    DailyData();
    ~DailyData();
    DailyData(const DailyData&) = delete;
    DailyData& operator=(const DailyData&) = delete;

    // The connection stays the caller's and must outlive this object.
    void Connect(DbConnection& connection);
    // The run's write-as user, named in the audit column; empty: the interface's own name.
    void WriteAsUser(const QString& user) { mWriteAsUser = user; }
    // The value of the day; its dateStamp is the date asked for.
    std::optional<DataValue> SeekDateVarId(const OleDate& date, qint32 varId);
    // SeekDateVarId in two halves, for seeks sent ahead in a pipeline; answers come in the order sent.
    void SendSeekDateVarId(const OleDate& date, qint32 varId);
    std::optional<DataValue> ReceiveSeekDateVarId(const OleDate& date);
    void deletedtbl(const OleDate& date, qint32 varId);
    void WriteData(const OleDate& date, qint32 varId, double value, const QString& textValue, qint32 status);
    void SetForced(const OleDate& date, qint32 varId, qint32 forced);
    // Rewrites the day's value with the new status when it has another one.
    void SetStatus(const OleDate& date, qint32 varId, qint32 status);
    // Outcome of the last seek.
    bool NoMatch() const { return mNoMatch; }

private:
    QString mWriteAsUser;
    DbCommand& command(const std::unique_ptr<DbCommand>& prepared) const;
    DbCommand& boundSeek(const OleDate& date, qint32 varId);
    std::optional<DataValue> seekResult(const DbCommand& call, const OleDate& date);

    bool mNoMatch = true;
    std::unique_ptr<DbCommand> mSeek;
    std::unique_ptr<DbCommand> mDelete;
    std::unique_ptr<DbCommand> mWrite;
    std::unique_ptr<DbCommand> mSetForced;
};
