#pragma once

#include "util/OleDate.h"

#include <QString>
#include <QtGlobal>
#include <memory>

class DbCommand;
class DbConnection;

// Daily comments of variables through the facility's stored procedures. Tidewell has no
// procedure that reads a daily comment, so this interface only writes and deletes them.
// Database errors reach the caller unchanged.
class DailyComments {
public:
    DailyComments();
    ~DailyComments();
    DailyComments(const DailyComments&) = delete;
    DailyComments& operator=(const DailyComments&) = delete;

    // The connection stays the caller's and must outlive this object.
    void Connect(DbConnection& connection);
    // The run's write-as user, named in the audit column; empty: the interface's own name.
    void WriteAsUser(const QString& user) { mWriteAsUser = user; }
    // The caller keeps the comment within 2000 characters.
    void WriteData(const OleDate& date, qint32 varId, const QString& comment);
    void deletecmts(const OleDate& date, qint32 varId);
    // Nothing is ever sought: always true.
    bool NoMatch() const { return true; }

private:
    QString mWriteAsUser;
    DbCommand& command(const std::unique_ptr<DbCommand>& prepared) const;

    std::unique_ptr<DbCommand> mDelete;
    std::unique_ptr<DbCommand> mWrite;
};
