/*
 * Reads and writes interval values, their forced flags and their comments through stored
 * procedures. Each procedure name ends with a suffix chosen by the number of intervals per day.
 * ConnectTo fixes the interval count, the suffix and the slot length, then prepares every command.
 * Each call names a slot by its start and by an end derived from the start through slotEnd.
 * GetSlotStartDateTime maps any timestamp to the start of its slot; SetStatus and SetForced use
 * it, while the other methods expect a slot start that the caller has already computed. Seeks pass
 * through seekResult, which records NoMatch.
 */
#include "tidewell/IntervalData.h"

#include "core/ProcessObjects.h"
#include "sql/DbCommand.h"
#include "tidewell/DataProcedure.h"
#include "util/CodedError.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr qint32 MinutesPerDay = 1440;
constexpr int InvalidArgument = 5;

constexpr auto In = DbParamDirection::Input;
constexpr auto Out = DbParamDirection::Output;
constexpr auto Int = DbParamType::Int32;
constexpr auto Dbl = DbParamType::Double;
constexpr auto Date = DbParamType::DateTime;
constexpr auto WText = DbParamType::WText;
constexpr auto Ansi = DbParamType::Text;

// For example, 96 gives "F" and 1440 gives "1". Any count not listed, 24 included, gets "H".
QString suffixFor(qint32 intervalsPerDay) {
    switch (intervalsPerDay) {
    case 6:
        return u"4"_s;
    case 48:
        return u"3"_s;
    case 96:
        return u"F"_s;
    case 288:
        return u"5"_s;
    case 1440:
        return u"1"_s;
    default:
        return u"H"_s;
    }
}

// Minutes from midnight to the start of the slot holding hour:minute; unsupported intervals
// have one slot that starts at midnight.
qint32 slotStartMinute(qint32 intervalsPerDay, int hour, int minute) {
    // For example, at 13:47 with 48 slots the start is 13*60 + 47/30*30 = 810, which is 13:30.
    // With 6 slots it is 13/4*240 = 720, which is 12:00. Counts that are not listed, such as 12,
    // put every time at midnight.
    switch (intervalsPerDay) {
    case 6:
        return hour / 4 * 240;
    case 24:
        return hour * 60;
    case 48:
        return hour * 60 + minute / 30 * 30;
    case 96:
        return hour * 60 + minute / 15 * 15;
    case 288:
        return hour * 60 + minute / 5 * 5;
    case 1440:
        return hour * 60 + minute;
    default:
        return 0;
    }
}

// varid_5 acts as the found flag. datestamp_out returns the stored moment, so the result's
// dateStamp comes from the row.
const DataValue::Outputs SeekOutputs{u"varid_5"_s,   u"curvalue_3"_s,     u"textvalue_4"_s,
                                     u"audituser"_s, u"audittimestamp"_s, u"status"_s,
                                     u"forced"_s,    u"datestamp_out"_s};
// SEEKNEXTDD names all its outputs with "_out", including the found flag varid_out.
const DataValue::Outputs SeekNextOutputs{u"varid_out"_s,     u"curvalue_out"_s,       u"textvalue_out"_s,
                                         u"audituser_out"_s, u"audittimestamp_out"_s, u"status_out"_s,
                                         u"forced_out"_s,    u"datestamp_out"_s};

} // namespace

IntervalData::IntervalData() = default;
IntervalData::~IntervalData() = default;

