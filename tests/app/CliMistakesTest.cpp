// What a new user types first: help, the version and mistakes are answered without creating a
// configuration or a log anywhere, and a home that cannot be used says why.
#include "app/ProgramStartup.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using TestSupport::ProgramPath;
using TestSupport::RunProgram;

namespace {

// One command and what it must answer: out must be a prefix of stdout and err a substring of
// stderr. An empty u"" in either field checks nothing, since every text starts with and contains
// the empty text.
struct Answer {
    const char* program;
    QStringList arguments;
    int exitCode;
    const char16_t* out; // the start of stdout
    const char16_t* err; // a text stderr holds
};

// Gives gtest a readable name for each parameter in failure messages instead of raw bytes.
void PrintTo(const Answer& answer, std::ostream* os) {
    *os << answer.program << " " << answer.arguments.join(u' ').toStdString();
}

class CliAnswersWithoutAHome : public ::testing::TestWithParam<Answer> {
protected:
    QTemporaryDir home; // K47105_HOME: must stay empty
};

TEST_P(CliAnswersWithoutAHome, TouchesNoHome) {
    const Answer& answer = GetParam();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"K47105_HOME"_s, home.path());
    QStringList arguments = answer.arguments;
    // "HOME" in an argument stands for the temporary home, so cases can name paths inside it, such
    // as HOME/does/not/exist.
    arguments.replaceInStrings(u"HOME"_s, home.path());
    // K47105_HOME also points at the checked folder, so a program falling back on the environment
    // would write where the emptiness check looks.
    const auto run = RunProgram(ProgramPath(QString::fromLatin1(answer.program)), arguments, env);
    EXPECT_EQ(run.exitCode, answer.exitCode) << run.err.toStdString();
    const QString out = QString::fromUtf16(answer.out);
    EXPECT_EQ(run.out.left(out.size()), out);
    EXPECT_TRUE(run.err.contains(QString::fromUtf16(answer.err))) << run.err.toStdString();
    // Hidden entries are listed too, so even a dot file left in the home fails the case.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{});
    // The --home cases naming HOME/does must not create that folder on the way.
    EXPECT_FALSE(QFile::exists(home.path() + u"/does"_s));
}

// Usage mistakes end with exit 2 and a message on stderr; help and version end with exit 0 and
// print on stdout. The reversed-range case shows that the date-only --from 2026-12-02 is read as
// midnight and echoed as 12-02-2026 00:00:00. The next case is refused because 2026-13-01 has
// month 13.
INSTANTIATE_TEST_SUITE_P(
    FirstCommands, CliAnswersWithoutAHome,
    ::testing::Values(
        Answer{"k47105cli", {}, 2, u"", u"usage: k47105cli"},
        Answer{"k47105cli", {u"--help"_s}, 0, u"usage: k47105cli", u""},
        Answer{"k47105cli", {u"-h"_s}, 0, u"usage: k47105cli", u""},
        Answer{"k47105cli", {u"help"_s}, 0, u"usage: k47105cli", u""},
        Answer{"k47105cli", {u"--version"_s}, 0, u"k47105cli 1.1.0 (Build 153)\n", u""},
        Answer{"k47105cli", {u"improt"_s}, 2, u"", u"k47105cli: unknown command 'improt'\nusage:"},
        Answer{"k47105cli", {u"config"_s, u"sho"_s}, 2, u"", u"unknown config command 'sho'"},
        Answer{"k47105cli", {u"test-connection"_s, u"now"_s}, 2, u"", u"takes no arguments; unexpected: now"},
        Answer{"k47105cli", {u"--home"_s}, 2, u"", u"--home needs a folder"},
        Answer{"k47105cli",
               {u"--home"_s, u"HOME/does/not/exist"_s, u"config"_s, u"show"_s},
               2,
               u"",
               u"--home names no existing folder: "},
        Answer{"k47105cli",
               {u"--home=HOME/does"_s, u"config"_s, u"show"_s},
               2,
               u"",
               u"--home names no existing folder: "},
        Answer{"k47105cli",
               {u"import"_s, u"--from"_s, u"12-02-2026 00:00:00"_s},
               2,
               u"",
               u"Give both --from and --to."},
        Answer{"k47105cli",
               {u"import"_s, u"--from"_s, u"2026-12-02"_s, u"--to"_s, u"12-01-2026 08:00:00"_s},
               2,
               u"",
               u"The range is reversed: --from 12-02-2026 00:00:00 is after --to 12-01-2026 08:00:00."},
        Answer{"k47105cli",
               {u"import"_s, u"--from"_s, u"2026-13-01"_s, u"--to"_s, u"2026-12-02"_s},
               2,
               u"",
               u"Not a date of the form MM-dd-yyyy HH:mm:ss, yyyy-MM-dd or yyyy-MM-ddTHH:mm:ss: 2026-13-01"},
        Answer{"k47105cli", {u"import"_s, u"--frm"_s, u"x"_s}, 2, u"", u"import: unexpected '--frm'"},
        Answer{"k47105", {u"--help"_s}, 0, u"usage: k47105 NTSERVICE", u""},
        Answer{"k47105", {u"--version"_s}, 0, u"k47105 1.1.0 (Build 153)\n", u""}));

// The --home=DIR form works as well: reading a key creates k47105.xml in that home, and the
// default verbosity is 0.
TEST(CliHome, HomeWithEqualsSignIsUsed) {
    QTemporaryDir home;
    const auto run = RunProgram(ProgramPath(u"k47105cli"_s), {u"--home="_s + home.path(), u"config"_s,
                                                              u"get"_s, u"OPTIONS\\LOG_VERBOSITY"_s});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, u"0\n"_s);
    EXPECT_TRUE(QFile::exists(home.path() + u"/k47105.xml"_s));
}

