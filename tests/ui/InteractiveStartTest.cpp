#include "InteractiveHome.h"
#include "logging/MessageBoxHandler.h"
#include "support/TestSupport.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace {

TEST(InteractiveStart, WithoutADisplayEndsWithAHintAtTheCommandLine) {
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"K47105_HOME"_s, home.path());
    for (const QString& variable : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s})
        env.remove(variable);
    const auto run = TestSupport::RunProgram(TestSupport::ProgramPath(u"k47105"_s), {}, env);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.err.count(u'\n'), 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(u"k47105cli"_s)) << run.err.toStdString();
    // Nothing was started: no configuration, no log.
    EXPECT_TRUE(QDir(home.path()).isEmpty());
}

class UnreadableConfiguration : public InteractiveHome {};

TEST_F(UnreadableConfiguration, IsToldInAMessageBox) {
    TestSupport::WriteText(ConfigPath(),
                           u"<ZUMCONFIGURATIONXML><spec version=\"1\"/><data/></ZUMCONFIGURATIONXML>"_s);
    EXPECT_FALSE(StartUp());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].prompt, u"Unable to read configuration at "_s + ConfigPath());
    EXPECT_EQ(boxes[0].style, MessageBoxHandler::vbExclamation);
    EXPECT_EQ(boxes[0].title, u"Unable to start k47105"_s);
}

} // namespace
