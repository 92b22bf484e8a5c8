// `k47105cli config` run for real in a fresh home.
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using TestSupport::ProgramPath;
using TestSupport::ReadLines;
using TestSupport::RunProgram;

namespace {

// Configuration keys are backslash-separated paths; these three are used by several tests below.
const QString Protect = u"OPTIONS\\PASSWORD_PROTECT_CONFIG"_s;
const QString Password = u"OPTIONS\\PASSWORD_PROTECT_CONFIG_PASSWORD"_s;
const QString Verbosity = u"OPTIONS\\LOG_VERBOSITY"_s;

class CliConfigCommandTest : public ::testing::Test {
protected:
    // The inherited K47105_CONFIG_PASSWORD is always removed, so a password set in the shell
    // running the tests cannot unlock a protected configuration. It is put back only when a test
    // passes one explicitly.
    QProcessEnvironment environment(const QString& configPassword = {}) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"K47105_HOME"_s, home.path());
        env.remove(u"K47105_CONFIG_PASSWORD"_s);
        if (!configPassword.isEmpty())
            env.insert(u"K47105_CONFIG_PASSWORD"_s, configPassword);
        return env;
    }
    // The home is given twice, with --home and with K47105_HOME, so both ways of choosing it lead
    // to the same temporary folder.
    TestSupport::ProgramRun cli(const QStringList& arguments, const QString& configPassword = {}) const {
        return RunProgram(ProgramPath(u"k47105cli"_s), QStringList{u"--home"_s, home.path()} + arguments,
                          environment(configPassword));
    }
    // `config set KEY` without a value, stdin holding input.
    TestSupport::ProgramRun setFromInput(const QString& key, const QByteArray& input,
                                         const QString& configPassword = {}) const {
        // Runs with a 60000 ms limit and feeds input to the program's standard input; no value
        // argument follows the key.
        return RunProgram(ProgramPath(u"k47105cli"_s), {u"--home"_s, home.path(), u"config"_s, u"set"_s, key},
                          environment(configPassword), 60000, input);
    }
    TestSupport::ProgramRun set(const QString& key, const QString& value,
                                const QString& configPassword = {}) const {
        return cli({u"config"_s, u"set"_s, key, value}, configPassword);
    }
    // Trimmed, so "0\n" on stdout compares as "0". It uses no password, so a secret or protected
    // read fails and yields an empty string.
    QString get(const QString& key) const { return cli({u"config"_s, u"get"_s, key}).out.trimmed(); }
    // Every line of every log of the home.
    QString allLogs() const {
        QStringList all;
        // Each command's log lands in the home's log folder. Reading every file there makes the
        // checks independent of the log file's name.
        const QDir folder(home.path() + u"/log"_s);
        for (const QString& file : folder.entryList(QDir::Files))
            all << ReadLines(folder.filePath(file));
        return all.join(u'\n');
    }

    // A new, empty temporary home for each test, removed afterwards; every test starts from the
    // default configuration.
    QTemporaryDir home;
};

TEST_F(CliConfigCommandTest, SetRefusesValuesOutsideTheKeysKindNamingWhatIsAccepted) {
    const auto tooHigh = set(Verbosity, u"42"_s);
    // Exit code 2 marks a refused value, and the message names the range that is accepted.
    EXPECT_EQ(tooHigh.exitCode, 2);
    EXPECT_EQ(tooHigh.err,
              u"Invalid value '42' for OPTIONS\\LOG_VERBOSITY: accepted a whole number from 0 to 9.\n"_s);
    EXPECT_EQ(set(Verbosity, u"banana"_s).exitCode, 2);
    // Yes/no keys accept only the uppercase words: "yes" is refused.
    const auto lowerYes = set(u"OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\HOURLY"_s, u"yes"_s);
    EXPECT_EQ(lowerYes.exitCode, 2);
    EXPECT_TRUE(lowerYes.err.contains(u"accepted YES or NO."_s));
    // The refused sets stored nothing: the defaults 0 and NO are still there.
    EXPECT_EQ(get(Verbosity), u"0"_s);
    EXPECT_EQ(get(u"OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\HOURLY"_s), u"NO"_s);

    EXPECT_EQ(set(u"OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\HOURLY"_s, u"YES"_s).exitCode, 0);
    // KEEP_LOGS_FOR accepts "15.0", so its kind admits more than whole numbers.
    EXPECT_EQ(set(u"OPTIONS\\KEEP_LOGS_FOR"_s, u"15.0"_s).exitCode, 0);

    // A key that only holds other keys cannot take a value.
    const auto group = set(u"OPTIONS\\AUTOMATED_IMPORT"_s, u"x"_s);
    EXPECT_EQ(group.exitCode, 2);
    EXPECT_TRUE(group.err.contains(u"is a group of keys"_s));

    const auto unknown = set(u"OPTIONS\\NO_SUCH_KEY"_s, u"1"_s);
    EXPECT_EQ(unknown.exitCode, 2);
    // The refusal repeats the unknown key and points to `config show` for the keys that exist.
    EXPECT_TRUE(unknown.err.contains(u"OPTIONS\\NO_SUCH_KEY"_s));
    EXPECT_TRUE(unknown.err.contains(u"config show"_s));
}