// Folders below /usr belong to packages: no configuration or log may land there, whoever runs it.
TEST(CliHome, HomeBelowUsrIsRefusedBeforeAnythingIsWritten) {
    const QString usrBin = u"/usr/bin"_s;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removed so that only --home decides the home in the first run.
    env.remove(u"K47105_HOME"_s);
    const auto given =
        RunProgram(ProgramPath(u"k47105cli"_s), {u"--home"_s, usrBin, u"config"_s, u"show"_s}, env);
    EXPECT_EQ(given.exitCode, 2);
    EXPECT_EQ(given.err,
              u"k47105cli: The home /usr/bin lies below /usr, whose folders belong to the installed "
              u"packages. Choose another with --home DIR (k47105cli) or K47105_HOME=DIR; the service's "
              u"home is /var/lib/k47105.\n"_s);
    // The path through /usr/share/.. is reduced to /usr/bin before the check, as the message
    // shows.
    env.insert(u"K47105_HOME"_s, u"/usr/share/../bin"_s);
    const auto fromEnvironment = RunProgram(ProgramPath(u"k47105cli"_s), {u"config"_s, u"show"_s}, env);
    EXPECT_EQ(fromEnvironment.exitCode, 2);
    EXPECT_TRUE(fromEnvironment.err.contains(u"The home /usr/bin lies below /usr"_s))
        << fromEnvironment.err.toStdString();
    // The service program refuses the same home but ends with exit 1, and its message starts with
    // its own name.
    const auto service = RunProgram(ProgramPath(u"k47105"_s), {u"NTSERVICE"_s}, env);
    EXPECT_EQ(service.exitCode, 1);
    EXPECT_TRUE(service.err.startsWith(u"k47105: The home /usr/bin lies below /usr"_s))
        << service.err.toStdString();
    // Nothing was written into /usr/bin by any of the three runs.
    EXPECT_FALSE(QFile::exists(usrBin + u"/k47105.xml"_s));
    EXPECT_FALSE(QFile::exists(usrBin + u"/log"_s));
}

TEST(CliHome, InstalledProgramsDefaultToTheServicesHome) {
    // Programs at or below /usr default to /var/lib/k47105, and any other folder is its own home.
    // /usrlocal/bin shows that "below /usr" is decided by whole folder names, not by the text
    // prefix. The build folder, where the tests run the programs, is its own home.
    const struct {
        QString programFolder;
        QString home;
    } cases[] = {
        {u"/usr/bin"_s, u"/var/lib/k47105"_s},
        {u"/usr/local/bin"_s, u"/var/lib/k47105"_s},
        {u"/usr"_s, u"/var/lib/k47105"_s},
        {u"/usrlocal/bin"_s, u"/usrlocal/bin"_s},
        {u"/opt/k47105/bin"_s, u"/opt/k47105/bin"_s},
        {QStringLiteral(K47105_BINARY_DIR "/src"), QStringLiteral(K47105_BINARY_DIR "/src")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DefaultHomeOfProgramIn(c.programFolder), c.home) << c.programFolder.toStdString();
}

TEST(CliHome, UnusableDefaultHomeSaysWhyAndHowToChooseOne) {
    // A regular file stands where a folder of the home should be, so the home beneath it can
    // neither exist nor be created.
    QTemporaryDir parent;
    TestSupport::WriteText(parent.path() + u"/file"_s, u"not a folder"_s);
    const QString home = parent.path() + u"/file/home"_s;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"K47105_HOME"_s, home);
    // k47105 prints the same lines after its message box (interactive mode; tests/ui).
    const auto run = RunProgram(ProgramPath(u"k47105cli"_s), {u"config"_s, u"show"_s}, env);
    // A configuration that cannot be read ends with exit 1, and the message says both where it
    // looked and how to choose another home.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, u"Unable to read configuration at "_s + home + u"/k47105.xml\nThe folder "_s + home +
                           u" does not exist and cannot be created. Choose a home you can write with "
                           u"--home DIR (k47105cli) or K47105_HOME=DIR.\n"_s);
}

TEST(CliHome, HomeTheUserCannotWriteSaysSo) {
    QTemporaryDir home;
    // Others may look in, nobody but the owner may write (read-only for the owner too unless root).
    const bool root = geteuid() == 0;
    // As root the owner keeps write permission; nobody gets only read and search through the other
    // bits, enough to enter but not to write.
    ASSERT_TRUE(QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::ExeOwner |
                                                       (root ? QFile::WriteOwner : QFile::Permissions()) |
                                                       QFile::ReadOther | QFile::ExeOther));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"K47105_HOME"_s, home.path());
    const QStringList arguments{u"config"_s, u"show"_s};
    // Root as another user, for whom the folder is not writable.
    const std::optional<TestSupport::ProgramRun> ran =
        root ? TestSupport::RunProgramAsNobody(ProgramPath(u"k47105cli"_s), arguments, env)
             : RunProgram(ProgramPath(u"k47105cli"_s), arguments, env);
    // An empty result means nobody could not run the programs, so the case is skipped rather than
    // failed.
    if (!ran)
        GTEST_SKIP() << "the user nobody cannot run the programs in this build folder";
    const TestSupport::ProgramRun& run = *ran;
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(u"It does not exist and cannot be created: no permission to write in "_s +
                                 home.path() + u". Choose a home"_s))
        << run.err.toStdString();
    // Write permission is given back so the emptiness check and the temporary folder's removal
    // work.
    QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
}

} // namespace