void IntervalData::ConnectTo(DbConnection& connection, qint32 intervalsPerDay) {
    // A count below 1 is rejected before any member changes, so earlier settings and commands stay
    // as they were.
    if (intervalsPerDay < 1)
        throw CodedError(InvalidArgument,
                         u"Intervals per day must be at least 1, not "_s % QString::number(intervalsPerDay));
    mIntervalsPerDay = intervalsPerDay;
    mSuffix = suffixFor(intervalsPerDay);
    // The slot length is rounded: 48 gives 30 minutes and 96 gives 15. 7 gives 1440/7 = 205.7,
    // rounded to 206, so counts that do not divide 1440 give slots that do not fill the day
    // exactly.
    mMinutesPerInterval = qint32(std::lround(double(MinutesPerDay) / intervalsPerDay));

    using DataProcedure::Prepare;
    // Names are a stem plus the suffix. For example, with 96 intervals the names are WRITEDDF,
    // SEEKFDDF and SEEKDDF_C.
    const QString s = mSuffix;
    mWrite = Prepare(connection, u"WRITEDD"_s % s,
                     {{u"date"_s, Date, In},
                      {u"varid"_s, Int, In},
                      {u"value"_s, Dbl, In},
                      {u"textvalue"_s, WText, In, 255},
                      {u"audituser"_s, Ansi, In, 50},
                      {u"slotstarttime"_s, Date, In},
                      {u"slotendtime"_s, Date, In},
                      {u"status"_s, Int, In}});
    // Inputs and outputs are interleaved here. Prepare keeps the listed order, so this must be the
    // procedure's own parameter order.
    mSeek = Prepare(connection, u"SEEKFDD"_s % s,
                    {{u"datestamp_1"_s, Date, In},
                     {u"varid_2"_s, Int, In},
                     {u"curvalue_3"_s, Dbl, Out},
                     {u"textvalue_4"_s, WText, Out, 255},
                     {u"varid_5"_s, Int, Out},
                     {u"audituser"_s, Ansi, Out, 50},
                     {u"audittimestamp"_s, Date, Out},
                     {u"datestamp_out"_s, Date, Out},
                     {u"slotstarttime"_s, Date, In},
                     {u"slotendtime"_s, Date, In},
                     {u"status"_s, Int, Out},
                     {u"forced"_s, Int, Out}});
    // Searches a window given by slotstart_in and slotend_in rather than a single slot. topnum_in
    // is set by SeekNext.
    mSeekNext = Prepare(connection, u"SEEKNEXTDD"_s % s,
                        {{u"varid_in"_s, Int, In},
                         {u"slotstart_in"_s, Date, In},
                         {u"slotend_in"_s, Date, In},
                         {u"topnum_in"_s, Int, In},
                         {u"varid_out"_s, Int, Out},
                         {u"datestamp_out"_s, Date, Out},
                         {u"curvalue_out"_s, Dbl, Out},
                         {u"textvalue_out"_s, WText, Out, 255},
                         {u"audituser_out"_s, Ansi, Out, 50},
                         {u"audittimestamp_out"_s, Date, Out},
                         {u"status_out"_s, Int, Out},
                         {u"forced_out"_s, Int, Out}});
    mDelete = Prepare(connection, u"DELETEDD"_s % s,
                      {{u"slotstarttime"_s, Date, In},
                       {u"varid"_s, Int, In},
                       {u"audituser"_s, Ansi, In, 50},
                       {u"slotendtime"_s, Date, In}});
    mSetForced = Prepare(connection, u"SETFDD"_s % s,
                         {{u"slotstarttime"_s, Date, In},
                          {u"slotendtime"_s, Date, In},
                          {u"varid"_s, Int, In},
                          {u"audituser"_s, Ansi, In, 50},
                          {u"forced"_s, Int, In}});
    // The three comment procedures share the value procedures' suffix and add "_C".
    mSeekComment = Prepare(connection, u"SEEKDD"_s % s % u"_C"_s,
                           {{u"varid_in"_s, Int, In},
                            {u"comment_out"_s, WText, Out, 2000},
                            {u"audituser"_s, Ansi, Out, 50},
                            {u"audittimestamp"_s, Date, Out},
                            {u"slotstarttime"_s, Date, In},
                            {u"slotendtime"_s, Date, In}});
    mWriteComment = Prepare(connection, u"WRITEDD"_s % s % u"_C"_s,
                            {{u"datestamp_1"_s, Date, In},
                             {u"varid_2"_s, Int, In},
                             {u"comment_in"_s, WText, In, 2000},
                             {u"audituser"_s, Ansi, In, 50},
                             {u"slotstarttime"_s, Date, In},
                             {u"slotendtime"_s, Date, In}});
    mDeleteComment = Prepare(connection, u"DELETEDD"_s % s % u"_C"_s,
                             {{u"slotstarttime"_s, Date, In},
                              {u"varid_2"_s, Int, In},
                              {u"slotendtime"_s, Date, In},
                              {u"audituser"_s, Ansi, In, 50}});
}

