// Pictures of every window, filled from a demo installation: k47105_screens [--out DIR] [--list].
// scripts/screenshots.sh runs it under Xvfb into docs/screenshots. A new window is one more row of
// Screens below.
#include "app/DemoInstallation.h"
#include "app/ProgramStartup.h"
#include "config/Configuration.h"
#include "core/ProcessObjects.h"
#include "model/VariableDetails.h"
#include "model/VariableGatherer.h"
#include "sql/DbConnection.h"
#include "tidewell/ConnectionRoutines.h"
#include "tidewell/PasswordDecoding.h"
#include "tidewell/SuperUserCheck.h"
#include "ui/AboutWindow.h"
#include "ui/ConfigPasswordDialog.h"
#include "ui/ConnectWindow.h"
#include "ui/DateRangeDialog.h"
#include "ui/GuiWindows.h"
#include "ui/HelpViewer.h"
#include "ui/ImportProgressDisplay.h"
#include "ui/MainWindow.h"
#include "ui/StandardMessageBox.h"
#include "ui/SuperUserLoginDialog.h"
#include "ui/ThemeIcons.h"
#include "ui/VariablePickerDialog.h"
#include "util/CodedError.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdio>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The moment the demo's results and the windows' clocks count from.
const QDateTime Now(QDate(2026, 5, 20), QTime(14, 37, 12));

struct Screen {
    // The name is both the picture's file stem and the line that --list prints.
    QString name;
    // Builds the window to photograph; a null result is counted as a failure.
    std::function<std::unique_ptr<QWidget>(GuiWindows&)> make;
};

std::unique_ptr<QWidget> mainWindowAfterTestImport(GuiWindows& windows) {
    auto window = std::make_unique<MainWindow>(windows);
    window->Load();
    window->findChild<QAction*>(u"mnuTestImportAll"_s)->trigger();
    // A fixed size keeps every picture of the main window the same size.
    window->resize(1024, 640);
    return window;
}

std::unique_ptr<QWidget> mainWindowImporting(GuiWindows& windows) {
    auto window = mainWindowAfterTestImport(windows);
    // A second run as its display shows it, halfway through the first facility.
    ImportProgressDisplay& progress = static_cast<MainWindow&>(*window).Progress();
    progress.Begin();
    progress.FacilityStarted(1, 2, u"North Plant (PLANT1)"_s);
    progress.RecordsLoaded(51);
    for (int record = 0; record < 25; ++record)
        progress.CancelRequested();
    return window;
}

// Handed to the date windows as their clock, so they show the fixed Now instead of the real time.
OleDate nowAsDate() {
    return OleDate::fromDateTime(Now);
}

// What a window reads from while it is open, kept until the window goes (children are deleted
// after the window's own members).
struct WindowInputs : QObject {
    // check holds references to root and decoding, so it is declared after them; members are
    // destroyed in reverse order, and the check therefore goes first.
    std::unique_ptr<DbConnection> root;
    std::unique_ptr<PasswordDecoding> decoding;
    std::unique_ptr<SuperUserCheck> check;
    VariableGatherer gatherer;
};

// The demo's linked variables as an import gathers them; null without a Tidewell connection.
std::unique_ptr<WindowInputs> openDemoTidewell() {
    // Returns null when OpenSchemaOwnerConnection gives no connection; the collector id comes from
    // the configuration the demo home set up.
    auto inputs = std::make_unique<WindowInputs>();
    inputs->root = OpenSchemaOwnerConnection(false);
    if (!inputs->root)
        return nullptr;
    inputs->gatherer.ReadTidewell(gConfig->Integer(u"TIDEWELL\\R7_SERVER_INTERFACE_ID"_s), *inputs->root);
    return inputs;
}

std::unique_ptr<QWidget> ownInputs(std::unique_ptr<QWidget> window, std::unique_ptr<WindowInputs> inputs) {
    // Once released, the inputs belong to the window as a Qt child, so they last until the window
    // is deleted.
    inputs.release()->setParent(window.get());
    return window;
}

std::unique_ptr<QWidget> variablePicker(GuiWindows&) {
    std::unique_ptr<WindowInputs> inputs = openDemoTidewell();
    if (!inputs)
        return nullptr;
    auto picker =
        std::make_unique<VariablePickerDialog>(inputs->gatherer, ReadVariableDetails(inputs->gatherer));
    return ownInputs(std::move(picker), std::move(inputs));
}

std::unique_ptr<QWidget> superUserLogin(GuiWindows&) {
    std::unique_ptr<WindowInputs> inputs = openDemoTidewell();
    if (!inputs)
        return nullptr;
    // The login check needs the installed password decoding besides the root connection, and both
    // must outlive the dialog that uses the check.
    inputs->decoding = InstalledPasswordDecoding();
    inputs->check = std::make_unique<SuperUserCheck>(*inputs->root, *inputs->decoding);
    auto login = std::make_unique<SuperUserLoginDialog>(*inputs->check);
    return ownInputs(std::move(login), std::move(inputs));
}

std::unique_ptr<QWidget> datePickerUtc(GuiWindows&) {
    DateRangeUtcDialog::Zones zones;
    // Offsets are in minutes: -300 is five hours behind UTC and -240 is four.
    zones.collectorOffsetMinutes = -300;
    zones.interfaceOffsetMinutes = -240;
    zones.collectorName = u"Central Standard Time"_s;
    zones.interfaceName = u"Eastern Standard Time"_s;
    return std::make_unique<DateRangeUtcDialog>(zones, nowAsDate);
}

