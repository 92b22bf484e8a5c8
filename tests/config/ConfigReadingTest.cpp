// Typed reading of settings, the checks `config set` shares with it, and hand-written files.
#include "ConfigTestKeys.h"
#include "logging/LogWriter.h"
#include "support/TestSupport.h"
#include "util/CodedError.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Keys named by several tests. InterfaceId has no fallback value, so a bad text for it throws
// instead of being replaced.
const QString Verbosity = u"OPTIONS\\LOG_VERBOSITY"_s;
const QString KeepLogs = u"OPTIONS\\KEEP_LOGS_FOR"_s;
const QString InterfaceId = u"TIDEWELL\\R7_SERVER_INTERFACE_ID"_s;

// Each test gets its own temporary directory for both the log and the configuration file. Every
// logged line is also copied into lines, so messages can be compared word for word.
class ConfigReadingTest : public ::testing::Test {
protected:
    ConfigReadingTest() {
        logger.LogPath(dir.filePath(u"log"_s));
        logger.Enabled(true);
        logger.setLineListener([this](const QString& line) { lines << line; });
        cfg.LogHandler(&logger);
        cfg.path(dir.filePath(u"k47105.xml"_s));
        // All start-up keys are defined before any test body runs, so every key a test reads
        // exists.
        DefineStartupKeys(cfg, QDateTime(QDate(2026, 3, 1), QTime(0, 30)));
    }

