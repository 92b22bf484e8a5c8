/*
 * Declares the configuration's default keys and the rules their values must follow. The Define
 * functions pass key and default pairs to Configuration::DefineTree: the common options, fixed
 * counts of numbered AINFO map rows and unit conversion slots, and the source connection with two
 * templates. KindOfKey maps any key to its rule by upper-casing it and replacing row, slot and
 * template numbers with '#', then looks it up in a table built once. Keys not in the table count
 * as passwords when their last segment has a secret name. ConfigValueRefusal uses that rule to
 * return an empty string for an accepted value, or a message naming the key and what it accepts.
 */
#include "config/ConfigKeyDefinitions.h"

#include "config/Configuration.h"
#include "sql/DbConnectionString.h"
#include "util/NumberText.h"
#include "util/OleDate.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <array>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// One key with the default given for it. Empty values are given both for group keys such as
// OPTIONS and for settings that start blank.
struct KeyDefault {
    QString key;
    QString value;
};

// Defines the keys in list order, with one DefineTree call for each.
void defineAll(Configuration& cfg, const QList<KeyDefault>& keys) {
    for (const KeyDefault& entry : keys)
        cfg.DefineTree(entry.key, entry.value);
}

// Month first, then day and year, with a 24-hour clock; this is the same pattern that the Date
// refusal message names.
QString configDate(const QDateTime& when) {
    return when.toString(u"MM-dd-yyyy HH:mm:ss"_s);
}

// One default conversion slot: the unit read, the factor text and the unit written, all stored as
// configuration text.
struct UnitConversion {
    const char16_t* from;
    const char16_t* factor;
    const char16_t* to;
};

// Fills slots UNIT1 to UNIT28 in order, so UNIT1 converts ng/l to mg/l with factor 0.000001.
constexpr std::array<UnitConversion, 28> DefaultConversions{{
    {u"ng/l", u"0.000001", u"mg/l"},     {u"mcg/l", u"0.001", u"mg/l"},
    {u"ug/l", u"0.001", u"mg/l"},        {u"\u00B5g/l", u"0.001", u"mg/l"},
    {u"mg/l", u"1000", u"mcg/l"},        {u"mg/l", u"1000", u"ug/l"},
    {u"mg/l", u"1000", u"\u00B5g/l"},    {u"mcg/kg", u"0.001", u"mg/kg"},
    {u"ug/kg", u"0.001", u"mg/kg"},      {u"\u00B5g/kg", u"0.001", u"mg/kg"},
    {u"mg/kg", u"1000", u"mcg/kg"},      {u"mg/kg", u"1000", u"mcg/kg"},
    {u"mg/kg", u"1000", u"ug/kg"},       {u"mg/kg", u"1000", u"\u00B5g/kg"},
    {u"ppb", u"0.001", u"ppm"},          {u"ppm", u"1000", u"ppb"},
    {u"cfu/1ml", u"0.01", u"cfu/100ml"}, {u"cfu/100ml", u"100", u"cfu/1ml"},
    {u"degf", u"-1", u"degc"},           {u"deg.f", u"-1", u"degc"},
    {u"degreesf", u"-1", u"degc"},       {u"degreef", u"-1", u"degc"},
    {u"degreef.", u"-1", u"degc"},       {u"degc", u"-2", u"degf"},
    {u"deg.c", u"-2", u"degf"},          {u"degreesc", u"-2", u"degf"},
    {u"degreec", u"-2", u"degf"},        {u"degreec.", u"-2", u"degf"},
}};

// Slots UNIT1 to UNIT100 are always defined; with 28 defaults, 72 of them start empty and
// disabled.
constexpr int UnitSlots = 100;
// Each row defines three keys, so DefineAInfoKeys defines 2 + 512 × 3 = 1538 keys in all.
constexpr int AInfoMapRows = 512;

constexpr qint32 IntMax = std::numeric_limits<qint32>::max();

// An optional whole number from low to high inclusive; the last field is false because it is not a
// required setting.
ConfigKeyKind integer(qint32 low, qint32 high) {
    return {ConfigKeyKind::Integer, low, high, false};
}
// Settings without a sensible default: reading them with a bad value must stop, not guess.
ConfigKeyKind requiredInteger(qint32 low, qint32 high) {
    return {ConfigKeyKind::Integer, low, high, true};
}
// For kinds without a range. ConfigValueRefusal does not read low and high for these kinds, so
// both stay 0.
ConfigKeyKind ofKind(ConfigKeyKind::Kind kind) {
    return {kind, 0, 0, false};
}

