/*
 * Writes and deletes daily comments through two stored-procedure commands that Connect prepares.
 * Each call fills the parameters by name and executes. The audit column gets AuditUserName of the
 * write-as user. Calls made before Connect throw through DataProcedure::Require.
 */
#include "tidewell/DailyComments.h"

#include "core/ProcessObjects.h"
#include "sql/DbCommand.h"
#include "tidewell/DataProcedure.h"

using namespace Qt::StringLiterals;

namespace {

constexpr auto In = DbParamDirection::Input;
constexpr auto Int = DbParamType::Int32;
constexpr auto Date = DbParamType::DateTime;
constexpr auto WText = DbParamType::WText;
constexpr auto Ansi = DbParamType::Text;

} // namespace

DailyComments::DailyComments() = default;
DailyComments::~DailyComments() = default;

void DailyComments::Connect(DbConnection& connection) {
    using DataProcedure::Prepare;
    // The delete procedure spells its audit parameter "audituser" and the write procedure spells
    // it "audittuser". The setValue names below must match these declarations letter for letter.
    mDelete = Prepare(connection, u"deletecmts"_s,
                      {{u"date"_s, Date, In}, {u"varId"_s, Int, In}, {u"audituser"_s, Ansi, In, 50}});
    // The procedure's parameter names are "varId" and the two-t "audittuser".
    mWrite = Prepare(connection, u"WRITETBL_C"_s,
                     {{u"date"_s, Date, In},
                      {u"varId"_s, Int, In},
                      {u"comment_in"_s, WText, In, 2000},
                      {u"audittuser"_s, Ansi, In, 50}});
}

void DailyComments::WriteData(const OleDate& date, qint32 varId, const QString& comment) {
    DbCommand& call = command(mWrite);
    call.setValue(u"date"_s, QVariant::fromValue(date));
    call.setValue(u"varId"_s, varId);
    call.setValue(u"comment_in"_s, comment);
    call.setValue(u"audittuser"_s, AuditUserName(mWriteAsUser));
    call.Execute();
}

void DailyComments::deletecmts(const OleDate& date, qint32 varId) {
    DbCommand& call = command(mDelete);
    call.setValue(u"date"_s, QVariant::fromValue(date));
    call.setValue(u"varId"_s, varId);
    call.setValue(u"audituser"_s, AuditUserName(mWriteAsUser));
    call.Execute();
}

// "CommentsInt" names this interface in the error thrown when Connect was never called.
DbCommand& DailyComments::command(const std::unique_ptr<DbCommand>& prepared) const {
    return DataProcedure::Require(prepared, "CommentsInt");
}
