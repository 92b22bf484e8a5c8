/*
 * Loads a collector's r7_server row and works out two offsets from UTC in minutes: the machine's,
 * from TimeUtils, and the collector zone's, from its zumtimezone_bias row for the current year.
 * Read fills the struct field by field, so a CodedError partway through leaves the earlier fields
 * changed, and every CodedError becomes a false result. Numeric columns go through requireNumber,
 * which raises codes 94 and 13, and requireInt32, which adds 6 for overflow.
 */
#include "model/CollectorInfo.h"

#include "sql/DbConnection.h"
#include "sql/DbRecordset.h"
#include "sql/DbValues.h"
#include "util/CodedError.h"
#include "util/TimeUtils.h"

using namespace Qt::StringLiterals;

namespace {

// A column that must hold a number; null is an error, as it is for a numeric variable.
double requireNumber(const DbRecordset& row, const QString& column) {
    const QVariant value = row.Field(column);
    if (DbValues::IsNull(value))
        throw CodedError(94, u"Invalid use of Null: "_s + column);
    bool ok = false;
    // The ok flag rejects a value that QVariant cannot turn into a double, such as the text 'abc'.
    const double number = value.toDouble(&ok);
    if (!ok)
        throw CodedError(13, u"Type mismatch: "_s + column + u" = '"_s + value.toString() + u"'"_s);
    return number;
}

qint32 requireInt32(const DbRecordset& row, const QString& column) {
    const double number = requireNumber(row, column);
    // The upper bound sits half a unit past the qint32 maximum so that a value that rounds into
    // range passes: 2147483647.4 rounds to the maximum, and 2147483647.5 would round to 2147483648
    // and is rejected.
    if (number < -2147483648.5 || number >= 2147483647.5)
        throw CodedError(6, u"Overflow: "_s + column);
    return static_cast<qint32>(qRound64(number));
}

// Null reads as empty text: a collector without a write-as user is the normal case.
QString trimmedText(const DbRecordset& row, const QString& column) {
    return row.Field(column).toString().trimmed();
}

} // namespace

bool CollectorInfo::Read(qint32 interfaceId, DbConnection& root) {
    try {
        const DbRecordset row = DbRecordset::Open(
            root,
            u"Select audituser, audittimestamp, name,description,enabled,override_audituser,"
            u"collector_dateadjust, collector_zumtimezoneid from r7_server where interface_id=?"_s,
            {interfaceId});
        // No row returns false before any field is written, so the struct keeps its earlier
        // values.
        if (row.EOF_())
            return false;
        name = trimmedText(row, u"name"_s);
        description = trimmedText(row, u"description"_s);
        enabled = requireNumber(row, u"enabled"_s) != 0.0;
        writeAsUser = trimmedText(row, u"override_audituser"_s);
        changedAuditUser = trimmedText(row, u"audituser"_s);
        // A timestamp that is null or not a date reads as the default OleDate instead of failing
        // the whole read.
        try {
            changedTimeStamp = row.DateField(u"audittimestamp"_s).value_or(OleDate());
        } catch (const CodedError&) {
            changedTimeStamp = OleDate(); // not a date
        }
        // id is set once the text and audit fields have read; the zone columns below can still
        // fail and return false after id has changed.
        id = interfaceId;

        timeZoneId = requireInt32(row, u"collector_zumtimezoneid"_s);
        interfaceTimeZoneOffset = InterfaceOffsetMinutes();
        // The collector offset is taken at the moment of reading, so a switch to or from daylight
        // time after Read does not show in timeZoneOffset.
        timeZoneOffset = CollectorOffsetMinutes(timeZoneId, root, OleDate::now());
        dateAdjust = requireNumber(row, u"collector_dateadjust"_s);
        return true;
    } catch (const CodedError&) {
        return false;
    }
}

double CollectorInfo::InterfaceOffsetMinutes() {
    return TimeUtils::UtcOffsetSeconds() / 60.0;
}

double CollectorInfo::CollectorOffsetMinutes(qint32 zoneId, DbConnection& root, const OleDate& now) {
    try {
        const DbRecordset row = DbRecordset::Open(
            root,
            u"select bias_standard, bias_daylight , start_standard, start_daylight from zumtimezone_bias "
            u"where zumtimezoneid = ? and yearid=?"_s,
            {zoneId, now.date().year()});
        // No bias row for the zone and year gives offset 0.
        if (row.EOF_())
            return 0.0;
        const QVariant startDaylight = row.Field(u"start_daylight"_s);
        // No daylight start means the zone keeps standard time. Each bias is negated to give local
        // minus UTC: a bias of 300 gives an offset of -300.
        if (DbValues::IsNull(startDaylight) || startDaylight.toString().trimmed().isEmpty())
            return -requireNumber(row, u"bias_standard"_s);
        const std::optional<OleDate> daylightFrom = row.DateField(u"start_daylight"_s);
        // Without a return to standard time the daylight window has no end: standard applies.
        const std::optional<OleDate> standardFrom = row.DateField(u"start_standard"_s);
        // Daylight time applies only from start_daylight up to, but not including, start_standard.
        if (daylightFrom && standardFrom && now >= *daylightFrom && now < *standardFrom)
            return -requireNumber(row, u"bias_daylight"_s);
        return -requireNumber(row, u"bias_standard"_s);
    } catch (const CodedError&) {
        return 0.0;
    }
}