// Rows and slots are numbered: their number becomes '#'.
QString ruleName(const QString& key) {
    // Replaces only digits that follow \MAP, \UNIT or \TEMPLATE and come before a backslash or the
    // end. TARGET\UNITCONVERT\UNIT12\FACTOR becomes TARGET\UNITCONVERT\UNIT#\FACTOR, while
    // K47105\TEMPLATE1_NAME and K47105\TEMPLATE_COUNT stay unchanged. The key is upper-cased first
    // so the upper-case pattern matches and lookups ignore case.
    static const QRegularExpression number(u"(?<=\\\\MAP|\\\\UNIT|\\\\TEMPLATE)[0-9]+(?=\\\\|$)"_s);
    return key.toUpper().replace(number, u"#"_s);
}

// Built on the first call as a function-local static, which C++ initialises once even across
// threads, and kept for the life of the process.
const QHash<QString, ConfigKeyKind>& keyKinds() {
    static const QHash<QString, ConfigKeyKind> kinds = [] {
        const ConfigKeyKind yesNo = ofKind(ConfigKeyKind::YesNo);
        const ConfigKeyKind trueFalse = ofKind(ConfigKeyKind::TrueFalse);
        // No date or time-zone switch can be guessed: a bad one stops what reads it.
        const ConfigKeyKind date{ConfigKeyKind::Date, 0, 0, true};
        const QString schedule = u"OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\"_s;
        // Keys are written as ruleName produces them, in upper case with '#' for row and slot
        // numbers; a key missing here falls through to the secret-name check in KindOfKey.
        QHash<QString, ConfigKeyKind> table{
            {u"OPTIONS\\REFRESH_STATUS_SECONDS"_s, integer(0, 99)},
            {u"OPTIONS\\REFRESH_LOG_SECONDS"_s, integer(0, 99)},
            {u"OPTIONS\\REFRESH_LOGSIZE"_s, integer(1024, 99999)},
            {u"OPTIONS\\LOG_VERBOSITY"_s, integer(0, 9)},
            {u"OPTIONS\\KEEP_LOGS_FOR"_s, integer(7, 1000)},
            {u"OPTIONS\\ENCRYPT_PROTECT_CONFIG"_s, yesNo},
            {u"OPTIONS\\PASSWORD_PROTECT_CONFIG"_s, yesNo},
            {u"OPTIONS\\PASSWORD_PROTECT_INTERACTIVE_IMPORT"_s, yesNo},
            {schedule + u"DAILY"_s, yesNo},
            {schedule + u"DAILY_HOUR"_s, integer(0, 23)},
            {schedule + u"DAILY_MINUTE"_s, integer(0, 59)},
            {schedule + u"HOURLY"_s, yesNo},
            {schedule + u"HOURLY_MINUTE"_s, integer(0, 59)},
            {schedule + u"MINUTELY"_s, yesNo},
            {schedule + u"MINUTELY_MINUTE"_s, integer(0, 1440)},
            {u"OPTIONS\\AUTOMATED_IMPORT\\SUBMIT_CALC_REQUEST"_s, yesNo},
            {u"OPTIONS\\AUTOMATED_IMPORT\\REAL_OPERATION_MODE"_s, yesNo},
            {u"OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN"_s, date},
            {u"OPTIONS\\AUTOMATED_IMPORT\\STARTDATE_SHIFT_MINUTE"_s, integer(-14400, 14400)},
            {u"OPTIONS\\PERFORMANCE\\THROTTLE"_s, trueFalse},
            {u"OPTIONS\\PERFORMANCE\\POLL_WAIT"_s, integer(1, 9999)},
            {u"OPTIONS\\PERFORMANCE\\MSG_BEFORE"_s, trueFalse},
            {u"OPTIONS\\PERFORMANCE\\MSG_AFTER"_s, trueFalse},
            {u"OPTIONS\\NOIU\\ASKFORDATES\\HIDE_UI"_s, trueFalse},
            {u"OPTIONS\\NOIU\\ASKFORDATES\\FIX_STARTDATE"_s, date},
            {u"OPTIONS\\NOIU\\ASKFORDATES\\FIX_ENDDATE"_s, date},
            // Tries in all, the first included: 0 would never read nor write a value and blame the
            // connection for it.
            {u"SOURCE\\RECOVERY\\ATTEMPTS"_s, integer(1, 999)},
            {u"SOURCE\\RECOVERY\\SECONDS"_s, integer(0, 59)}, // 0: retry at once
            {u"SOURCE\\STATICCOMMONIMPORT"_s, trueFalse},
            {u"SOURCE\\CACHE\\ENABLED"_s, trueFalse},
            {u"SOURCE\\CACHE\\LIMIT_BY_DATAPOINTS"_s, trueFalse},
            {u"SOURCE\\CACHE\\LIMIT_BY_DAYS"_s, trueFalse},
            {u"SOURCE\\CACHE\\LIMIT_BY_BYTES"_s, trueFalse},
            {u"SOURCE\\CACHE\\LIMIT_BY_DATAPOINTS_SETPOINT"_s, integer(0, IntMax)},
            {u"SOURCE\\CACHE\\LIMIT_BY_DAYS_SETPOINT"_s, integer(0, IntMax)},
            {u"SOURCE\\CACHE\\LIMIT_BY_BYTES_SETPOINT"_s, integer(0, IntMax)},
            {u"TARGET\\RECOVERY\\ATTEMPTS"_s, integer(1, 999)}, // as SOURCE\RECOVERY\ATTEMPTS
            {u"TARGET\\RECOVERY\\SECONDS"_s, integer(0, 59)},
            {u"TARGET\\WRITEBATCH\\SIZE"_s, integer(0, 1000)}, // 0 or 1: value by value
            {u"TIDEWELL\\TIDEWELL_CONNECTION_DBTYPE"_s, requiredInteger(1, 4)},
            {u"TIDEWELL\\TIDEWELL_CONNECTION_TIMEOUT"_s, requiredInteger(0, 86400)},
            {u"TIDEWELL\\TIDEWELL_CONNECTION_COMMAND_TIMEOUT"_s, requiredInteger(0, 86400)},
            {u"TIDEWELL\\R7_SERVER_INTERFACE_ID"_s, requiredInteger(0, IntMax)},
            {u"TIDEWELL\\R7_INDIRECT_TYPE"_s, {ConfigKeyKind::TrueFalse, 0, 0, true}},
            {u"TARGET\\AINFO\\ENABLED"_s, trueFalse},
            {u"TARGET\\AINFO\\LOGNUMBERWRITES"_s, trueFalse},
            {u"TARGET\\AINFO\\MAP#\\ENABLED"_s, trueFalse},
            {u"TARGET\\UNITCONVERT\\ENABLED"_s, trueFalse},
            {u"TARGET\\UNITCONVERT\\UNIT#\\ENABLED"_s, trueFalse},
            {u"TARGET\\UNITCONVERT\\UNIT#\\FACTOR"_s, ofKind(ConfigKeyKind::Number)},
            {u"TARGET\\COMMENTWRITER\\ENABLED"_s, trueFalse},
            {u"TARGET\\IGNORECASEDURINGMATCH\\ENABLED"_s, trueFalse},
            {u"K47105\\IMPORTAFTERALLVALIDATED"_s, trueFalse},
            {u"K47105\\READTESTCOMMENT"_s, trueFalse},
            {u"K47105\\TEMPLATE"_s, integer(0, 99)},
            {u"K47105\\TEMPLATE_COUNT"_s, integer(0, 99)},
        };
        // The active source connection and its templates share the rules.
        for (const QString& prefix : {u"K47105\\"_s, u"K47105\\TEMPLATE#\\"_s}) {
            // Gives K47105\DB_CONN_... and every K47105\TEMPLATE#\DB_CONN_... key the same
            // required ranges, so K47105\TEMPLATE2\DB_CONN_TIMEOUT is checked against 0 to 32767.
            table.insert(prefix + u"DB_CONN_DBMS_TYPE"_s, requiredInteger(1, 4));
            table.insert(prefix + u"DB_CONN_TIMEOUT"_s, requiredInteger(0, 32767));
            table.insert(prefix + u"DB_CONN_COMMAND_TIMEOUT"_s, requiredInteger(0, 32767));
        }
        return table;
    }();
    return kinds;
}