TEST_F(CliConfigCommandTest, ShowHidesUnusedSlotsAndShowsOneBranch) {
    // Giving MAP7 a source id puts that slot in use, so the brief listing shows all of its keys.
    ASSERT_EQ(set(u"TARGET\\AINFO\\MAP7\\SOURCEID"_s, u"LABNUMBER"_s).exitCode, 0);
    const auto brief = cli({u"config"_s, u"show"_s});
    ASSERT_EQ(brief.exitCode, 0);
    // The untouched ENABLED of the used slot is still listed with its default FALSE, while MAP8
    // stays hidden.
    EXPECT_TRUE(brief.out.contains(u"TARGET\\AINFO\\MAP7\\ENABLED : FALSE\n"_s));
    EXPECT_TRUE(brief.out.contains(u"TARGET\\AINFO\\MAP7\\SOURCEID : LABNUMBER\n"_s));
    EXPECT_FALSE(brief.out.contains(u"TARGET\\AINFO\\MAP8\\"_s));
    // UNIT28 is listed and UNIT29 is not, so the brief listing stops after the last unit slot
    // holding values.
    EXPECT_TRUE(brief.out.contains(u"TARGET\\UNITCONVERT\\UNIT28\\FROMUNIT : degreec.\n"_s));
    EXPECT_FALSE(brief.out.contains(u"TARGET\\UNITCONVERT\\UNIT29\\"_s));
    // The brief listing tells on stderr how to get the full one.
    EXPECT_TRUE(brief.err.contains(u"config show --all"_s));

    const auto all = cli({u"config"_s, u"show"_s, u"--all"_s});
    EXPECT_TRUE(all.out.contains(u"TARGET\\AINFO\\MAP8\\TARGETID : \n"_s));
    // The full listing has more than twice as many lines, which shows how many unused slots the
    // brief one leaves out.
    EXPECT_GT(all.out.count(u'\n'), 2 * brief.out.count(u'\n'));

    // The branch is given in lowercase and still matches; the 8 lines are exactly the keys under
    // SCHEDULE.
    const auto branch = cli({u"config"_s, u"show"_s, u"options\\automated_import\\schedule"_s});
    ASSERT_EQ(branch.exitCode, 0);
    const QStringList lines = branch.out.split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), 8);
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith(u"OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE"_s)) << line.toStdString();

    // A branch naming no key is refused with exit 2.
    EXPECT_EQ(cli({u"config"_s, u"show"_s, u"NOWHERE"_s}).exitCode, 2);
}

// Secrets stay out of `config show`, the dump and the logged command line (verbosity 2 logs both).
TEST_F(CliConfigCommandTest, PasswordsAreMaskedInShowDumpAndLoggedCommandLine) {
    ASSERT_EQ(set(Verbosity, u"2"_s).exitCode, 0);
    ASSERT_EQ(set(u"K47105\\DB_CONN_PASSWORD"_s, u"hunter22"_s).exitCode, 0);
    ASSERT_EQ(set(u"TIDEWELL\\TIDEWELL_CONNECTION_CUSTOMIZATIONS"_s, u"Encrypt=yes;PWD=s3cret"_s).exitCode,
              0);
    const auto show = cli({u"config"_s, u"show"_s, u"TIDEWELL"_s});
    // Only the PWD value of the customization is replaced by ###; the other pairs stay readable.
    EXPECT_TRUE(show.out.contains(u"TIDEWELL\\TIDEWELL_CONNECTION_CUSTOMIZATIONS : Encrypt=yes;PWD=###\n"_s));
    const QString logs = allLogs();
    // The logged command line masks the value argument of a secret key.
    EXPECT_TRUE(logs.contains(u"COMMAND=config set K47105\\DB_CONN_PASSWORD ###"_s));
    EXPECT_TRUE(logs.contains(u"TIDEWELL\\TIDEWELL_CONNECTION_CUSTOMIZATIONS : Encrypt=yes;PWD=###"_s));
    // Neither raw secret appears in any log file.
    EXPECT_FALSE(logs.contains(u"hunter22"_s));
    EXPECT_FALSE(logs.contains(u"s3cret"_s));
}

