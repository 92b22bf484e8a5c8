/*
 * Turns the output parameters of a seek command that has just run into a DataValue, using the
 * output names that each interface supplies through Outputs.
 */
#include "tidewell/DataValue.h"

#include "sql/DbCommand.h"
#include "sql/DbValues.h"
#include "util/CodedError.h"

using namespace Qt::StringLiterals;

namespace {

// The error number thrown when a found row has a null value.
constexpr int InvalidUseOfNull = 94;

QString trimmedText(const DbCommand& command, const QString& name) {
    return command.Value(name).toString().trimmed();
}

} // namespace

std::optional<DataValue> DataValue::Read(const DbCommand& command, const Outputs& outputs) {
    // A null found output means no row, and nothing else is read.
    if (DbValues::IsNull(command.Value(outputs.found)))
        return std::nullopt;
    const QVariant value = command.Value(outputs.value);
    if (DbValues::IsNull(value))
        throw CodedError(InvalidUseOfNull, u"Invalid use of Null: "_s % command.procedureName() %
                                               u" found a row without a value"_s);
    DataValue result;
    result.value = value.toDouble();
    // Text and audit user are trimmed, so padded text from the database comes back without
    // surrounding spaces.
    result.text = trimmedText(command, outputs.text);
    result.auditUser = trimmedText(command, outputs.auditUser);
    // A missing audit timestamp becomes a default OleDate.
    result.auditTimestamp = command.DateValue(outputs.auditTimestamp).value_or(OleDate());
    result.status = command.Value(outputs.status).toInt();
    result.forced = command.Value(outputs.forced).toInt();
    // An empty dateStamp name leaves the default date in place, so the caller can set it, as
    // DailyData does.
    if (!outputs.dateStamp.isEmpty())
        result.dateStamp = command.DateValue(outputs.dateStamp).value_or(OleDate());
    return result;
}