// Key "options\log_verbosity", value "12" and accepted "a whole number from 0 to 9" give: Invalid
// value '12' for OPTIONS\LOG_VERBOSITY: accepted a whole number from 0 to 9.
QString invalidValue(const QString& key, const QString& value, const QString& accepted) {
    return u"Invalid value '"_s + value + u"' for "_s + key.toUpper() + u": accepted "_s + accepted + u'.';
}

} // namespace

// Defaults that depend on the time are computed from now, so a later call gives different date
// defaults.
void DefineCommonKeys(Configuration& cfg, const QDateTime& now, const QString& applicationTitle) {
    // Yesterday at 00:00:00, built from the date part only, so the time of day in now does not
    // matter. The two ASKFORDATES defaults below keep now's time of day instead: the start is one
    // day before now, and the end is now.
    const QString lastRun = configDate(QDateTime(now.date().addDays(-1), QTime(0, 0)));
    defineAll(cfg, {
                       {u"OPTIONS"_s, {}},
                       {u"OPTIONS\\INSTANCE_SERVICE_NAME"_s, applicationTitle},
                       {u"OPTIONS\\REFRESH_STATUS_SECONDS"_s, u"1"_s},
                       {u"OPTIONS\\REFRESH_LOG_SECONDS"_s, u"2"_s},
                       {u"OPTIONS\\REFRESH_LOGSIZE"_s, u"4096"_s},
                       {u"OPTIONS\\LOG_VERBOSITY"_s, u"0"_s},
                       {u"OPTIONS\\KEEP_LOGS_FOR"_s, u"30"_s},
                       {u"OPTIONS\\ENCRYPT_PROTECT_CONFIG"_s, u"NO"_s},
                       {u"OPTIONS\\PASSWORD_PROTECT_CONFIG"_s, u"NO"_s},
                       {u"OPTIONS\\PASSWORD_PROTECT_CONFIG_PASSWORD"_s, u"40962"_s},
                       {u"OPTIONS\\PASSWORD_PROTECT_INTERACTIVE_IMPORT"_s, u"NO"_s},
                       {u"OPTIONS\\AUTOMATED_IMPORT"_s, {}},
                       {u"OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE"_s, {}},
                       {u"OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\DAILY"_s, u"YES"_s},
                       {u"OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\DAILY_HOUR"_s, u"0"_s},
                       {u"OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\DAILY_MINUTE"_s, u"1"_s},
                       {u"OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\HOURLY"_s, u"NO"_s},
                       {u"OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\HOURLY_MINUTE"_s, u"1"_s},
                       {u"OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\MINUTELY"_s, u"NO"_s},
                       {u"OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\MINUTELY_MINUTE"_s, u"10"_s},
                       {u"OPTIONS\\AUTOMATED_IMPORT\\SUBMIT_CALC_REQUEST"_s, u"YES"_s},
                       {u"OPTIONS\\AUTOMATED_IMPORT\\REAL_OPERATION_MODE"_s, u"YES"_s},
                       {u"OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN"_s, lastRun},
                       {u"OPTIONS\\AUTOMATED_IMPORT\\STARTDATE_SHIFT_MINUTE"_s, u"0"_s},
                       {u"OPTIONS\\PERFORMANCE\\THROTTLE"_s, u"FALSE"_s},
                       {u"OPTIONS\\PERFORMANCE\\POLL_WAIT"_s, u"500"_s},
                       {u"OPTIONS\\PERFORMANCE\\MSG_BEFORE"_s, u"TRUE"_s},
                       {u"OPTIONS\\PERFORMANCE\\MSG_AFTER"_s, u"TRUE"_s},
                       {u"OPTIONS\\NOIU\\ASKFORDATES\\HIDE_UI"_s, u"FALSE"_s},
                       {u"OPTIONS\\NOIU\\ASKFORDATES\\FIX_STARTDATE"_s, configDate(now.addDays(-1))},
                       {u"OPTIONS\\NOIU\\ASKFORDATES\\FIX_ENDDATE"_s, configDate(now)},
                       {u"OPTIONS\\NOIU\\LIMITFACILITY"_s, {}},
                       {u"SOURCE"_s, {}},
                       {u"SOURCE\\RECOVERY"_s, {}},
                       {u"SOURCE\\RECOVERY\\ATTEMPTS"_s, u"6"_s},
                       {u"SOURCE\\RECOVERY\\SECONDS"_s, u"10"_s},
                       {u"SOURCE\\STATICCOMMONIMPORT"_s, u"FALSE"_s},
                       {u"SOURCE\\CACHE"_s, {}},
                       {u"SOURCE\\CACHE\\ENABLED"_s, u"TRUE"_s},
                       {u"SOURCE\\CACHE\\LIMIT_BY_DATAPOINTS"_s, u"TRUE"_s},
                       {u"SOURCE\\CACHE\\LIMIT_BY_DAYS"_s, u"TRUE"_s},
                       {u"SOURCE\\CACHE\\LIMIT_BY_BYTES"_s, u"TRUE"_s},
                       {u"SOURCE\\CACHE\\LIMIT_BY_DATAPOINTS_SETPOINT"_s, u"60480"_s},
                       {u"SOURCE\\CACHE\\LIMIT_BY_DAYS_SETPOINT"_s, u"14"_s},
                       {u"SOURCE\\CACHE\\LIMIT_BY_BYTES_SETPOINT"_s, u"483840"_s},
                       {u"TARGET"_s, {}},
                       {u"TARGET\\RECOVERY"_s, {}},
                       {u"TARGET\\RECOVERY\\ATTEMPTS"_s, u"6"_s},
                       {u"TARGET\\RECOVERY\\SECONDS"_s, u"10"_s},
                       {u"TARGET\\WRITEBATCH"_s, {}},
                       {u"TARGET\\WRITEBATCH\\SIZE"_s, u"500"_s},
                       {u"TIDEWELL"_s, {}},
                       {u"TIDEWELL\\TIDEWELL_CONNECTION_DBTYPE"_s, u"2"_s},
                       {u"TIDEWELL\\TIDEWELL_CONNECTION_PROVIDER"_s, u"SQLNCLI"_s},
                       {u"TIDEWELL\\TIDEWELL_CONNECTION_DATASOURCE"_s, u"type_in_name_of_your_datasource"_s},
                       {u"TIDEWELL\\TIDEWELL_CONNECTION_CUSTOMIZATIONS"_s, {}},
                       {u"TIDEWELL\\TIDEWELL_CONNECTION_TIMEOUT"_s, u"15"_s},
                       {u"TIDEWELL\\TIDEWELL_CONNECTION_COMMAND_TIMEOUT"_s, u"30"_s},
                       {u"TIDEWELL\\R7_SERVER_INTERFACE_ID"_s, u"0"_s},
                       {u"TIDEWELL\\R7_INDIRECT_TYPE"_s, u"FALSE"_s},
                   });
}