// The delete covers the slot from slotStart to slotEnd(slotStart), in the parameter order that
// DELETEDD_C declares.
void IntervalData::DeleteComment(const OleDate& slotStart, qint32 varId) {
    DbCommand& call = command(mDeleteComment);
    call.setValue(u"slotstarttime"_s, QVariant::fromValue(slotStart));
    call.setValue(u"varid_2"_s, varId);
    call.setValue(u"slotendtime"_s, QVariant::fromValue(slotEnd(slotStart)));
    call.setValue(u"audituser"_s, AuditUserName(mWriteAsUser));
    call.Execute();
}

// dateStamp is the moment stored with the comment, and slotStart chooses the slot. The two can
// differ.
void IntervalData::WriteComment(const OleDate& slotStart, const OleDate& dateStamp, qint32 varId,
                                const QString& comment) {
    DbCommand& call = command(mWriteComment);
    call.setValue(u"datestamp_1"_s, QVariant::fromValue(dateStamp));
    call.setValue(u"varid_2"_s, varId);
    call.setValue(u"comment_in"_s, comment);
    call.setValue(u"audituser"_s, AuditUserName(mWriteAsUser));
    call.setValue(u"slotstarttime"_s, QVariant::fromValue(slotStart));
    call.setValue(u"slotendtime"_s, QVariant::fromValue(slotEnd(slotStart)));
    call.Execute();
}

std::optional<IntervalData::Comment> IntervalData::SeekComment(const OleDate& slotStart, qint32 varId) {
    DbCommand& call = command(mSeekComment);
    call.setValue(u"varid_in"_s, varId);
    call.setValue(u"slotstarttime"_s, QVariant::fromValue(slotStart));
    call.setValue(u"slotendtime"_s, QVariant::fromValue(slotEnd(slotStart)));
    call.Execute();
    const QString comment = call.Value(u"comment_out"_s).toString();
    // An empty comment counts as no match, so a stored empty comment and a missing row look the
    // same.
    mNoMatch = comment.isEmpty();
    if (mNoMatch)
        return std::nullopt;
    // Unlike DataValue::Read, the comment and the audit user are returned untrimmed.
    return Comment{comment, call.Value(u"audituser"_s).toString(),
                   call.DateValue(u"audittimestamp"_s).value_or(OleDate())};
}

std::optional<DataValue> IntervalData::SeekData(const OleDate& slotStart, qint32 varId) {
    DbCommand& call = boundSeek(slotStart, varId);
    call.Execute();
    return seekResult(DataValue::Read(call, SeekOutputs));
}

void IntervalData::SendSeekData(const OleDate& slotStart, qint32 varId) {
    boundSeek(slotStart, varId).Send();
}

// Nothing is bound here; the answer belongs to the earlier SendSeekData.
std::optional<DataValue> IntervalData::ReceiveSeekData() {
    DbCommand& call = command(mSeek);
    call.Receive();
    return seekResult(DataValue::Read(call, SeekOutputs));
}

DbCommand& IntervalData::boundSeek(const OleDate& slotStart, qint32 varId) {
    DbCommand& call = command(mSeek);
    // The slot start also serves as the requested datestamp.
    call.setValue(u"datestamp_1"_s, QVariant::fromValue(slotStart));
    call.setValue(u"varid_2"_s, varId);
    call.setValue(u"slotstarttime"_s, QVariant::fromValue(slotStart));
    call.setValue(u"slotendtime"_s, QVariant::fromValue(slotEnd(slotStart)));
    return call;
}

void IntervalData::DeleteData(const OleDate& slotStart, qint32 varId) {
    DbCommand& call = command(mDelete);
    call.setValue(u"slotstarttime"_s, QVariant::fromValue(slotStart));
    call.setValue(u"varid"_s, varId);
    call.setValue(u"audituser"_s, AuditUserName(mWriteAsUser));
    call.setValue(u"slotendtime"_s, QVariant::fromValue(slotEnd(slotStart)));
    call.Execute();
}

