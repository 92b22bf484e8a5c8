// The manual pages as scdoc made them (packaging/man): what they say the programs do is what the
// programs do, and file names come through the markup whole.
#include "service/StopSignalNotifier.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QString PagePath(const QString& page) {
    return QStringLiteral(K47105_BINARY_DIR "/packaging/man/") + page + u".gz"_s;
}

// A line of roff as a reader sees it, bold and italic marked *so* and _so_.
QString ReadableLine(QString line) {
    static const QRegularExpression bold(u"\\\\fB(.*?)\\\\fR"_s);
    static const QRegularExpression italic(u"\\\\fI(.*?)\\\\fR"_s);
    line.replace(bold, u"*\\1*"_s).replace(italic, u"_\\1_"_s);
    return line.remove(u"\\&"_s).replace(u"\\\\"_s, u"\\"_s);
}

// The sections of a page by heading, each as one line of text; each entry of EXIT STATUS under
// under "EXIT n".
class ManualPage {
public:
    explicit ManualPage(const QString& page) {
        static const QRegularExpression exitCode(u"^\\\\fB(\\d)\\\\fR$"_s);
        const auto run = TestSupport::RunProgram(u"gzip"_s, {u"-dc"_s, PagePath(page)});
        QString heading;
        for (const QString& line : run.out.split(u'\n')) {
            const QRegularExpressionMatch code = exitCode.match(line);
            if (line.startsWith(u".SH "_s)) {
                heading = line.mid(4);
            } else if (heading.startsWith(u"EXIT "_s) && code.hasMatch()) {
                heading = u"EXIT "_s + code.captured(1);
            } else if (!line.startsWith(u'.')) {
                QString& text = sections[heading];
                text += (text.isEmpty() ? QString() : u" "_s) + ReadableLine(line);
            }
        }
    }
    QString section(const QString& heading) const { return sections.value(heading); }

private:
    QMap<QString, QString> sections;
};

class ManualPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFileInfo::exists(PagePath(u"k47105.8"_s)))
            GTEST_SKIP() << "the manual pages were not built (scdoc is not installed)";
    }
};

TEST_F(ManualPagesTest, NameTheLogFileAsTheServiceWritesIt) {
    const QString files = ManualPage(u"k47105.8"_s).section(u"FILES"_s);
    EXPECT_TRUE(files.contains(u"_HOME/log/MM_dd_yyyy__HH_mm_ss_ntservice.log_"_s)) << files.toStdString();
}

TEST_F(ManualPagesTest, QuoteTheLineEachStopSignalLogs) {
    const QString signalSection = ManualPage(u"k47105.8"_s).section(u"SIGNALS"_s);
    for (const int signal : {SIGTERM, SIGINT}) {
        const QString line =
            u"Received "_s + StopSignalNotifier::SignalName(signal) + u": the service stops."_s;
        EXPECT_TRUE(signalSection.contains(u'"' + line + u'"')) << line.toStdString() << "\n"
                                                                << signalSection.toStdString();
    }
}

// Each command on a fresh home, where Tidewell is not configured yet: the page lists that case
// under the exit code the command returns.
TEST_F(ManualPagesTest, ListAnUnconfiguredTidewellUnderTheExitCodeOfEachCommand) {
    const ManualPage page(u"k47105cli.1"_s);
    const QList<QStringList> commands{
        {u"test-connection"_s},
        {u"import"_s, u"--from"_s, u"2026-12-01"_s, u"--to"_s, u"2026-12-02"_s, u"--test"_s},
        {u"service-run"_s}};
    for (const QStringList& command : commands) {
        QTemporaryDir home;
        const auto run = TestSupport::RunProgram(TestSupport::ProgramPath(u"k47105cli"_s),
                                                 QStringList{u"--home"_s, home.path()} + command);
        const QString entry = page.section(u"EXIT "_s + QString::number(run.exitCode));
        EXPECT_TRUE(entry.contains(u"not configured yet"_s) && entry.contains(u'*' + command[0] + u'*'))
            << command[0].toStdString() << " exits with " << run.exitCode << ": " << entry.toStdString();
    }
}

} // namespace