// Every map row is defined disabled, with empty target and source ids; ruleName turns the numbers
// 1 to 512 in these names into MAP#.
void DefineAInfoKeys(Configuration& cfg) {
    cfg.DefineTree(u"TARGET\\AINFO\\ENABLED"_s, u"FALSE"_s);
    cfg.DefineTree(u"TARGET\\AINFO\\LOGNUMBERWRITES"_s, u"FALSE"_s);
    for (int n = 1; n <= AInfoMapRows; ++n) {
        const QString row = u"TARGET\\AINFO\\MAP"_s + QString::number(n) + u'\\';
        cfg.DefineTree(row + u"ENABLED"_s, u"FALSE"_s);
        cfg.DefineTree(row + u"TARGETID"_s, {});
        cfg.DefineTree(row + u"SOURCEID"_s, {});
    }
}

void DefineUnitConvertKeys(Configuration& cfg) {
    cfg.DefineTree(u"TARGET\\UNITCONVERT\\ENABLED"_s, u"TRUE"_s);
    for (int n = 1; n <= UnitSlots; ++n) {
        const QString slot = u"TARGET\\UNITCONVERT\\UNIT"_s + QString::number(n) + u'\\';
        // Slot n takes table row n - 1 while n is at most 28. From UNIT29 on, a slot gets empty
        // units and factor "1", and is disabled.
        const bool filled = n <= static_cast<int>(DefaultConversions.size());
        const UnitConversion conversion =
            filled ? DefaultConversions[static_cast<std::size_t>(n - 1)] : UnitConversion{u"", u"1", u""};
        cfg.DefineTree(slot + u"ENABLED"_s, filled ? u"TRUE"_s : u"FALSE"_s);
        cfg.DefineTree(slot + u"FROMUNIT"_s, QString::fromUtf16(conversion.from));
        cfg.DefineTree(slot + u"FACTOR"_s, QString::fromUtf16(conversion.factor));
        cfg.DefineTree(slot + u"TOUNIT"_s, QString::fromUtf16(conversion.to));
    }
}

