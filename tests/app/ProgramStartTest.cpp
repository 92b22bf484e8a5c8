// The two programs started for real in a fresh home.
#include "app/ProgramStartup.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <pugixml.hpp>

using namespace Qt::StringLiterals;
using TestSupport::ProgramPath;
using TestSupport::ReadLines;
using TestSupport::RunProgram;

namespace {

// Each test gets a fresh temporary home. The programs find it through K47105_HOME, and the CLI
// also gets it through --home.
class ProgramStartTest : public ::testing::Test {
protected:
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"K47105_HOME"_s, home.path());
        // Dropping any inherited config password means protected saves succeed only where a test
        // supplies one.
        env.remove(u"K47105_CONFIG_PASSWORD"_s);
        return env;
    }
    // Only plain files in the log folder are listed, sorted by name, so first() is stable when
    // there is one log.
    QStringList logFiles() const { return QDir(home.path() + u"/log"_s).entryList(QDir::Files, QDir::Name); }
    QString configPath() const { return home.path() + u"/k47105.xml"_s; }
    // Messages of a log file without the time stamps.
    QStringList messages(const QString& file) const {
        QStringList result;
        for (const QString& line : ReadLines(home.path() + u"/log/"_s + file))
            result << line.mid(11);
        return result;
    }
    TestSupport::ProgramRun cli(const QStringList& arguments, QProcessEnvironment env = {}) const {
        // A default-constructed environment is empty, so omitting env means the fixture's
        // environment; an explicitly empty one is replaced the same way.
        if (env.isEmpty())
            env = environment();
        return RunProgram(ProgramPath(u"k47105cli"_s), QStringList{u"--home"_s, home.path()} + arguments,
                          env);
    }

    QTemporaryDir home;
};

TEST_F(ProgramStartTest, ServiceModeInEmptyHomeWritesConfigurationAndLog) {
    // The service runs its first tick at once (nothing to connect to here), then sleeps until stopped.
    QProcess service;
    service.setProcessEnvironment(environment());
    service.start(ProgramPath(u"k47105"_s), {u"NTSERVICE"_s});
    ASSERT_TRUE(service.waitForStarted());
    // Service mode is judged by its own log: it counts as asleep once the first log file holds the
    // sleep line.
    const auto sleeping = [&] {
        const QStringList logs = logFiles();
        return !logs.isEmpty() &&
               messages(logs.first()).join(u'\n').contains(u"Going to Sleep mode. Will next wake up at : "_s);
    };
    QElapsedTimer waited;
    waited.start();
    // The log is polled every 100 ms for at most 30 s; on timeout the loop just ends and the
    // checks below report what is missing.
    while (!sleeping() && waited.elapsed() < 30000)
        QThread::msleep(100);
    // terminate sends SIGTERM; the expectations that follow require the service to treat it as a
    // normal stop with exit code 0.
    service.terminate();
    ASSERT_TRUE(service.waitForFinished(30000));
    EXPECT_EQ(service.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(service.exitCode(), 0);

    pugi::xml_document document;
    ASSERT_TRUE(document.load_file(QFile::encodeName(configPath()).constData()));
    const pugi::xml_node root = document.document_element();
    EXPECT_STREQ(root.name(), "zumconfigurationxml");
    EXPECT_STREQ(root.first_child().name(), "spec");
    EXPECT_STREQ(root.child("spec").attribute("version").value(), "1");
    EXPECT_STREQ(root.child("spec").attribute("encrypted").value(), "False");
    EXPECT_STREQ(root.child("data").child("OPTIONS").child("LOG_VERBOSITY").text().get(), "0");
    EXPECT_STREQ(root.child("data").child("K47105").child("LIMS_LOC").text().get(), "SAMPLES.SAMPLEID");
    EXPECT_TRUE(root.child("data").child("TARGET").child("AINFO").child("MAP512").child("SOURCEID"));
    EXPECT_STREQ(
        root.child("data").child("TARGET").child("UNITCONVERT").child("UNIT4").child("FROMUNIT").text().get(),
        "\xc2\xb5g/l");
    // The written configuration must be unreadable by group and others.
    EXPECT_EQ(QFileInfo(configPath()).permissions() & (QFile::ReadGroup | QFile::ReadOther),
              QFile::Permissions());

    const QStringList logs = logFiles();
    ASSERT_EQ(logs.size(), 1);
    // The name is three number groups joined by single underscores (2, 2 and 4 digits), a double
    // underscore, three more two-digit groups, then _ntservice.log.
    EXPECT_TRUE(QRegularExpression(u"^\\d\\d_\\d\\d_\\d{4}__\\d\\d_\\d\\d_\\d\\d_ntservice\\.log$"_s)
                    .match(logs.first())
                    .hasMatch())
        << logs.first().toStdString();
    const QStringList lines = messages(logs.first());
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[0], u"Tidewell Direct Server-Side Interface to Aspen LIMS"_s);
    EXPECT_EQ(lines[1], u"k47105 version 1.1.0 (Build 153)"_s);
    EXPECT_EQ(lines[2], u"Build Numbers : 153 (Application)  65 (Type) 149 (Platform)"_s);
    EXPECT_EQ(lines[3], u"ID: 47105"_s);
    EXPECT_TRUE(QRegularExpression(u"^Running on \\S+ [\\d.]+, IP Address = [\\d.]*, Workstation = .+, "
                                   u"Network User = .*$"_s)
                    .match(lines[4])
                    .hasMatch())
        << lines[4].toStdString();
    EXPECT_TRUE(lines.contains(u"Configuration file does not exist at "_s + configPath()));
    EXPECT_TRUE(lines.contains(u"Default configuration file successfully created."_s));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) {
        return l.startsWith(u"[Log Verbosity is set to 0, Log Date is "_s);
    }));
    // In service mode the handle file holds exactly one line: the full path of the current log.
    EXPECT_EQ(ReadLines(home.path() + u"/k47105.log_handle"_s),
              QStringList{home.path() + u"/log/"_s + logs.first()});
}

