/*
 * Calls a named stored procedure on a DbConnection. Parameters are appended, and their values are
 * set and type-checked. Execute, or Send followed by Receive, then runs the call through a
 * backend-specific DbProcedure. That DbProcedure is built on first use and kept until the
 * parameters or the connection change. The command attaches to its connection when built, and the
 * connection calls ConnectionClosing to drop the prepared call. Output parameters become typed
 * nulls before each call and are converted to their declared types after it.
 */
#include "sql/DbCommand.h"

#include "sql/DbConnection.h"
#include "sql/DbError.h"
#include "sql/DbPostgresProcedure.h"
#include "sql/DbProcedure.h"
#include "sql/DbSqliteProcedure.h"
#include "sql/DbValues.h"
#include "util/CodedError.h"

using namespace Qt::StringLiterals;

DbCommand::DbCommand(DbConnection& connection, QString procedureName)
    : mConnection(&connection)
    , mName(std::move(procedureName).trimmed()) {
    mConnection->Attach(this);
}

DbCommand::~DbCommand() {
    // The prepared call is released first, while the command is still attached to its connection.
    mProcedure.reset();
    if (mConnection)
        mConnection->Detach(this);
}

void DbCommand::ConnectionClosing(bool gone) {
    mProcedure.reset();
    // When the connection only closes, the command stays attached and builds a new call on its
    // next use after reopening.
    if (gone)
        mConnection = nullptr;
}

void DbCommand::AppendParameter(const QString& name, DbParamType type, DbParamDirection direction, int size) {
    const QString trimmed = name.trimmed();
    // Names are compared trimmed and without case, so " ID " clashes with an existing "Id".
    const bool known = std::any_of(mParameters.cbegin(), mParameters.cend(), [&](const DbParameter& p) {
        return p.name.compare(trimmed, Qt::CaseInsensitive) == 0;
    });
    if (known)
        throw CodedError(DbError::GenericNumber,
                         u"Stored procedure "_s % mName % u" already has a parameter "_s % trimmed);
    // A new parameter starts as the typed null of its type.
    mParameters.append(DbParameter{trimmed, type, direction, size, DbValues::NullOf(type)});
    mProcedure.reset(); // the call changed: prepare it again
}

void DbCommand::setValue(const QString& name, const QVariant& value) {
    DbParameter& p = parameter(name);
    // The error's text is built only on failure: this runs a dozen times for every value written.
    std::optional<QVariant> typed = DbValues::TryAsType(value, p.type);
    if (!typed)
        DbValues::NotConvertible(value, p.type, u"Parameter "_s % p.name % u" of "_s % mName);
    const bool text = p.type == DbParamType::WText || p.type == DbParamType::Text;
    // Only text types are limited, counted in QString characters; a size of 0 or less means no
    // limit. With size 10, "hello world" (11) is rejected.
    if (text && p.size > 0 && typed->toString().size() > p.size)
        throw CodedError(DbError::GenericNumber, u"Parameter "_s % p.name % u" of "_s % mName %
                                                     u" takes at most "_s % QString::number(p.size) %
                                                     u" characters, not "_s %
                                                     QString::number(typed->toString().size()));
    // The parameter is written last, so the size check's throw leaves the earlier value in place.
    p.value = *std::move(typed);
}

void DbCommand::Execute() {
    DbProcedure& call = procedure();
    takeOutputs([&] { call.Execute(mParameters); });
}

void DbCommand::Send() {
    // Send neither resets nor converts outputs; Receive does both.
    procedure().Send(mParameters);
}

void DbCommand::Receive() {
    DbProcedure& call = procedure();
    takeOutputs([&] { call.Receive(mParameters); });
}

DbProcedure& DbCommand::procedure() {
    DbConnection& db = connection();
    db.RequireOpen();
    // RequireOpen runs first, so a closed connection fails before anything is prepared. The
    // prepared call is reused until AppendParameter or ConnectionClosing clears it.
    if (!mProcedure)
        mProcedure = makeProcedure();
    return *mProcedure;
}

void DbCommand::resetOutputs() {
    for (DbParameter& p : mParameters)
        if (!p.isInput())
            p.value = DbValues::NullOf(p.type);
}

void DbCommand::takeOutputs(const std::function<void()>& call) {
    // Outputs are cleared before the call, so a value from an earlier call never stays when the
    // backend sets none.
    resetOutputs();
    try {
        call();
        for (DbParameter& p : mParameters) {
            if (p.isInput())
                continue;
            std::optional<QVariant> typed = DbValues::TryAsType(p.value, p.type);
            if (!typed)
                DbValues::NotConvertible(p.value, p.type, u"Output "_s % p.name % u" of "_s % mName);
            p.value = *std::move(typed);
        }
    } catch (const CodedError&) {
        // A CodedError clears the outputs again, so no partly converted results remain. Other
        // exceptions pass through without this reset.
        resetOutputs();
        throw;
    }
}

QVariant DbCommand::Value(const QString& name) const {
    return parameter(name).value;
}

std::optional<OleDate> DbCommand::DateValue(const QString& name) const {
    const DbParameter& p = parameter(name);
    if (p.value.metaType() == QMetaType::fromType<OleDate>())
        return DbValues::ToDate(p.value, QString()); // a OleDate always converts
    return DbValues::ToDate(p.value, u"Parameter "_s % p.name % u" of "_s % mName);
}

DbConnection& DbCommand::connection() const {
    if (!mConnection)
        throw CodedError(DbError::ObjectClosed, u"Operation is not allowed when the object is closed."_s);
    return *mConnection;
}

const DbParameter& DbCommand::parameter(const QString& name) const {
    // Callers use the names the parameters were appended with: that match is cheap and found first.
    for (const DbParameter& p : mParameters)
        if (p.name == name)
            return p;
    const QString trimmed = name.trimmed();
    for (const DbParameter& p : mParameters)
        if (p.name.compare(trimmed, Qt::CaseInsensitive) == 0)
            return p;
    // The name is tried as given, then trimmed and without case. The message quotes it as the
    // caller wrote it.
    throw CodedError(
        DbError::ItemNotFound,
        u"Item cannot be found in the collection corresponding to the requested name or ordinal: "_s % name);
}

DbParameter& DbCommand::parameter(const QString& name) {
    // The non-const lookup reuses the const search; the result refers to an element of this
    // command's own list.
    return const_cast<DbParameter&>(std::as_const(*this).parameter(name));
}

std::unique_ptr<DbProcedure> DbCommand::makeProcedure() {
    DbConnection& db = connection();
    switch (db.backend()) {
    case DbBackend::Postgres:
        return std::make_unique<DbPostgresProcedure>(db, mName, mParameters);
    case DbBackend::Sqlite:
        return std::make_unique<DbSqliteProcedure>(db, mName, mParameters);
    case DbBackend::Odbc:
        return std::make_unique<DbOdbcProcedure>(db, mName, mParameters, mOdbcOutputs);
    case DbBackend::Unknown:
        break;
    }
    // An Unknown backend leaves the switch and reaches Fail with this text.
    db.Fail(DbError::GenericNumber, u"No stored procedures on this connection"_s);
}