void DefineCommentAndMatchKeys(Configuration& cfg) {
    cfg.DefineTree(u"TARGET\\COMMENTWRITER\\ENABLED"_s, u"TRUE"_s);
    cfg.DefineTree(u"TARGET\\IGNORECASEDURINGMATCH\\ENABLED"_s, u"FALSE"_s);
}

// The active connection keys start with only the DBMS type, provider and timeouts filled. The two
// templates carry full sample settings, TEMPLATE_COUNT "2" matches that count, and TEMPLATE starts
// at "0".
void DefineSourceKeys(Configuration& cfg) {
    const QString sqlServerName = u"Source on Microsoft SQL Server 2000/2005/2008"_s;
    const QString accessName = u"Source on Microsoft Access"_s;
    defineAll(
        cfg,
        {
            {u"K47105"_s, {}},
            {u"K47105\\IMPORTAFTERALLVALIDATED"_s, u"FALSE"_s},
            {u"K47105\\TABLEOWNER"_s, {}},
            {u"K47105\\LIMS_LOC"_s, u"SAMPLES.SAMPLEID"_s},
            {u"K47105\\LIMS_TEST"_s, u"TESTS.TESTID"_s},
            {u"K47105\\READTESTCOMMENT"_s, u"TRUE"_s},
            {u"K47105\\DB_CONN_SOURCE"_s, {}},
            {u"K47105\\DB_CONN_NAME"_s, {}},
            {u"K47105\\DB_CONN_USERNAME"_s, {}},
            {u"K47105\\DB_CONN_PASSWORD"_s, {}},
            {u"K47105\\DB_CONN_DBMS_TYPE"_s, u"2"_s},
            {u"K47105\\DB_CONN_OLE_DB_PROVIDER"_s, u"SQLNCLI"_s},
            {u"K47105\\DB_CONN_TIMEOUT"_s, u"15"_s},
            {u"K47105\\DB_CONN_COMMAND_TIMEOUT"_s, u"30"_s},
            {u"K47105\\DB_CONN_CUSTOMIZATION"_s, {}},
            {u"K47105\\TEMPLATE"_s, u"0"_s},
            {u"K47105\\TEMPLATE_COUNT"_s, u"2"_s},
            {u"K47105\\TEMPLATE1_NAME"_s, sqlServerName},
            {u"K47105\\TEMPLATE1\\NAME"_s, sqlServerName},
            {u"K47105\\TEMPLATE1\\DB_CONN_SOURCE"_s, u"localhost"_s},
            {u"K47105\\TEMPLATE1\\DB_CONN_NAME"_s, u"Aspen"_s},
            {u"K47105\\TEMPLATE1\\DB_CONN_USERNAME"_s, u"ReadOnly"_s},
            {u"K47105\\TEMPLATE1\\DB_CONN_PASSWORD"_s, u"kv8rdq3w"_s},
            {u"K47105\\TEMPLATE1\\DB_CONN_DBMS_TYPE"_s, u"2"_s},
            {u"K47105\\TEMPLATE1\\DB_CONN_OLE_DB_PROVIDER"_s, u"SQLNCLI"_s},
            {u"K47105\\TEMPLATE1\\DB_CONN_TIMEOUT"_s, u"15"_s},
            {u"K47105\\TEMPLATE1\\DB_CONN_COMMAND_TIMEOUT"_s, u"30"_s},
            {u"K47105\\TEMPLATE1\\DB_CONN_CUSTOMIZATION"_s, {}},
            {u"K47105\\TEMPLATE2_NAME"_s, accessName},
            {u"K47105\\TEMPLATE2\\NAME"_s, accessName},
            {u"K47105\\TEMPLATE2\\DB_CONN_SOURCE"_s, u"C:\\Program Files\\Telecation\\Aspen\\Working.mdb"_s},
            {u"K47105\\TEMPLATE2\\DB_CONN_NAME"_s, u"C:\\Program Files\\Telecation\\Aspen\\Aspen.mdw"_s},
            {u"K47105\\TEMPLATE2\\DB_CONN_USERNAME"_s, u"lims admin"_s},
            {u"K47105\\TEMPLATE2\\DB_CONN_PASSWORD"_s, u"mt4ghz2p"_s},
            {u"K47105\\TEMPLATE2\\DB_CONN_DBMS_TYPE"_s, u"3"_s},
            {u"K47105\\TEMPLATE2\\DB_CONN_OLE_DB_PROVIDER"_s, u"Microsoft.Jet.OLEDB.4.0"_s},
            {u"K47105\\TEMPLATE2\\DB_CONN_TIMEOUT"_s, u"15"_s},
            {u"K47105\\TEMPLATE2\\DB_CONN_COMMAND_TIMEOUT"_s, u"30"_s},
            {u"K47105\\TEMPLATE2\\DB_CONN_CUSTOMIZATION"_s, {}},
        });
}