TEST_F(ProgramStartTest, ServiceStartedAtATerminalSaysWhereItLogsAndWhenItWakesUp) {
    // script(1) gives the service a terminal; timeout ends it with SIGTERM once it has spoken.
    const QString command = u"timeout --preserve-status 3 "_s + ProgramPath(u"k47105"_s) + u" NTSERVICE"_s;
    // script -qec runs the command on a pseudo-terminal, discards the typescript and returns the
    // command's status. With --preserve-status, timeout passes on the service's own exit code
    // instead of its timeout status, so 0 means SIGTERM ended it cleanly.
    const auto run = RunProgram(u"script"_s, {u"-qec"_s, command, u"/dev/null"_s}, environment());
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString();
    // Only one log file is expected, even though the service runs twice in this test.
    ASSERT_EQ(logFiles().size(), 1);
    EXPECT_TRUE(run.out.contains(u"k47105 runs in service mode and logs to "_s + home.path() + u"/log/"_s +
                                 logFiles().first() + u" (Ctrl+C stops it)."_s))
        << run.out.toStdString();
    EXPECT_TRUE(QRegularExpression(u"Next wake-up at \\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d\\."_s)
                    .match(run.out)
                    .hasMatch())
        << run.out.toStdString();
    // Without a terminal (a unit under systemd) stderr holds its level-0 lines only, for the journal.
    const auto quiet =
        RunProgram(u"timeout"_s, {u"--preserve-status"_s, u"1"_s, ProgramPath(u"k47105"_s), u"NTSERVICE"_s},
                   environment());
    EXPECT_EQ(quiet.exitCode, 0);
    // Without a terminal, nothing goes to standard output, and the interactive hint about Ctrl+C
    // is left out of stderr.
    EXPECT_EQ(quiet.out, QString());
    EXPECT_TRUE(quiet.err.startsWith(u"Tidewell Direct Server-Side Interface to Aspen LIMS\n"_s))
        << quiet.err.toStdString();
    EXPECT_FALSE(quiet.err.contains(u"Ctrl+C"_s));
}

TEST_F(ProgramStartTest, InteractiveModeLogsWithoutHandleFile) {
    // The main window stays open until closed: the test ends the program once it has loaded.
    QProcessEnvironment env = environment();
    // The offscreen platform lets the main window load without a display.
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(ProgramPath(u"k47105"_s), {});
    ASSERT_TRUE(program.waitForStarted());
    const auto loaded = [&] {
        const QStringList logs = logFiles();
        return !logs.isEmpty() &&
               messages(logs.first()).contains(u"Configuration loaded from "_s + configPath());
    };
    QElapsedTimer waited;
    waited.start();
    // The wait also stops early if the program exits, so a crash does not cost the full 30 s.
    while (!loaded() && waited.elapsed() < 30000 && program.state() == QProcess::Running)
        QThread::msleep(100);
    EXPECT_TRUE(loaded());
    // The program is killed rather than asked to close; the check is only that interactive mode
    // never writes a handle file.
    program.kill();
    program.waitForFinished(30000);
    ASSERT_EQ(logFiles().size(), 1);
    EXPECT_TRUE(logFiles().first().endsWith(u"_interactive.log"_s));
    EXPECT_FALSE(QFile::exists(home.path() + u"/k47105.log_handle"_s));
}