    // Truncates first, so shorter content leaves no bytes from an earlier write.
    void writeConfig(const QByteArray& content) const {
        QFile file(cfg.path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    // Declaration order matters. The directory exists before logger and cfg take paths in it, and
    // lines outlives the listener that appends to it. cfg holds a pointer to logger and is
    // destroyed before it.
    QTemporaryDir dir;
    QStringList lines;
    LogWriter logger;
    Configuration cfg;
};

// Numbers round half to even and are clamped to the key's range; other texts give the default.
TEST_F(ConfigReadingTest, IntegersAreRoundedClampedOrReplacedByTheDefault) {
    // The expected values show verbosity running 0..9 with default 0, and retention 7..1000 with
    // default 30. Worked: 2.5 gives 2 and 3.5 gives 4, half to even, and 45.5 gives 46. -3 clamps
    // to 0 and to 7. ' 1e1 ' is trimmed and read as 10. 1e300 clamps to each maximum. 'abc' and
    // the empty text take each default.
    struct Case {
        QString text;
        qint32 verbosity;
        qint32 retention;
    };
    const Case cases[] = {
        {u"12"_s, 9, 12},    {u"-3"_s, 0, 7},       {u"2.5"_s, 2, 7},     {u"3.5"_s, 4, 7},
        {u"abc"_s, 0, 30},   {u""_s, 0, 30},        {u"5000"_s, 9, 1000}, {u"99999"_s, 9, 1000},
        {u" 1e1 "_s, 9, 10}, {u"1e300"_s, 9, 1000}, {u"45.5"_s, 9, 46},   {u"15.0"_s, 9, 15},
    };
    for (const Case& c : cases) {
        cfg.item(Verbosity, c.text);
        cfg.item(KeepLogs, c.text);
        EXPECT_EQ(cfg.Integer(Verbosity), c.verbosity) << c.text.toStdString();
        EXPECT_EQ(cfg.Integer(KeepLogs), c.retention) << c.text.toStdString();
    }
}

// A service re-reads the file before every run: a bad value is reported once, not at every run.
TEST_F(ConfigReadingTest, FallbackIsLoggedOnceForEachBadText) {
    // The same bad text read twice is logged once. After a good value in between, a different bad
    // text is logged again.
    const QString shift = u"OPTIONS\\AUTOMATED_IMPORT\\STARTDATE_SHIFT_MINUTE"_s;
    cfg.item(shift, u"ten"_s);
    EXPECT_EQ(cfg.Integer(shift), 0);
    EXPECT_EQ(cfg.Integer(shift), 0);
    cfg.item(shift, u"15"_s);
    EXPECT_EQ(cfg.Integer(shift), 15);
    cfg.item(shift, u"eleven"_s);
    EXPECT_EQ(cfg.Integer(shift), 0);
    EXPECT_EQ(lines, (QStringList{shift + u" = 'ten' is not a number: 0 is used."_s,
                                  shift + u" = 'eleven' is not a number: 0 is used."_s}));
}

// A value outside its key's range (written into the file by hand, or accepted by an older version) is
// used clamped and told once, naming the key: no try at all for 0 attempts would blame the connection.
TEST_F(ConfigReadingTest, ValuesOutsideTheRangeAreClampedAndToldOnceNamingTheKey) {
    // told is the single line the reads may log. Each case clears lines and reads twice, so a
    // repeated message would show. Worked: 0.4 rounds to 0, which is outside 1..999, so it is
    // told; 0.6 rounds to 1, which is inside, so it is used silently.
    const QString attempts = u"TARGET\\RECOVERY\\ATTEMPTS"_s;
    const struct {
        QString key;
        QString text;
        qint32 used;
        QString told; // empty: nothing
    } cases[] = {
        {attempts, u"0"_s, 1, attempts + u" = '0' is outside 1..999: 1 is used."_s},
        {attempts, u"0.4"_s, 1, attempts + u" = '0.4' is outside 1..999: 1 is used."_s},
        {attempts, u"0.6"_s, 1, {}}, // rounds to 1, as `config set` accepts it
        {attempts, u"6"_s, 6, {}},
        {attempts, u"1000"_s, 999, attempts + u" = '1000' is outside 1..999: 999 is used."_s},
        {u"SOURCE\\RECOVERY\\ATTEMPTS"_s, u"-2"_s, 1,
         u"SOURCE\\RECOVERY\\ATTEMPTS = '-2' is outside 1..999: 1 is used."_s},
        {Verbosity, u"12"_s, 9, Verbosity + u" = '12' is outside 0..9: 9 is used."_s},
    };
    for (const auto& c : cases) {
        lines.clear();
        cfg.item(c.key, c.text);
        EXPECT_EQ(cfg.Integer(c.key), c.used) << c.text.toStdString();
        EXPECT_EQ(cfg.Integer(c.key), c.used) << c.text.toStdString();
        EXPECT_EQ(lines, c.told.isEmpty() ? QStringList() : QStringList{c.told}) << c.text.toStdString();
    }
}

// A whole number written as 15.0 still reads. Each bad text throws CodedError 13 naming the key
// and the range, whose top is the largest qint32. 1e12 is refused for exceeding that top, and an
// empty text is refused where other keys take a default.
TEST_F(ConfigReadingTest, KeysWithoutASafeDefaultRefuseABadValueNamingTheKey) {
    cfg.item(InterfaceId, u"15.0"_s);
    EXPECT_EQ(cfg.Integer(InterfaceId), 15);
    for (const QString& bad : {u"abc"_s, u"-1"_s, u"1e12"_s, u""_s}) {
        cfg.item(InterfaceId, bad);
        try {
            cfg.Integer(InterfaceId);
            ADD_FAILURE() << bad.toStdString() << " was read";
        } catch (const CodedError& error) {
            EXPECT_EQ(error.number(), 13);
            EXPECT_EQ(error.text(), u"Invalid value '"_s + bad + u"' for "_s + InterfaceId +
                                        u": accepted a whole number from 0 to 2147483647."_s);
        }
    }
    // The source type key is refused the same way, and none of these refusals writes to the log.
    cfg.item(u"K47105\\DB_CONN_DBMS_TYPE"_s, u"SQL Server"_s);
    EXPECT_THROW(cfg.Integer(u"K47105\\DB_CONN_DBMS_TYPE"_s), CodedError);
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(ConfigReadingTest, SwitchesAndDatesFollowTheSameRules) {
    const QString commentWriter = u"TARGET\\COMMENTWRITER\\ENABLED"_s;
    // Switch texts are read without regard to case, and numbers count as switches: 0 is false, and
    // ' 2 ', trimmed to a nonzero number, is true.
    for (const auto& [text, on] :
         {std::pair{u"false"_s, false}, {u"True"_s, true}, {u"0"_s, false}, {u" 2 "_s, true}}) {
        cfg.item(commentWriter, text);
        EXPECT_EQ(cfg.Boolean(commentWriter), on) << text.toStdString();
    }
    // An unreadable switch falls back to TRUE for this key and is told once over two reads.
    cfg.item(commentWriter, u"yes please"_s);
    EXPECT_TRUE(cfg.Boolean(commentWriter));
    EXPECT_TRUE(cfg.Boolean(commentWriter));
    EXPECT_EQ(lines, QStringList{commentWriter + u" = 'yes please' is not TRUE or FALSE: TRUE is used."_s});

    // This switch has no fallback, so an unreadable text throws.
    cfg.item(u"TIDEWELL\\R7_INDIRECT_TYPE"_s, u"maybe"_s);
    EXPECT_THROW(cfg.Boolean(u"TIDEWELL\\R7_INDIRECT_TYPE"_s), CodedError);

    const QString lastRun = u"OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN"_s;
    // Dates use month-day-year with a 24-hour clock, and OleDate::Config formats the value read
    // back into the same text.
    cfg.item(lastRun, u"03-14-2026 06:30:00"_s);
    EXPECT_EQ(cfg.Date(lastRun).format(OleDate::Config), u"03-14-2026 06:30:00"_s);
    cfg.item(lastRun, u"yesterday"_s);
    try {
        cfg.Date(lastRun);
        ADD_FAILURE() << "read";
    } catch (const CodedError& error) {
        EXPECT_TRUE(error.text().contains(lastRun)) << error.text().toStdString();
    }
}

// name becomes the suffix of each generated test name, so it must stay a valid identifier.
// accepted is the wording the refusal should end with.
struct ValueCase {
    const char* name;
    QString key;
    QString value;
    QString accepted; // empty: the value is stored
};

class ConfigValueRefusalTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ConfigValueRefusalTest, ValueIsCheckedAgainstItsKind) {
    const ValueCase& c = GetParam();
    // ConfigValueRefusal returns an empty text for a good value. Otherwise it returns the full
    // message, with the key upper-cased as the expectation rebuilds it.
    const QString refusal = ConfigValueRefusal(c.key, c.value);
    if (c.accepted.isEmpty())
        EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
    else
        EXPECT_EQ(refusal, u"Invalid value '"_s + c.value + u"' for "_s + c.key.toUpper() + u": accepted "_s +
                               c.accepted + u'.');
}

// These cases are stricter than typed reading. YES/NO keys need upper case, and TRUE/FALSE keys
// refuse 'True' although Boolean accepts it. A comma decimal is not a number. Numbered map rows,
// unit rows and template keys are checked by their kind, and a key given in lower case still finds
// its kind.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ConfigValueRefusalTest,
    ::testing::Values(
        ValueCase{"VerbosityAboveRange", u"OPTIONS\\LOG_VERBOSITY"_s, u"42"_s,
                  u"a whole number from 0 to 9"_s},
        ValueCase{"VerbosityNotANumber", u"OPTIONS\\LOG_VERBOSITY"_s, u"banana"_s,
                  u"a whole number from 0 to 9"_s},
        ValueCase{"WholeNumberWithFraction", u"OPTIONS\\KEEP_LOGS_FOR"_s, u"15.0"_s, {}},
        ValueCase{"LowerCaseKey", u"options\\log_verbosity"_s, u"3"_s, {}},
        ValueCase{"YesInLowerCase", u"OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\HOURLY"_s, u"yes"_s,
                  u"YES or NO"_s},
        ValueCase{"Yes", u"OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\HOURLY"_s, u"YES"_s, {}},
        ValueCase{"NumberedMapRow", u"TARGET\\AINFO\\MAP317\\ENABLED"_s, u"True"_s, u"TRUE or FALSE"_s},
        ValueCase{"NumberedUnitFactor", u"TARGET\\UNITCONVERT\\UNIT12\\FACTOR"_s, u"1,5"_s, u"a number"_s},
        ValueCase{"TemplateSourceType", u"K47105\\TEMPLATE2\\DB_CONN_DBMS_TYPE"_s, u"9"_s,
                  u"a whole number from 1 to 4"_s},
        ValueCase{"Date", u"OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN"_s, u"2026-03-14"_s,
                  u"a date \"MM-dd-yyyy HH:mm:ss\""_s},
        ValueCase{"GoodDate", u"OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN"_s, u"03-14-2026 00:00:00"_s, {}},
        ValueCase{"NoTryAtAll", u"TARGET\\RECOVERY\\ATTEMPTS"_s, u"0"_s, u"a whole number from 1 to 999"_s},
        ValueCase{"RoundsToNoTry", u"SOURCE\\RECOVERY\\ATTEMPTS"_s, u"0.4"_s,
                  u"a whole number from 1 to 999"_s},
        ValueCase{"OneTry", u"TARGET\\RECOVERY\\ATTEMPTS"_s, u"1"_s, {}},
        ValueCase{"FreeText", u"K47105\\LIMS_LOC"_s, u"SAMPLES.LOCCODE"_s, {}},
        ValueCase{"TemplateName", u"K47105\\TEMPLATE1_NAME"_s, u"anything"_s, {}}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

// Files edited by hand on Windows declare their code page; µ is byte B5 there.
TEST_F(ConfigReadingTest, HandWrittenWindows1252FileIsReadInItsEncodingAndSavedAsUtf8) {
    // The three high bytes must be decoded by the declared code page: the expectations take B5, 80
    // and B3 as U+00B5, U+20AC and U+00B3.
    writeConfig(
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<zumconfigurationxml>"
        "<spec version=\"1\" encrypted=\"False\">kb</spec><data><TARGET><UNITCONVERT><UNIT1>"
        "<FROMUNIT>\xB5g/l</FROMUNIT><TOUNIT>\x80/m\xB3</TOUNIT></UNIT1></UNITCONVERT></TARGET></data>"
        "</zumconfigurationxml>\r\n");
    ASSERT_TRUE(cfg.ReadConfig());
    EXPECT_EQ(cfg.item(u"TARGET\\UNITCONVERT\\UNIT1\\FROMUNIT"_s), u"\u00B5g/l"_s);
    EXPECT_EQ(cfg.item(u"TARGET\\UNITCONVERT\\UNIT1\\TOUNIT"_s), u"\u20AC/m\u00B3"_s);

    // A second store, defined with the unit keys only, reads the saved file and gets the same
    // micro sign back.
    ASSERT_TRUE(cfg.SaveConfig());
    Configuration reread;
    DefineUnitConvertKeys(reread);
    reread.path(cfg.path());
    ASSERT_TRUE(reread.ReadConfig());
    EXPECT_EQ(reread.item(u"TARGET\\UNITCONVERT\\UNIT1\\FROMUNIT"_s), u"\u00B5g/l"_s);
}

// An encoding name that cannot be mapped makes ReadConfig return false, and the logged reason
// repeats the declared name.
TEST_F(ConfigReadingTest, FileInAnEncodingThatCannotBeReadIsRefused) {
    writeConfig("<?xml version=\"1.0\" encoding=\"x-no-such-code-page\"?><zumconfigurationxml>"
                "<spec version=\"1\" encrypted=\"False\">kb</spec><data/></zumconfigurationxml>");
    logger.Verbosity(2); // the loader's details block
    EXPECT_FALSE(cfg.ReadConfig());
    EXPECT_TRUE(
        lines.contains(u"The file declares the encoding 'x-no-such-code-page', which cannot be read."_s));
}

} // namespace