// Each entry is a name, a tab and a description. The test comment field comes first, and only when
// READTESTCOMMENT is exactly "TRUE", so the list has four or five entries.
QString SourceFieldList(const Configuration& cfg) {
    QStringList entries;
    if (cfg.item(u"K47105\\READTESTCOMMENT"_s) == u"TRUE"_s)
        entries << u"TESTCOMMENT\tTest Comments from TESTS table"_s;
    entries << u"SAMPLENOTE\tSample Notes from SAMPLES table"_s
            << u"DATAQUALIFIER\tData Qualifier from TESTS table"_s
            << u"LABNUMBER\tLab Number from SAMPLES table"_s
            << u"APPROVEDDATE\tApproved Date from TESTS table"_s;
    // Entries are separated by the NUL character, not by newlines, so a reader must split on
    // QChar(0).
    return entries.join(QChar(0));
}

// Table rules are checked first, so the password switches listed there keep their YesNo rule. Only
// the last path segment goes to the name check: for K47105\TEMPLATE1\DB_CONN_PASSWORD, that
// segment is DB_CONN_PASSWORD.
ConfigKeyKind KindOfKey(const QString& key) {
    const auto rule = keyKinds().constFind(ruleName(key));
    if (rule != keyKinds().cend())
        return *rule;
    // Any other key named for a password is one (the switches named so have rules of their own).
    if (DbConnectionString::HoldsSecretName(QStringView(key).mid(key.lastIndexOf(u'\\') + 1)))
        return ofKind(ConfigKeyKind::Password);
    // A key with neither a table rule nor a secret name gets a default-constructed ConfigKeyKind.
    return {};
}