void IntervalData::WriteData(const OleDate& slotStart, const OleDate& dateStamp, qint32 varId, double value,
                             const QString& textValue, qint32 status) {
    DbCommand& call = command(mWrite);
    // The row's date is dateStamp, while slotStart and its end choose the slot.
    call.setValue(u"date"_s, QVariant::fromValue(dateStamp));
    call.setValue(u"varid"_s, varId);
    call.setValue(u"value"_s, value);
    call.setValue(u"textvalue"_s, textValue);
    call.setValue(u"audituser"_s, AuditUserName(mWriteAsUser));
    call.setValue(u"slotstarttime"_s, QVariant::fromValue(slotStart));
    call.setValue(u"slotendtime"_s, QVariant::fromValue(slotEnd(slotStart)));
    call.setValue(u"status"_s, status);
    call.Execute();
}

// Any CodedError, from the seek, the write or a command that was never connected, becomes false.
// SetForced instead lets such errors reach the caller.
bool IntervalData::SetStatus(const OleDate& timestamp, qint32 varId, qint32 status) {
    try {
        const OleDate slotStart = GetSlotStartDateTime(timestamp);
        const std::optional<DataValue> stored = SeekData(slotStart, varId);
        // The stored dateStamp is written back, so only the status changes.
        if (stored && stored->status != status)
            WriteData(slotStart, stored->dateStamp, varId, stored->value, stored->text, status);
        return true;
    } catch (const CodedError&) {
        return false;
    }
}

void IntervalData::SetForced(const OleDate& timestamp, qint32 varId, qint32 forced) {
    DbCommand& call = command(mSetForced);
    const OleDate slotStart = GetSlotStartDateTime(timestamp);
    call.setValue(u"slotstarttime"_s, QVariant::fromValue(slotStart));
    call.setValue(u"slotendtime"_s, QVariant::fromValue(slotEnd(slotStart)));
    call.setValue(u"varid"_s, varId);
    call.setValue(u"audituser"_s, AuditUserName(mWriteAsUser));
    call.setValue(u"forced"_s, forced);
    call.Execute();
}

OleDate IntervalData::GetSlotStartDateTime(const OleDate& timestamp) const {
    OleDate t = timestamp;
    // Half a second before midnight already reads as the next day.
    if (t.roundedToSecond().date() != t.date())
        t = t.addSeconds(1);
    // With 96 intervals, 08:52:10 becomes the date plus 8*60 + 45 minutes, which is 08:45.
    return t.datePart().addMinutes(slotStartMinute(mIntervalsPerDay, t.hour(), t.minute()));
}

std::optional<DataValue> IntervalData::SeekNext(const OleDate& windowStart, const OleDate& windowEnd,
                                                qint32 varId, qint32 n) {
    DbCommand& call = command(mSeekNext);
    call.setValue(u"varid_in"_s, varId);
    call.setValue(u"slotstart_in"_s, QVariant::fromValue(windowStart));
    call.setValue(u"slotend_in"_s, QVariant::fromValue(windowEnd));
    // n below 1 is sent as 1.
    call.setValue(u"topnum_in"_s, std::max(n, 1));
    call.Execute();
    return seekResult(DataValue::Read(call, SeekNextOutputs));
}

// The end is the start plus the rounded slot length from ConnectTo; before ConnectTo that length
// is whatever the member's default holds.
OleDate IntervalData::slotEnd(const OleDate& slotStart) const {
    return slotStart.addMinutes(mMinutesPerInterval);
}

DbCommand& IntervalData::command(const std::unique_ptr<DbCommand>& prepared) const {
    return DataProcedure::Require(prepared, "DataDDInt");
}

// Only NoMatch is recorded here; the seek's value passes through unchanged.
std::optional<DataValue> IntervalData::seekResult(std::optional<DataValue> found) {
    mNoMatch = !found.has_value();
    return found;
}
