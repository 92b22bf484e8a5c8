/*
 * Reads and writes daily values through four stored-procedure commands that Connect prepares on
 * the caller's connection. A seek binds the date and varId through boundSeek. It either runs at
 * once with Execute or is split into Send and Receive for pipelining. Either way seekResult turns
 * the outputs into a DataValue with DataValue::Read and records NoMatch. Deletes, writes and
 * SetForced fill named parameters and execute. SetStatus combines a seek with a write.
 */
#include "tidewell/DailyData.h"

#include "core/ProcessObjects.h"
#include "sql/DbCommand.h"
#include "tidewell/DataProcedure.h"

using namespace Qt::StringLiterals;

namespace {

constexpr auto In = DbParamDirection::Input;
constexpr auto Out = DbParamDirection::Output;
constexpr auto Int = DbParamType::Int32;
constexpr auto Dbl = DbParamType::Double;
constexpr auto Date = DbParamType::DateTime;
constexpr auto WText = DbParamType::WText;
constexpr auto Ansi = DbParamType::Text;

// The fields are in Outputs order: found is varid_5, value is curvalue_3, and so on. dateStamp is
// left empty because seekddatevarid returns no date, so seekResult stamps the requested date
// instead.
const DataValue::Outputs SeekOutputs{u"varid_5"_s,        u"curvalue_3"_s, u"textvalue_4"_s, u"audituser"_s,
                                     u"audittimestamp"_s, u"status"_s,     u"forced"_s,      QString()};

} // namespace

DailyData::DailyData() = default;
DailyData::~DailyData() = default;

void DailyData::Connect(DbConnection& connection) {
    using DataProcedure::Prepare;
    // Prepare appends the parameters in the order listed, so this order must follow the
    // procedure's own parameter order.
    mSeek = Prepare(connection, u"seekddatevarid"_s,
                    {{u"datestamp_1"_s, Date, In},
                     {u"varid_2"_s, Int, In},
                     {u"curvalue_3"_s, Dbl, Out},
                     {u"textvalue_4"_s, WText, Out, 255},
                     {u"varid_5"_s, Int, Out},
                     {u"audituser"_s, Ansi, Out, 50},
                     {u"audittimestamp"_s, Date, Out},
                     {u"forced"_s, Int, Out},
                     {u"status"_s, Int, Out}});
    mDelete = Prepare(connection, u"deletedtbl"_s,
                      {{u"date"_s, Date, In}, {u"varid"_s, Int, In}, {u"audituser"_s, Ansi, In, 50}});
    mWrite = Prepare(connection, u"writedtbl"_s,
                     {{u"date"_s, Date, In},
                      {u"varid"_s, Int, In},
                      {u"value"_s, Dbl, In},
                      {u"textvalue"_s, WText, In, 255},
                      {u"audituser"_s, Ansi, In, 50},
                      {u"status"_s, Int, In}});
    mSetForced = Prepare(connection, u"SETFORCED"_s,
                         {{u"date"_s, Date, In},
                          {u"varid"_s, Int, In},
                          {u"audituser"_s, Ansi, In, 50},
                          {u"forced"_s, Int, In}});
}

std::optional<DataValue> DailyData::SeekDateVarId(const OleDate& date, qint32 varId) {
    DbCommand& call = boundSeek(date, varId);
    call.Execute();
    return seekResult(call, date);
}

// Only the inputs are bound and sent here. The outputs are read later by ReceiveSeekDateVarId.
void DailyData::SendSeekDateVarId(const OleDate& date, qint32 varId) {
    boundSeek(date, varId).Send();
}

// Nothing is bound here. The date only stamps the result, so the caller passes the date of the
// matching send.
std::optional<DataValue> DailyData::ReceiveSeekDateVarId(const OleDate& date) {
    DbCommand& call = command(mSeek);
    call.Receive();
    return seekResult(call, date);
}

DbCommand& DailyData::boundSeek(const OleDate& date, qint32 varId) {
    DbCommand& call = command(mSeek);
    call.setValue(u"varid_2"_s, varId);
    call.setValue(u"datestamp_1"_s, QVariant::fromValue(date));
    return call;
}

// If Read throws for a row without a value, mNoMatch keeps its value from the previous seek.
std::optional<DataValue> DailyData::seekResult(const DbCommand& call, const OleDate& date) {
    std::optional<DataValue> found = DataValue::Read(call, SeekOutputs);
    mNoMatch = !found.has_value();
    if (found)
        found->dateStamp = date;
    return found;
}

void DailyData::deletedtbl(const OleDate& date, qint32 varId) {
    DbCommand& call = command(mDelete);
    call.setValue(u"date"_s, QVariant::fromValue(date));
    call.setValue(u"varid"_s, varId);
    call.setValue(u"audituser"_s, AuditUserName(mWriteAsUser));
    call.Execute();
}

// status is written as given. SetStatus reuses this method to change the status alone.
void DailyData::WriteData(const OleDate& date, qint32 varId, double value, const QString& textValue,
                          qint32 status) {
    DbCommand& call = command(mWrite);
    call.setValue(u"date"_s, QVariant::fromValue(date));
    call.setValue(u"varid"_s, varId);
    call.setValue(u"value"_s, value);
    call.setValue(u"textvalue"_s, textValue);
    call.setValue(u"audituser"_s, AuditUserName(mWriteAsUser));
    call.setValue(u"status"_s, status);
    call.Execute();
}

void DailyData::SetForced(const OleDate& date, qint32 varId, qint32 forced) {
    DbCommand& call = command(mSetForced);
    call.setValue(u"date"_s, QVariant::fromValue(date));
    call.setValue(u"varid"_s, varId);
    call.setValue(u"audituser"_s, AuditUserName(mWriteAsUser));
    call.setValue(u"forced"_s, forced);
    call.Execute();
}

// For example, a stored status of 1 asked to become 2 is rewritten with the same value and text
// and status 2. An equal status or a missing row leads to no write. The seek also updates NoMatch.
void DailyData::SetStatus(const OleDate& date, qint32 varId, qint32 status) {
    const std::optional<DataValue> stored = SeekDateVarId(date, varId);
    if (stored && stored->status != status)
        WriteData(date, varId, stored->value, stored->text, status);
}

// "DatatblInt" names this interface in the not-connected error.
DbCommand& DailyData::command(const std::unique_ptr<DbCommand>& prepared) const {
    return DataProcedure::Require(prepared, "DatatblInt");
}
