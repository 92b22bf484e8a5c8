// Root in the home of another user (the service's): files root leaves there lock that user out.
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using TestSupport::ProgramPath;
using TestSupport::RunProgram;

namespace {

constexpr uid_t Nobody = 65534;
constexpr gid_t NoGroup = 65534;

class HomeOfAnotherUser : public ::testing::Test {
protected:
    void SetUp() override {
        // Only root can hand the temporary home to another user, so the whole fixture is skipped
        // for any other effective user.
        if (geteuid() != 0)
            GTEST_SKIP() << "only root can give a home to another user";
        // The home is given to uid and gid 65534 before each test; the refusal message checked
        // below names that owner as nobody.
        ASSERT_EQ(::chown(QFile::encodeName(home.path()).constData(), Nobody, NoGroup), 0);
    }
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Removing the variable leaves the --home option as the only way the home is chosen.
        env.remove(u"K47105_HOME"_s);
        return env;
    }
    TestSupport::ProgramRun cli(const QStringList& options, const QStringList& arguments) const {
        return RunProgram(ProgramPath(u"k47105cli"_s),
                          options + QStringList{u"--home"_s, home.path()} + arguments, environment());
    }
    std::optional<TestSupport::ProgramRun> cliAsNobody(const QStringList& arguments) const {
        return TestSupport::RunProgramAsNobody(
            ProgramPath(u"k47105cli"_s), QStringList{u"--home"_s, home.path()} + arguments, environment());
    }
    // The run lock sits at the top of the home.
    QString lockPath() const { return home.path() + u"/k47105.run_lock"_s; }
    QStringList homeEntries() const {
        // Hidden entries count too, so an empty list proves that no file of any kind was left in
        // the home.
        return QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    QTemporaryDir home;
};

TEST_F(HomeOfAnotherUser, RootIsRefusedUnlessAskedAndItsRunLockStaysOpenToTheHomesGroup) {
    const auto refused = cli({}, {u"config"_s, u"show"_s});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(
        refused.err.startsWith(u"k47105cli: Running as root in "_s + home.path() + u", the home of nobody"_s))
        << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(u"add --as-root"_s));
    // The refusal happens before anything is written, so the home stays empty.
    EXPECT_EQ(homeEntries(), QStringList{});

    // Told so, root runs; the run lock it made can be taken by the home's group, the service's.
    const auto asked = cli({u"--as-root"_s}, {u"service-run"_s});
    // The lock is made before the configuration check, so exit code 2 for an unconfigured home
    // still leaves a lock behind to inspect.
    EXPECT_EQ(asked.exitCode, 2) << asked.err.toStdString(); // a fresh home: Tidewell is not configured
    struct stat lock {};
    ASSERT_EQ(::stat(QFile::encodeName(lockPath()).constData(), &lock), 0);
    // Masking with 07777 drops the file-type bits; 0660 means read and write for owner and group,
    // nothing for others.
    EXPECT_EQ(lock.st_mode & 07777, 0660u);
    EXPECT_EQ(lock.st_gid, NoGroup);
    // The shell receives the lock path as $0, and exec 3<> opens it for reading and writing on
    // descriptor 3; a failed open makes the shell exit nonzero, so exit 0 proves nobody can take
    // the lock.
    const auto opened = TestSupport::RunProgramAsNobody(
        u"/bin/sh"_s, {u"-c"_s, u"exec 3<>\"$0\""_s, lockPath()}, environment());
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->exitCode, 0) << opened->err.toStdString();
}

// A lock file another user made before (0600) is named with its owner and what to do.
TEST_F(HomeOfAnotherUser, RunLockItCannotOpenSaysWhoseItIsAndWhatToDo) {
    // Running once as nobody lets that user set up the home first; if nobody cannot run the
    // build's programs the test is skipped.
    const auto made = cliAsNobody({u"config"_s, u"show"_s});
    if (!made)
        GTEST_SKIP() << "the user nobody cannot run the programs in this build folder";
    ASSERT_EQ(made->exitCode, 0) << made->err.toStdString();
    // The test still runs as root here, so the lock it writes and restricts to owner read and
    // write cannot be opened by nobody; the expected message names root as its owner.
    TestSupport::WriteText(lockPath(), {});
    ASSERT_TRUE(QFile::setPermissions(lockPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));

    const auto run = cliAsNobody({u"service-run"_s});
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(run->exitCode, 1);
    // The log path is whatever follows the first "See the log: " in standard output, with the
    // trailing newline trimmed.
    const QString log = run->out.section(u"See the log: "_s, 1).trimmed();
    const QStringList lines = TestSupport::ReadLines(log);
    ASSERT_FALSE(lines.isEmpty()) << run->out.toStdString();
    EXPECT_TRUE(lines.last().endsWith(u"Scheduled import failed: unable to lock "_s + lockPath() +
                                      u": Permission denied (owned by root: remove it or run as the home's "
                                      u"owner)"_s))
        << lines.last().toStdString();
}

} // namespace
