#include "config/ConfigKeyDefinitions.h"

#include "config/ZumConfiguration.h"

#include <QStringList>
#include <array>

using namespace Qt::StringLiterals;

namespace {

struct KeyDefault {
    QString key;
    QString value;
};

void defineAll(ZumConfiguration& cfg, const QList<KeyDefault>& keys) {
    for (const KeyDefault& entry : keys)
        cfg.DefineTree(entry.key, entry.value);
}

QString configDate(const QDateTime& when) {
    return when.toString(u"MM-dd-yyyy HH:mm:ss"_s);
}

struct UnitConversion {
    const char16_t* from;
    const char16_t* factor;
    const char16_t* to;
};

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

constexpr int UnitSlots = 100;
constexpr int AInfoMapRows = 512;

} // namespace

void DefineCommonKeys(ZumConfiguration& cfg, const QDateTime& now, const QString& applicationTitle) {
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

void DefineAInfoKeys(ZumConfiguration& cfg) {
    cfg.DefineTree(u"TARGET\\AINFO\\ENABLED"_s, u"FALSE"_s);
    cfg.DefineTree(u"TARGET\\AINFO\\LOGNUMBERWRITES"_s, u"FALSE"_s);
    for (int n = 1; n <= AInfoMapRows; ++n) {
        const QString row = u"TARGET\\AINFO\\MAP"_s + QString::number(n) + u'\\';
        cfg.DefineTree(row + u"ENABLED"_s, u"FALSE"_s);
        cfg.DefineTree(row + u"TARGETID"_s, {});
        cfg.DefineTree(row + u"SOURCEID"_s, {});
    }
}

void DefineUnitConvertKeys(ZumConfiguration& cfg) {
    cfg.DefineTree(u"TARGET\\UNITCONVERT\\ENABLED"_s, u"TRUE"_s);
    for (int n = 1; n <= UnitSlots; ++n) {
        const QString slot = u"TARGET\\UNITCONVERT\\UNIT"_s + QString::number(n) + u'\\';
        const bool filled = n <= static_cast<int>(DefaultConversions.size());
        const UnitConversion conversion =
            filled ? DefaultConversions[static_cast<std::size_t>(n - 1)] : UnitConversion{u"", u"1", u""};
        cfg.DefineTree(slot + u"ENABLED"_s, filled ? u"TRUE"_s : u"FALSE"_s);
        cfg.DefineTree(slot + u"FROMUNIT"_s, QString::fromUtf16(conversion.from));
        cfg.DefineTree(slot + u"FACTOR"_s, QString::fromUtf16(conversion.factor));
        cfg.DefineTree(slot + u"TOUNIT"_s, QString::fromUtf16(conversion.to));
    }
}

void DefineCommentAndMatchKeys(ZumConfiguration& cfg) {
    cfg.DefineTree(u"TARGET\\COMMENTWRITER\\ENABLED"_s, u"TRUE"_s);
    cfg.DefineTree(u"TARGET\\IGNORECASEDURINGMATCH\\ENABLED"_s, u"FALSE"_s);
}

void DefineSourceKeys(ZumConfiguration& cfg) {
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

QString SourceFieldList(const ZumConfiguration& cfg) {
    QStringList entries;
    if (cfg.item(u"K47105\\READTESTCOMMENT"_s) == u"TRUE"_s)
        entries << u"TESTCOMMENT\tTest Comments from TESTS table"_s;
    entries << u"SAMPLENOTE\tSample Notes from SAMPLES table"_s
            << u"DATAQUALIFIER\tData Qualifier from TESTS table"_s
            << u"LABNUMBER\tLab Number from SAMPLES table"_s
            << u"APPROVEDDATE\tApproved Date from TESTS table"_s;
    return entries.join(QChar(0));
}
