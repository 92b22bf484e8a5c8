#pragma once

#include "sql/DbConnectionClient.h"
#include "sql/DbOdbcProcedure.h"
#include "sql/DbParameter.h"
#include "util/OleDate.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class DbConnection;
class DbProcedure;

// A stored-procedure command: parameters appended in call order, prepared on the first Execute and
// executed again with new values; outputs read after each call. Closing the connection drops the
// prepared statements; the next Execute on the reopened connection prepares them again.
class DbCommand : public DbConnectionClient {
public:
    DbCommand(DbConnection& connection, QString procedureName);
    ~DbCommand() override;
    DbCommand(const DbCommand&) = delete;
    DbCommand& operator=(const DbCommand&) = delete;

    const QString& procedureName() const { return mName; }
    // Parameter names match in any case. A text's size is its most characters (0: no limit).
    void AppendParameter(const QString& name, DbParamType type, DbParamDirection direction, int size = 0);
    // Null allowed. Throws CodedError when the value does not fit the parameter's type or size.
    void setValue(const QString& name, const QVariant& value);
    void Execute();
    // Execute in two halves, for calls sent ahead of their answers (a PostgreSQL pipeline): Send
    // goes out with the values set now; Receive takes the outputs of the oldest call sent.
    void Send();
    void Receive();
    // An output after the call, as its type holds it (qint32, double, OleDate, QString), or null.
    QVariant Value(const QString& name) const;
    std::optional<OleDate> DateValue(const QString& name) const;
    // How outputs come back over ODBC; to be set before the first Execute.
    void setOdbcOutputs(DbOdbcProcedure::Outputs outputs) { mOdbcOutputs = outputs; }

    void ConnectionClosing(bool gone) override;

private:
    DbConnection& connection() const;
    const DbParameter& parameter(const QString& name) const;
    DbParameter& parameter(const QString& name);
    std::unique_ptr<DbProcedure> makeProcedure();
    DbProcedure& procedure();
    void resetOutputs();
    // Runs the call (or its second half) and types the outputs; nothing half-read survives a failure.
    void takeOutputs(const std::function<void()>& call);

    DbConnection* mConnection;
    QString mName;
    QList<DbParameter> mParameters;
    std::unique_ptr<DbProcedure> mProcedure;
    DbOdbcProcedure::Outputs mOdbcOutputs = DbOdbcProcedure::Outputs::Auto;
};