// True only when KindOfKey returns Password, which happens only for keys with a secret name and no
// table rule.
bool IsSecretKey(const QString& key) {
    return KindOfKey(key).kind == ConfigKeyKind::Password;
}

// Empty text means the value is accepted. Text and Password kinds accept any value, and the key's
// case does not matter because KindOfKey upper-cases it.
QString ConfigValueRefusal(const QString& key, const QString& value) {
    const ConfigKeyKind rule = KindOfKey(key);
    switch (rule.kind) {
    case ConfigKeyKind::Text:
    case ConfigKeyKind::Password:
        return {};
    case ConfigKeyKind::Integer: {
        // Halves go to the even neighbour, as every conversion of a setting does.
        const std::optional<double> number = NumberText::ToNumber(value);
        // nearbyint rounds halves to the even neighbour under the default rounding mode. For
        // LOG_VERBOSITY (0 to 9), "8.5" becomes 8 and passes, while "9.5" becomes 10 and is
        // refused. Text that is not a number is refused without rounding.
        const double rounded = number ? std::nearbyint(*number) : 0.0;
        if (number && rounded >= rule.low && rounded <= rule.high)
            return {};
        return invalidValue(key, value,
                            u"a whole number from "_s + QString::number(rule.low) + u" to "_s +
                                QString::number(rule.high));
    }
    case ConfigKeyKind::Number:
        // Any value that NumberText::ToNumber reads is accepted; no range is checked.
        return NumberText::ToNumber(value) ? QString() : invalidValue(key, value, u"a number"_s);
    case ConfigKeyKind::YesNo:
        // Exact and case-sensitive: "yes" and " YES" are both refused.
        return value == u"YES"_s || value == u"NO"_s ? QString() : invalidValue(key, value, u"YES or NO"_s);
    case ConfigKeyKind::TrueFalse:
        return value == u"TRUE"_s || value == u"FALSE"_s ? QString()
                                                         : invalidValue(key, value, u"TRUE or FALSE"_s);
    case ConfigKeyKind::Date:
        // Accepted when OleDate::parse reads the text in its Config form.
        return OleDate::parse(value, OleDate::Config)
                   ? QString()
                   : invalidValue(key, value, u"a date \"MM-dd-yyyy HH:mm:ss\""_s);
    }
    // Reached only for a kind value outside the cases above, and such a value is accepted.
    return {};
}
