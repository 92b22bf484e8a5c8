// packaging/k47105.service: what the unit promises, that systemd accepts it, how well it confines
// the service, and the unit `cmake --install` writes.
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString UnitPath = QStringLiteral(K47105_SOURCE_DIR "/packaging/k47105.service");

QStringList Settings(const QStringList& lines) {
    QStringList result;
    for (const QString& line : lines)
        if (!line.startsWith(u'#') && line.contains(u'='))
            result << line.trimmed();
    return result;
}

// systemd-analyze verify, quietly: no manual pages are installed where the tests run.
void ExpectSystemdAccepts(const QString& analyze, const QString& unit) {
    const auto run = TestSupport::RunProgram(analyze, {u"verify"_s, u"--man=no"_s, unit});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString() << run.out.toStdString();
    EXPECT_EQ(run.err.trimmed(), QString()) << run.err.toStdString();
}

TEST(ServiceUnitFileTest, RunsServiceModeInItsHomeAndStopsWithSigterm) {
    const QStringList settings = Settings(TestSupport::ReadLines(UnitPath));
    for (const QString& expected :
         {u"ExecStart=/usr/bin/k47105 NTSERVICE"_s, u"Environment=K47105_HOME=/var/lib/k47105"_s,
          u"Restart=on-failure"_s, u"KillSignal=SIGTERM"_s, u"User=k47105"_s,
          u"LoadCredential=k47105-tidewell-password:/etc/k47105/tidewell-password"_s,
          u"WantedBy=multi-user.target"_s})
        EXPECT_TRUE(settings.contains(expected)) << expected.toStdString();
}

// The service writes its home only and reaches databases over IP or local sockets.
TEST(ServiceUnitFileTest, ConfinesTheServiceToItsHomeAndItsConnections) {
    const QStringList settings = Settings(TestSupport::ReadLines(UnitPath));
    for (const QString& expected :
         {u"ProtectSystem=strict"_s, u"ReadWritePaths=/var/lib/k47105"_s, u"ProtectHome=yes"_s,
          u"PrivateTmp=yes"_s, u"NoNewPrivileges=yes"_s, u"CapabilityBoundingSet="_s,
          u"RestrictAddressFamilies=AF_UNIX AF_INET AF_INET6"_s, u"SystemCallFilter=@system-service"_s})
        EXPECT_TRUE(settings.contains(expected)) << expected.toStdString();

    const QString analyze = QStandardPaths::findExecutable(u"systemd-analyze"_s);
    if (analyze.isEmpty())
        GTEST_SKIP() << "systemd-analyze is not installed";
    const auto run = TestSupport::RunProgram(analyze, {u"security"_s, u"--offline=true"_s, UnitPath});
    const QRegularExpressionMatch exposure =
        QRegularExpression(u"Overall exposure level for k47105.service: ([0-9.]+)"_s).match(run.out);
    ASSERT_TRUE(exposure.hasMatch()) << run.out.toStdString() << run.err.toStdString();
    EXPECT_LE(exposure.captured(1).toDouble(), 3.0) << run.out.toStdString();
}

TEST(ServiceUnitFileTest, SystemdAcceptsTheUnit) {
    const QString analyze = QStandardPaths::findExecutable(u"systemd-analyze"_s);
    if (analyze.isEmpty())
        GTEST_SKIP() << "systemd-analyze is not installed";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString text = TestSupport::ReadLines(UnitPath).join(u'\n') + u'\n';
    // The program as built here stands in for the installed one.
    text.replace(u"/usr/bin/k47105 "_s, TestSupport::ProgramPath(u"k47105"_s) + u' ');
    const QString copy = folder.path() + u"/k47105.service"_s;
    TestSupport::WriteText(copy, text);
    ExpectSystemdAccepts(analyze, copy);
}

// An install into any prefix gets the two programs (no test or benchmark programs), the windows
// program, the database scripts the demo needs, the user and home snippets, and a unit that starts
// the installed program.
TEST(ServiceUnitFileTest, InstallWritesAUnitThatStartsTheInstalledProgram) {
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const auto install = TestSupport::InstallBuild(prefix.path());
    if (!install)
        GTEST_SKIP() << "cmake is not installed";
    ASSERT_EQ(install->exitCode, 0) << install->err.toStdString() << install->out.toStdString();

    EXPECT_EQ(QDir(prefix.filePath(u"bin"_s)).entryList(QDir::Files, QDir::Name),
              (QStringList{u"k47105"_s, u"k47105cli"_s}));
    // The installed k47105 finds the windows program in libexec: without a display, it is the one
    // that answers, not k47105 saying that the windows are not installed.
    EXPECT_TRUE(QFileInfo(prefix.filePath(u"libexec/k47105/k47105-windows"_s)).isExecutable());
    QProcessEnvironment noDisplay = QProcessEnvironment::systemEnvironment();
    for (const QString& variable : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s})
        noDisplay.remove(variable);
    noDisplay.insert(u"K47105_HOME"_s, prefix.filePath(u"home"_s));
    const auto interactive = TestSupport::RunProgram(prefix.filePath(u"bin/k47105"_s), {}, noDisplay);
    EXPECT_EQ(interactive.exitCode, 3);
    EXPECT_FALSE(interactive.err.contains(u"not installed"_s)) << interactive.err.toStdString();
    for (const QString& file :
         {u"share/k47105/db/create.sh"_s, u"lib/sysusers.d/k47105.conf"_s, u"lib/tmpfiles.d/k47105.conf"_s})
        EXPECT_TRUE(QFileInfo(prefix.filePath(file)).isFile()) << file.toStdString();

    const QString unit = prefix.filePath(u"lib/systemd/system/k47105.service"_s);
    const QString execStart = u"ExecStart="_s + prefix.path() + u"/bin/k47105 NTSERVICE"_s;
    EXPECT_TRUE(Settings(TestSupport::ReadLines(unit)).contains(execStart)) << execStart.toStdString();
    const QString analyze = QStandardPaths::findExecutable(u"systemd-analyze"_s);
    if (!analyze.isEmpty())
        ExpectSystemdAccepts(analyze, unit);
}

} // namespace