// A password never has to stand on the command line, where every user can read it, and is printed
// only when asked for.
TEST_F(CliConfigCommandTest, SecretsAreReadFromStdinAndPrintedOnlyWhenAskedFor) {
    const QString lims = u"K47105\\DB_CONN_PASSWORD"_s;
    // Spaces and a semicolon survive, and the trailing newline is not part of the value.
    const auto stored = setFromInput(lims, "pa ss;word\n");
    ASSERT_EQ(stored.exitCode, 0) << stored.err.toStdString();
    // Reading from stdin brings no warning about the command line, unlike the customization set
    // below.
    EXPECT_FALSE(stored.err.contains(u"command line"_s)) << stored.err.toStdString();
    ASSERT_EQ(setFromInput(Verbosity, "2"_ba).exitCode, 0); // any key; no line end needed

    // Without --show-secret, a secret is refused with exit 2 and nothing on stdout, and the error
    // names the flag.
    const auto hidden = cli({u"config"_s, u"get"_s, lims});
    EXPECT_EQ(hidden.exitCode, 2);
    EXPECT_TRUE(hidden.out.isEmpty()) << hidden.out.toStdString();
    EXPECT_TRUE(hidden.err.contains(u"--show-secret"_s)) << hidden.err.toStdString();
    const auto shown = cli({u"config"_s, u"get"_s, u"--show-secret"_s, lims});
    EXPECT_EQ(shown.exitCode, 0);
    EXPECT_EQ(shown.out, u"pa ss;word\n"_s);
    EXPECT_EQ(get(Verbosity), u"2"_s);

    // A customization holding a secret pair is a secret too; one without is not.
    const QString custom = u"K47105\\DB_CONN_CUSTOMIZATION"_s;
    // A secret given on the command line is still stored (exit 0), but the warning points to the
    // stdin form.
    const auto onCommandLine = set(custom, u"Jet OLEDB:Database Password=mdb"_s);
    EXPECT_EQ(onCommandLine.exitCode, 0);
    EXPECT_TRUE(onCommandLine.err.contains(u"without a value reads it from the terminal or standard input"_s))
        << onCommandLine.err.toStdString();
    // Holding a password pair makes the customization secret: get refuses it and show masks only
    // the password.
    EXPECT_EQ(cli({u"config"_s, u"get"_s, custom}).exitCode, 2);
    EXPECT_EQ(cli({u"config"_s, u"show"_s, custom}).out, custom + u" : Jet OLEDB:Database Password=###\n"_s);
    // After "Mode=Read" replaces the value, the key is no longer secret, and a plain get prints
    // it.
    ASSERT_EQ(set(custom, u"Mode=Read"_s).exitCode, 0);
    EXPECT_EQ(get(custom), u"Mode=Read"_s);

    // Nothing, or more than one line, is no value: nothing is stored.
    for (const QByteArray& input : {QByteArray(), "a\nb\n"_ba}) {
        // Empty input and two lines are both refused with exit 2.
        const auto refused = setFromInput(lims, input);
        EXPECT_EQ(refused.exitCode, 2);
        EXPECT_TRUE(refused.err.contains(u"standard input must hold exactly one line"_s))
            << refused.err.toStdString();
    }
    // The refused attempts left the stored password as it was, and it never reached a log.
    EXPECT_EQ(cli({u"config"_s, u"get"_s, u"--show-secret"_s, lims}).out, u"pa ss;word\n"_s);
    EXPECT_FALSE(allLogs().contains(u"pa ss;word"_s));

    // With the configuration protected, showing a secret needs its password.
    ASSERT_EQ(set(Protect, u"YES"_s, u"40962"_s).exitCode, 0);
    // Once protection is on, a missing password gives exit 1 rather than the exit 2 of a bad
    // value. Passing 40962 in K47105_CONFIG_PASSWORD opens it.
    EXPECT_EQ(cli({u"config"_s, u"get"_s, u"--show-secret"_s, lims}).exitCode, 1);
    EXPECT_EQ(cli({u"config"_s, u"get"_s, u"--show-secret"_s, lims}, u"40962"_s).out, u"pa ss;word\n"_s);
}

TEST_F(CliConfigCommandTest, ProtectionAndPasswordChangeOnlyWithTheCurrentPassword) {
    // Turning protection on with 40962 in K47105_CONFIG_PASSWORD; every later step treats 40962 as
    // the current password.
    ASSERT_EQ(set(Protect, u"YES"_s, u"40962"_s).exitCode, 0);

    // Switching protection off needs the password, like any other change.
    EXPECT_EQ(set(Protect, u"NO"_s).exitCode, 1);
    // A wrong password is refused like a missing one, and the following get shows that protection
    // stays on.
    EXPECT_EQ(set(Protect, u"NO"_s, u"wrong1"_s).exitCode, 1);
    EXPECT_EQ(get(Protect), u"YES"_s);

    // A password given as the new value does not open the lock.
    EXPECT_EQ(set(Password, u"newpass"_s, u"newpass"_s).exitCode, 1);
    // With the right password, a value that is too short still fails as a bad value (2), not as a
    // locked configuration (1).
    EXPECT_EQ(set(Password, u"abc"_s, u"40962"_s).exitCode, 2); // too short
    // From here on newpass is the password: the old 40962 no longer opens the configuration, and
    // newpass does.
    ASSERT_EQ(set(Password, u"newpass"_s, u"40962"_s).exitCode, 0);
    EXPECT_EQ(set(Verbosity, u"1"_s, u"40962"_s).exitCode, 1);
    EXPECT_EQ(set(Protect, u"NO"_s, u"newpass"_s).exitCode, 0);
    EXPECT_EQ(get(Protect), u"NO"_s);

    // Changing the password needs the current one even while protection is off.
    EXPECT_EQ(set(Password, u"other12"_s, u"other12"_s).exitCode, 1);
    // With protection off, keys other than the password change without any password.
    EXPECT_EQ(set(Verbosity, u"1"_s).exitCode, 0);
}

} // namespace
