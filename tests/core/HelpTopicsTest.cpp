/*
 * Checks that help topics come only from the table in HelpTopics. One test scans the source tree
 * and fails on any stray topic number outside that header and the excluded folders. The other
 * requires an HTML page for each listed topic, both under help/ in the sources and under
 * share/k47105/help/ after an install into a temporary prefix.
 */
#include "core/HelpTopics.h"

#include "support/TestSupport.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// K47105_SOURCE_DIR is a compile-time macro, and both tests resolve their paths against it.
const QString SourceDir = QStringLiteral(K47105_SOURCE_DIR);

// Topic numbers written anywhere else in the sources would open pages nobody checks. The
// database client and the utilities sit below anything that can show help, and database error
// numbers there share the topics' range.
TEST(HelpTopicsTest, TheProgramOpensTopicsOnlyFromTheTable) {
    // The \b on both sides means 12 plus exactly three digits, as a whole word: 12056 matches,
    // while 120561 and A12056 do not.
    const QRegularExpression topicNumber(u"\\b12\\d{3}\\b"_s);
    QDirIterator sources(SourceDir + u"/src"_s, {u"*.cpp"_s, u"*.h"_s}, QDir::Files,
                         QDirIterator::Subdirectories);
    while (sources.hasNext()) {
        const QString path = sources.next();
        if (path.endsWith(u"/core/HelpTopics.h"_s) || path.contains(u"/src/sql/"_s) ||
            path.contains(u"/src/util/"_s))
            continue;
        // Counts from 1, so the failure message points at the line as an editor shows it.
        int lineNumber = 0;
        for (const QString& line : TestSupport::ReadLines(path)) {
            ++lineNumber;
            EXPECT_FALSE(topicNumber.match(line).hasMatch())
                << path.toStdString() << ':' << lineNumber << ": " << line.toStdString();
        }
    }
}

TEST(HelpTopicsTest, EveryTopicHasItsPageInTheSourceTreeAndInAnInstall) {
    for (const QString& topic : HelpTopics::All())
        EXPECT_TRUE(QFileInfo(SourceDir + u"/help/"_s + topic + u".html"_s).isFile()) << topic.toStdString();

    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const auto install = TestSupport::InstallBuild(prefix.path());
    // A missing cmake skips only the install half; the source-tree checks above have already run.
    if (!install)
        GTEST_SKIP() << "cmake is not installed";
    ASSERT_EQ(install->exitCode, 0) << install->err.toStdString() << install->out.toStdString();
    for (const QString& topic : HelpTopics::All())
        EXPECT_TRUE(QFileInfo(prefix.filePath(u"share/k47105/help/"_s + topic + u".html"_s)).isFile())
            << topic.toStdString();
}

} // namespace