const QList<Screen>& Screens() {
    // Built on the first call and kept for the life of the program; the row order sets the order
    // of the pictures and of the --list output.
    static const QList<Screen> screens{
        {u"main-window"_s, mainWindowAfterTestImport},
        {u"main-window-importing"_s, mainWindowImporting},
        {u"about"_s, [](GuiWindows& windows) { return std::make_unique<AboutWindow>(windows); }},
        {u"connect"_s, [](GuiWindows&) { return std::make_unique<ConnectWindow>(); }},
        {u"config-password"_s, [](GuiWindows&) { return std::make_unique<ConfigPasswordDialog>(); }},
        {u"message-box"_s,
         [](GuiWindows&) -> std::unique_ptr<QWidget> {
             return StandardMessageBox::Build(nullptr, {u"Saved successfully"_s, 64, u"k47105"_s, {}}, {});
         }},
        {u"date-picker"_s, [](GuiWindows&) { return std::make_unique<DateRangeDialog>(nowAsDate); }},
        {u"date-picker-utc"_s, datePickerUtc},
        {u"variable-picker"_s, variablePicker},
        {u"super-user-login"_s, superUserLogin},
        {u"help"_s,
         [](GuiWindows&) {
             auto viewer = std::make_unique<HelpViewer>();
             viewer->ShowPage(QUrl::fromLocalFile(gHelpFile + u"/12036.html"_s));
             return viewer;
         }},
    };
    return screens;
}

bool save(QWidget& window, const QString& path) {
    window.show();
    // Several rounds of events let layout and painting settle before the grab.
    for (int round = 0; round < 3; ++round)
        QApplication::processEvents();
    // The focus is cleared so no focus frame shows in the picture, and one more round repaints
    // without it.
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    QApplication::processEvents();
    return window.grab().save(path);
}

// A demo home with its configuration read, as the program starts in it.
bool prepareDemoHome(const QString& home) {
    StartupSettings settings;
    settings.appFolder = home;
    settings.exeName = u"k47105"_s;
    // Startup must report Ready, or no demo is created.
    if (RunStartup(settings) != StartupOutcome::Ready)
        return false;
    try {
        DemoInstallation demo(home, Now);
        demo.Create(DemoInstallation::FindDbScripts());
        // The date options are written in month-day-year order with a 24-hour clock. The import
        // range runs from the start of the day of the demo's first approval to Now, and the date
        // prompt is hidden.
        const auto configured = [](const QDateTime& at) { return at.toString(u"MM-dd-yyyy HH:mm:ss"_s); };
        gConfig->item(u"OPTIONS\\NOIU\\ASKFORDATES\\HIDE_UI"_s, u"TRUE"_s);
        gConfig->item(u"OPTIONS\\NOIU\\ASKFORDATES\\FIX_STARTDATE"_s,
                      configured(demo.FirstApproval().date().startOfDay()));
        gConfig->item(u"OPTIONS\\NOIU\\ASKFORDATES\\FIX_ENDDATE"_s, configured(Now));
    } catch (const CodedError& error) {
        std::fprintf(stderr, "The demo installation failed: %s\n", qPrintable(error.text()));
        return false;
    }
    // Help pages are read from the source tree, which the help screen relies on.
    gHelpFile = QStringLiteral(K47105_SOURCE_DIR) + u"/help"_s;
    return true;
}

} // namespace

// Fusion style and the installed icon theme give the pictures the same look on every machine.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setStyle(u"Fusion"_s);
    ThemeIcons::UseInstalledTheme();
    const QStringList arguments = app.arguments().mid(1);
    // --list is honoured only when it is the sole argument; it prints the names and exits 0
    // without building a home.
    if (arguments == QStringList{u"--list"_s}) {
        for (const Screen& screen : Screens())
            std::printf("%s\n", qPrintable(screen.name));
        return 0;
    }
    QString out = QStringLiteral(K47105_SOURCE_DIR) + u"/docs/screenshots"_s;
    // Only the exact pair --out DIR is accepted; any other arguments print the usage line and exit
    // 2.
    if (arguments.size() == 2 && arguments[0] == u"--out"_s)
        out = arguments[1];
    else if (!arguments.isEmpty()) {
        std::fputs("usage: k47105_screens [--out DIR] [--list]\n", stderr);
        return 2;
    }
    QDir().mkpath(out);

    QTemporaryDir home;
    GuiWindows windows;
    // The window set is installed before the demo home is prepared. An early return of 1 skips the
    // uninstall and release at the end.
    InstallWindows(&windows);
    if (!home.isValid() || !prepareDemoHome(home.path()))
        return 1;
    int failures = 0;
    for (const Screen& screen : Screens()) {
        // The window is destroyed at the end of each pass, so only one screen is open at a time.
        const std::unique_ptr<QWidget> window = screen.make(windows);
        const QString path = out + u'/' + screen.name + u".png"_s;
        if (window && save(*window, path)) {
            std::printf("%s\n", qPrintable(path));
        } else {
            std::fprintf(stderr, "Could not save %s\n", qPrintable(path));
            ++failures;
        }
    }
    InstallWindows(nullptr);
    ReleaseProcessObjects();
    // The exit code is 1 when any screen could not be built or saved.
    return failures == 0 ? 0 : 1;
}
