// packaging/k47105.service: what the unit promises, and that systemd accepts it.
#include "support/TestSupport.h"

#include <QFile>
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

TEST(ServiceUnitFileTest, RunsServiceModeInItsHomeAndStopsWithSigterm) {
    const QStringList settings = Settings(TestSupport::ReadLines(UnitPath));
    for (const QString& expected :
         {u"ExecStart=/usr/local/bin/k47105 NTSERVICE"_s, u"Environment=K47105_HOME=/var/lib/k47105"_s,
          u"Restart=on-failure"_s, u"KillSignal=SIGTERM"_s, u"User=k47105"_s,
          u"WantedBy=multi-user.target"_s})
        EXPECT_TRUE(settings.contains(expected)) << expected.toStdString();
}

TEST(ServiceUnitFileTest, SystemdAcceptsTheUnit) {
    const QString analyze = QStandardPaths::findExecutable(u"systemd-analyze"_s);
    if (analyze.isEmpty())
        GTEST_SKIP() << "systemd-analyze is not installed";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString text = TestSupport::ReadLines(UnitPath).join(u'\n') + u'\n';
    // The program as built here stands in for the installed one.
    text.replace(u"/usr/local/bin/k47105 "_s, TestSupport::ProgramPath(u"k47105"_s) + u' ');
    const QString copy = folder.path() + u"/k47105.service"_s;
    TestSupport::WriteText(copy, text);
    const auto run = TestSupport::RunProgram(analyze, {u"verify"_s, copy});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString() << run.out.toStdString();
    EXPECT_EQ(run.err.trimmed(), QString()) << run.err.toStdString();
}

} // namespace
