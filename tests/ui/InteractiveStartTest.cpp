/*
 * Starts the program where it cannot open any display, and checks that it ends at once with a
 * one-line hint pointing to the command-line program. It also checks that a configuration file it
 * cannot read is reported in a message box during start-up. The display cases run the built
 * program as a child process, in an environment stripped of every display variable, then add each
 * case's own variables. A case value of FREE is replaced by a free X display on both sides, the
 * environment and the expected text. The configuration case uses the shared fixture, whose
 * recorded boxes hold what the user would have seen.
 */
#include "InteractiveHome.h"
#include "logging/MessageBoxHandler.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// A display number no X server serves here.
QString FreeXDisplay() {
    // Starts at 99 and steps past each existing socket; if only X99 exists, the result is ":100".
    int number = 99;
    while (QFileInfo::exists(u"/tmp/.X11-unix/X"_s + QString::number(number)))
        ++number;
    return u":"_s + QString::number(number);
}

struct DisplayCase {
    const char* name;
    QList<QPair<QString, QString>> environment; // besides no DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM
    QString said;                               // what the one line names
};

class WithoutAUsableDisplay : public ::testing::TestWithParam<DisplayCase> {};

// QApplication would abort (SIGABRT) on a display it cannot open: the program says what is wrong
// and where to go instead, before anything is started.
TEST_P(WithoutAUsableDisplay, EndsWithAHintAtTheCommandLine) {
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An empty temporary home, so the last check can show that the program wrote nothing there.
    env.insert(u"K47105_HOME"_s, home.path());
    for (const QString& variable :
         {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s, u"XDG_SESSION_TYPE"_s})
        env.remove(variable);
    for (const auto& [name, value] : GetParam().environment)
        env.insert(name, value == u"FREE"_s ? FreeXDisplay() : value);
    const auto run = TestSupport::RunProgram(TestSupport::ProgramPath(u"k47105"_s), {}, env);
    // Exit code 3 and exactly one line on standard error.
    EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();
    EXPECT_EQ(run.err.count(u'\n'), 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(u"k47105cli"_s)) << run.err.toStdString();
    // A FREE case expects the same display computed again, for example "\":100\" (DISPLAY)".
    const QString said =
        GetParam().said == u"FREE"_s ? u'"' + FreeXDisplay() + u"\" (DISPLAY)"_s : GetParam().said;
    EXPECT_TRUE(run.err.contains(said)) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(u"Reinstalling"_s)) << run.err.toStdString();
    // Nothing was started: no configuration, no log.
    EXPECT_TRUE(QDir(home.path()).isEmpty());
}

// Each case's name field becomes its test name.
INSTANTIATE_TEST_SUITE_P(
    Displays, WithoutAUsableDisplay,
    ::testing::Values(DisplayCase{"None", {}, u"no display is set"_s},
                      DisplayCase{"XGone", {{u"DISPLAY"_s, u"FREE"_s}}, u"FREE"_s},
                      DisplayCase{
                          "XNamed", {{u"DISPLAY"_s, u"FREE"_s}, {u"QT_QPA_PLATFORM"_s, u"xcb"_s}}, u"FREE"_s},
                      DisplayCase{"WaylandGone",
                                  {{u"WAYLAND_DISPLAY"_s, u"k47105-no-such-display"_s},
                                   {u"XDG_RUNTIME_DIR"_s, QDir::tempPath()}},
                                  u"\"k47105-no-such-display\" (WAYLAND_DISPLAY)"_s}),
    [](const auto& info) { return std::string(info.param.name); });

class UnreadableConfiguration : public InteractiveHome {};

TEST_F(UnreadableConfiguration, IsToldInAMessageBox) {
    // The file is well-formed XML, yet start-up cannot read it as a configuration.
    TestSupport::WriteText(ConfigPath(),
                           u"<ZUMCONFIGURATIONXML><spec version=\"1\"/><data/></ZUMCONFIGURATIONXML>"_s);
    EXPECT_FALSE(StartUp());
    // Exactly one box is shown, with the path, an exclamation style and the start-up title.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].prompt, u"Unable to read configuration at "_s + ConfigPath());
    EXPECT_EQ(boxes[0].style, MessageBoxHandler::vbExclamation);
    EXPECT_EQ(boxes[0].title, u"Unable to start k47105"_s);
}

} // namespace