// k47105 alone, as the package k47105 installs it without k47105-gui: a display is no help.
TEST_F(ProgramStartTest, InteractiveModeWithoutTheWindowsProgramNamesItsPackage) {
    QTemporaryDir folder;
    // The binary is copied alone into an empty folder, so nothing else that is installed beside it
    // is found.
    const QString program = folder.filePath(u"k47105"_s);
    ASSERT_TRUE(QFile::copy(ProgramPath(u"k47105"_s), program));
    QProcessEnvironment env = environment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    const auto run = RunProgram(program, {}, env);
    // Exit code 3 and a home left empty show the refusal comes before any configuration or log is
    // written.
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.err,
              u"k47105: the windows are not installed (package k47105-gui); use k47105cli without them.\n"_s);
    EXPECT_TRUE(QDir(home.path()).isEmpty());
}

TEST_F(ProgramStartTest, LogSettingsAreClampedAndWrittenBack) {
    // `config set` refuses such values: they come from a file edited by hand.
    ASSERT_EQ(cli({u"config"_s, u"show"_s}).exitCode, 0);
    QFile file(configPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray content = file.readAll();
    file.close();
    // Plain byte replacement depends on the default file containing exactly these elements with
    // values 0 and 30.
    content.replace("<LOG_VERBOSITY>0</LOG_VERBOSITY>", "<LOG_VERBOSITY>12</LOG_VERBOSITY>");
    content.replace("<KEEP_LOGS_FOR>30</KEEP_LOGS_FOR>", "<KEEP_LOGS_FOR>3</KEEP_LOGS_FOR>");
    TestSupport::WriteText(configPath(), QString::fromUtf8(content));
    // Start-up clamps what it read; saving writes the clamped values.
    ASSERT_EQ(cli({u"config"_s, u"set"_s, u"OPTIONS\\INSTANCE_SERVICE_NAME"_s, u"k47105"_s}).exitCode, 0);
    EXPECT_EQ(cli({u"config"_s, u"get"_s, u"OPTIONS\\LOG_VERBOSITY"_s}).out, u"9\n"_s);
    // The key is matched regardless of case.
    EXPECT_EQ(cli({u"config"_s, u"get"_s, u"options\\keep_logs_for"_s}).out, u"7\n"_s);
}

TEST_F(ProgramStartTest, WrongRootEndsTheProgramWithTheSilentBoxInTheLog) {
    // The root element is written in upper case, while a default file uses lower case; that
    // difference is enough to fail validation.
    TestSupport::WriteText(configPath(),
                           u"<ZUMCONFIGURATIONXML><spec version=\"1\"/><data/></ZUMCONFIGURATIONXML>"_s);
    const auto run = RunProgram(ProgramPath(u"k47105"_s), {u"ntservice"_s}, environment());
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_EQ(logFiles().size(), 1);
    const QStringList lines = messages(logFiles().first());
    EXPECT_TRUE(lines.contains(u"ValidateXMLFormat failed in ZumConfiguration.ReadConfig()."_s));
    // The banner is the title framed by 31 equals signs on each side; the four lines after it hold
    // the prompt, buttons, title and answer.
    const qsizetype banner = lines.indexOf(QString(31, u'=') + u" SILENT ZUMMSGBOX "_s + QString(31, u'='));
    ASSERT_GE(banner, 0);
    EXPECT_EQ(lines.mid(banner + 1, 4),
              (QStringList{u"PROMPT= Unable to read configuration at "_s + configPath(), u"BUTTONS= 48"_s,
                           u"TITLE= Unable to start k47105"_s, u"ANSWER= OK"_s}));
    // The last line must not be the verbosity summary, showing that start-up stopped before it
    // reached that point.
    EXPECT_FALSE(lines.last().startsWith(u"[Log Verbosity"_s));
    // Interactive mode shows the same box as a window (tests/ui).
}

TEST_F(ProgramStartTest, ConfigCommandShowsGetsAndSetsDefinedKeysOnly) {
    const auto show = cli({u"config"_s, u"show"_s});
    ASSERT_EQ(show.exitCode, 0);
    // show prints password keys with ### in place of their values.
    EXPECT_TRUE(show.out.contains(u"OPTIONS\\PASSWORD_PROTECT_CONFIG_PASSWORD : ###\n"_s));
    EXPECT_TRUE(show.out.contains(u"K47105\\TEMPLATE1\\DB_CONN_PASSWORD : ###\n"_s));
    EXPECT_TRUE(show.out.contains(u"OPTIONS\\PASSWORD_PROTECT_CONFIG : NO\n"_s));
    // The literal must never appear in show output.
    EXPECT_FALSE(show.out.contains(u"kv8rdq3w"_s));

    const auto undefined = cli({u"config"_s, u"set"_s, u"OPTIONS\\NO_SUCH_KEY"_s, u"1"_s});
    // An undefined key is a usage error (exit 2), not a runtime failure (exit 1).
    EXPECT_EQ(undefined.exitCode, 2);
    EXPECT_TRUE(undefined.err.contains(u"Key does not exist in TreeHash (KB10781): OPTIONS\\NO_SUCH_KEY"_s));

    ASSERT_EQ(cli({u"config"_s, u"set"_s, u"K47105\\DB_CONN_SOURCE"_s, u"lims01"_s}).exitCode, 0);
    EXPECT_EQ(cli({u"config"_s, u"get"_s, u"K47105\\DB_CONN_SOURCE"_s}).out, u"lims01\n"_s);
    // An unknown config subcommand is also exit code 2.
    EXPECT_EQ(cli({u"config"_s, u"bogus"_s}).exitCode, 2);
}

TEST_F(ProgramStartTest, PasswordProtectedSaveNeedsThePassword) {
    QProcessEnvironment right = environment();
    right.insert(u"K47105_CONFIG_PASSWORD"_s, u"40962"_s);
    // Switching protection on already asks for the password: the saved file will be protected.
    EXPECT_EQ(cli({u"config"_s, u"set"_s, u"OPTIONS\\PASSWORD_PROTECT_CONFIG"_s, u"YES"_s}).exitCode, 1);
    ASSERT_EQ(cli({u"config"_s, u"set"_s, u"OPTIONS\\PASSWORD_PROTECT_CONFIG"_s, u"YES"_s}, right).exitCode,
              0);
    const auto refused = cli({u"config"_s, u"set"_s, u"OPTIONS\\LOG_VERBOSITY"_s, u"4"_s});
    EXPECT_EQ(refused.exitCode, 1);
    // The refused set changed nothing, and reading a protected file needs no password.
    EXPECT_EQ(cli({u"config"_s, u"get"_s, u"OPTIONS\\LOG_VERBOSITY"_s}).out, u"0\n"_s);

    QProcessEnvironment wrong = environment();
    wrong.insert(u"K47105_CONFIG_PASSWORD"_s, u"40963"_s);
    // A wrong password is refused the same way as a missing one.
    EXPECT_EQ(cli({u"config"_s, u"set"_s, u"OPTIONS\\LOG_VERBOSITY"_s, u"4"_s}, wrong).exitCode, 1);

    EXPECT_EQ(cli({u"config"_s, u"set"_s, u"OPTIONS\\LOG_VERBOSITY"_s, u"4"_s}, right).exitCode, 0);
    EXPECT_EQ(cli({u"config"_s, u"get"_s, u"OPTIONS\\LOG_VERBOSITY"_s}).out, u"4\n"_s);
}

TEST(RunModeChoice, OnlyTheWholeLineSelectsServiceMode) {
    struct Case {
        QString line;
        bool service;
    };
    // Matching ignores case but not surrounding spaces or extra words: only the exact word in any
    // case selects service mode, and an empty line does not.
    for (const Case& c : {Case{u"NTSERVICE"_s, true}, Case{u"ntservice"_s, true}, Case{u"NtService"_s, true},
                          Case{u""_s, false}, Case{u" NTSERVICE"_s, false}, Case{u"NTSERVICE "_s, false},
                          Case{u"NTSERVICE now"_s, false}})
        EXPECT_EQ(IsServiceCommandLine(c.line), c.service) << c.line.toStdString();
}

} // namespace
