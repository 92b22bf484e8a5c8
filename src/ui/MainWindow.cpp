/*
 * Main window of the interactive mode. The constructor registers the window with the shared
 * GuiWindows as their owner and progress sink, binds the list to the activity model and fills the
 * status bar. Menus are built through addItem, and each tool bar button then mirrors a menu action
 * found by its object name. Import commands run synchronously inside an event handler while the
 * progress display pumps events. For that reason the import-locked actions are greyed on
 * runningChanged, a second run is refused and closing waits for the run to return.
 */
#include "ui/MainWindow.h"

#include "config/Configuration.h"
#include "core/HelpTopics.h"
#include "core/ProcessObjects.h"
#include "core/ProductInfo.h"
#include "import/ImportStartup.h"
#include "logging/MessageBoxHandler.h"
#include "tidewell/ConnectionRoutines.h"
#include "ui/AboutWindow.h"
#include "ui/ActivityListModel.h"
#include "ui/DialogParts.h"
#include "ui/ElidedLabel.h"
#include "ui/GuiWindows.h"
#include "ui/ImportProgressDisplay.h"
#include "ui/ThemeIcons.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QListView>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Object names set here are how buildToolBar finds menu actions again through findChild.
QAction* named(QAction* action, const QString& name) {
    action->setObjectName(name);
    return action;
}

} // namespace

MainWindow::MainWindow(GuiWindows& windows, QWidget* parent)
    : QMainWindow(parent)
    , mWindows(windows)
    , mList(new QListView(this))
    , mRecentActivity(new ElidedLabel(u"Most Recent Activity"_s, this))
    , mProgress(new ImportProgressDisplay(this)) {
    setObjectName(u"CommonUI"_s);
    setWindowTitle(Caption());
    setWindowIcon(ThemeIcons::Get(u"tidewell"_s));
    // Setting the window and its progress display as the shared windows' owner and progress sink
    // is undone in the destructor.
    mWindows.setOwner(this);
    mWindows.setImportProgress(mProgress);

    mList->setObjectName(u"lstActivityLog"_s);
    // The model is parented to the list and is deleted with it.
    mList->setModel(new ActivityListModel(mWindows.Activity(), mList));
    mList->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    mList->setToolTip(u"Interactive Activity Log"_s);
    mList->setAccessibleName(u"Activity Log"_s);
    mList->setUniformItemSizes(true);
    mList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mList->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Showing the new last line lays the whole list out again: done once for the lines that came
    // since the window last handled its events, never once per line.
    connect(mList->model(), &QAbstractItemModel::rowsInserted, this, [this] {
        if (mFollowPending)
            return;
        mFollowPending = true;
        QTimer::singleShot(0, this, [this] {
            mFollowPending = false;
            const int rows = mList->model()->rowCount();
            // The list may be empty by the time the timer fires, for example after it has been
            // cleared.
            if (rows == 0)
                return;
            const QModelIndex last = mList->model()->index(rows - 1, 0);
            mList->setCurrentIndex(last);
            mList->scrollTo(last);
        });
    });
    // Clicking a line copies its full text into the elided status label, where it can be read even
    // when the line is long.
    connect(mList, &QListView::clicked, this,
            [this](const QModelIndex& index) { mRecentActivity->setFullText(index.data().toString()); });
    setCentralWidget(mList);

    mRecentActivity->setObjectName(u"StatusBar1"_s);
    mRecentActivity->setAccessibleName(u"Most Recent Activity"_s);
    statusBar()->addWidget(mRecentActivity, 1);
    // A permanent widget sits at the right and is not hidden by temporary status messages.
    statusBar()->addPermanentWidget(mProgress);
    connect(mProgress, &ImportProgressDisplay::runningChanged, this, &MainWindow::updateActions);

    // buildToolBar must follow buildMenus because it looks the menu actions up by name.
    // updateActions then sets the first tooltips of the locked items.
    buildMenus();
    buildToolBar();
    addCancelShortcut();
    updateActions();
    resize(900, 600);
}

// The display is only unregistered if it is still the one the windows hold, so a newer
// registration is kept.
MainWindow::~MainWindow() {
    // The windows outlive this one: nothing may report to its progress display any more.
    if (mWindows.ImportProgress() == mProgress)
        mWindows.setImportProgress(nullptr);
}

QString MainWindow::Caption() {
    return ProductInfo::ProductId + u' ' + ProductInfo::Description + u" v"_s + ProductInfo::VersionText() +
           u" - Interactive Mode"_s;
}

// Without a command the action stays disabled. Its tooltip and status tip explain why, and a tool
// bar button that follows the action appends that status tip.
QAction* MainWindow::addItem(QMenu* menu, const QString& name, const QString& caption,
                             std::function<void()> command) {
    QAction* action = named(menu->addAction(caption), name);
    menu->setToolTipsVisible(true); // a greyed item's tip says why
    if (command) {
        connect(action, &QAction::triggered, this, std::move(command));
    } else {
        action->setEnabled(false);
        const QString why =
            u"\""_s + DialogParts::SpokenName(caption) + u"\" comes with a later version of k47105."_s;
        action->setToolTip(why);
        action->setStatusTip(why);
    }
    return action;
}

void MainWindow::addHelpItem(QMenu* menu, const QString& name, const QString& caption, const QString& topic) {
    addItem(menu, name, caption, [topic] { ShowHelpTopic(topic); });
}

void MainWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(u"&File"_s);
    file->setObjectName(u"mnuFile"_s);
    // lockDuringImport records the action so that updateActions greys it while a run is active.
    lockDuringImport(
        addItem(file, u"mnuFileImportAll"_s, u"Import &All"_s, [this] { runImport(false, false); }));
    lockDuringImport(addItem(file, u"mnuFileImportVariables"_s, u"Import For Selected &Variables"_s,
                             [this] { runImport(true, false); }));
    file->addSeparator();
    // Exit goes through close, so closeEvent's handling of a running import applies to it too.
    addItem(file, u"mnuExit"_s, u"E&xit"_s, [this] { close(); });

    QMenu* settings = menuBar()->addMenu(u"&Configuration"_s);
    settings->setObjectName(u"mnuSettings"_s);
    // These items get no command, so addItem leaves them disabled.
    addItem(settings, u"mnuMorvellSettings"_s, u"&Connection to Tidewell"_s);
    addItem(settings, u"mnuCollector"_s, u"Co&llector Configuration"_s);
    addItem(settings, u"mnuSourceSettings"_s, u"&Source Configuration"_s);
    addItem(settings, u"mnuNtConfig"_s, u"Automated &Import Configuration"_s);
    addItem(settings, u"mnuMorvellOptions"_s, u"&Advanced Configuration"_s);
    settings->addSeparator();
    lockDuringImport(
        addItem(settings, u"mnuSaveConfig"_s, u"Sa&ve All Configuration"_s, [this] { saveConfiguration(); }));

    QMenu* automated = menuBar()->addMenu(u"&Automated Import"_s);
    automated->setObjectName(u"mnuNTmain"_s);
    addItem(automated, u"mnuNTActLog"_s, u"&Activity Log View"_s);
    addItem(automated, u"mnuNTstatus"_s, u"&Status And Control"_s);
    addItem(automated, u"mnuLastRun"_s, u"&Last Run Dates"_s);

    QMenu* test = menuBar()->addMenu(u"&Test"_s);
    test->setObjectName(u"mnuTest"_s);
    addItem(test, u"mnuTestSource"_s, u"&Source Read Test"_s);
    test->addSeparator();
    addItem(test, u"mnuTestTidewellCnn"_s, u"Test Connection to Tidewell"_s,
            [] { TestTidewellConnection(); });
    lockDuringImport(
        addItem(test, u"mnuTestImportAll"_s, u"Test Import All"_s, [this] { runImport(false, true); }));
    lockDuringImport(addItem(test, u"mnuTestSelectedVars"_s, u"Test Import For Selected &Variables"_s,
                             [this] { runImport(true, true); }));

    QMenu* utilities = menuBar()->addMenu(u"&Utilities"_s);
    utilities->setObjectName(u"mnuUtilities"_s);
    addItem(utilities, u"mnuUploadDef"_s, u"Upload definition file to Tidewell"_s);

    QMenu* support = menuBar()->addMenu(u"&Support"_s);
    support->setObjectName(u"mnuSupport"_s);
    addItem(support, u"mnuSupReleaseNotes"_s, u"&Release Notes on the Web"_s, [this] {
        openWebLink(u"Open the release notes of this interface in your web browser?\n\n"
                    u"No information about this computer is transmitted."_s,
                    std::nullopt, HelpTopics::WebReleaseNotes);
    });
    addItem(support, u"mnuSupUpdates"_s, u"Check for New &Updates on the Web"_s, [this] {
        openWebLink(u"Open the support page for product 47105 in your web browser to look for new update "
                    u"packages?\n\nNo information about this computer is transmitted."_s,
                    u"Check New Update Packages"_s, HelpTopics::WebUpdates);
    });

    QMenu* help = menuBar()->addMenu(u"&Help"_s);
    help->setObjectName(u"mnuHelp"_s);
    addHelpItem(help, u"mnuContent"_s, u"&Contents"_s, HelpTopics::Contents);
    QMenu* chapters = help->addMenu(u"Cha&pters"_s);
    chapters->setObjectName(u"mnuChapters"_s);
    addHelpItem(chapters, u"mnuStepbyStep"_s, u"Step-by-step Configuration Instructions"_s,
                HelpTopics::StepByStep);
    addHelpItem(chapters, u"mnuChapIntro"_s, u"Introduction"_s, HelpTopics::Introduction);
    addHelpItem(chapters, u"mnuHelpHowTo"_s, u"How To's"_s, HelpTopics::HowTo);
    addHelpItem(chapters, u"mnuHelpMain"_s, u"Main Menu"_s, HelpTopics::MainMenu);
    QMenu* releaseNotes = chapters->addMenu(u"Release Notes"_s);
    releaseNotes->setObjectName(u"mnuHelpRN"_s);
    addHelpItem(releaseNotes, u"mnuRNinterface"_s, u"Interface"_s, HelpTopics::InterfaceReleaseNotes);
    addHelpItem(releaseNotes, u"mnuRNType"_s, u"Type"_s, HelpTopics::TypeReleaseNotes);
    addHelpItem(releaseNotes, u"mnuRNplatform"_s, u"Platform"_s, HelpTopics::PlatformReleaseNotes);
    addHelpItem(chapters, u"mnuChapInterTopics"_s, u"Interface Specific Topics"_s,
                HelpTopics::InterfaceTopics);
    help->addSeparator();
    addItem(help, u"mnuAbout"_s, u"&About"_s, [this] { showAbout(); });
}

void MainWindow::buildToolBar() {
    QToolBar* bar = addToolBar(u"Tool Bar"_s);
    bar->setObjectName(u"myToolBar"_s);
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Each button is a new action keyed by its icon name and tied to the menu action passed as
    // same.
    const auto button = [this, bar](const QString& key, const QString& caption, const QString& tip,
                                    QAction* same) {
        QAction* action = named(bar->addAction(ThemeIcons::Get(key), caption), key);
        // Qt drops a trailing "..." from the text it shows on a tool button.
        action->setIconText(caption);
        action->setToolTip(tip.isEmpty() ? caption : tip);
        // The button is greyed with its item, and tells why as the item does.
        const auto follow = [action, same, tip = action->toolTip()] {
            action->setEnabled(same->isEnabled());
            action->setToolTip(
                same->isEnabled() || same->statusTip().isEmpty() ? tip : tip + u": "_s + same->statusTip());
        };
        follow();
        // The button triggers the menu action, so both run the same command.
        connect(action, &QAction::triggered, same, &QAction::trigger);
        connect(same, &QAction::changed, action, follow);
    };
    const auto item = [this](const QString& name) { return findChild<QAction*>(name); };
    button(u"wizard"_s, u"Import All"_s, u"Imports Data For a Specified Date Range"_s,
           item(u"mnuFileImportAll"_s));
    button(u"selectvar"_s, u"Import For Vars"_s, u"Imports Data For a Set of Variables"_s,
           item(u"mnuFileImportVariables"_s));
    button(u"setup"_s, u"Activity Log View"_s, {}, item(u"mnuNTActLog"_s));
    button(u"help"_s, u"Help"_s, u"Displays Interface Documentation and Help"_s, item(u"mnuContent"_s));
    button(u"tidewell"_s, u"About ..."_s, u"Displays Information about this interface version"_s,
           item(u"mnuAbout"_s));
    button(u"exit"_s, u"Exit"_s, u"Exists Application"_s, item(u"mnuExit"_s));
}

// Outside a run the tooltip is the item text without its accelerator marker, so "Import &All"
// becomes "Import All". Each change emits QAction::changed, which the tool bar buttons follow.
void MainWindow::updateActions() {
    const bool running = ImportRunning();
    const QString why =
        running ? u"Waits until the running import has stopped (Cancel Import or Esc)."_s : QString();
    for (QAction* action : std::as_const(mImportLocked)) {
        action->setEnabled(!running);
        action->setStatusTip(why);
        action->setToolTip(running ? why : action->text().remove(u'&'));
    }
}

void MainWindow::addCancelShortcut() {
    // Escape stops a running import wherever the focus is in this window (the menu bar included,
    // once it has left its keyboard mode), as "Cancel Import" does.
    auto* cancel = new QAction(u"Cancel Import"_s, this);
    cancel->setObjectName(u"actCancelImport"_s);
    cancel->setShortcut(Qt::Key_Escape);
    cancel->setShortcutContext(Qt::WindowShortcut);
    // The action is enabled only between Begin and End, through runningChanged.
    cancel->setEnabled(false);
    connect(cancel, &QAction::triggered, mProgress, &ImportProgressDisplay::RequestCancel);
    connect(mProgress, &ImportProgressDisplay::runningChanged, cancel, &QAction::setEnabled);
    addAction(cancel);
}

void MainWindow::reportTestImport(bool atEnd) {
    // As the command line does: a test import says first and last that it wrote nothing.
    if (!mTestImport)
        return;
    if (atEnd)
        mWindows.Activity().Add(u"TEST IMPORT: nothing was written; an import would write "_s +
                                QString::number(mProgress->ValuesWritten()) + u" value(s)."_s);
    else
        mWindows.Activity().Add(u"TEST IMPORT: nothing is written to Tidewell; the lines below show what an "
                                u"import would write."_s);
}

bool MainWindow::ImportRunning() const {
    return mProgress->Running();
}

// Truncating to qint16 means a stored 65536 counts as 0, which is not designated. A value that
// throws leaves designated true, so no warning appears.
void MainWindow::Load() {
    ClearActivityList();
    ReportActivity(u"Configuration loaded from "_s + gConfig->path(), 0);
    bool designated = true;
    try {
        designated = static_cast<qint16>(gConfig->Integer(u"TIDEWELL\\R7_SERVER_INTERFACE_ID"_s)) != 0;
    } catch (...) {
        // A value that is no number is reported where the collector is read.
    }
    if (!designated) {
        mWindows.Activity().Add(u"WARNING : No designation has been made for this collector instance. Use "
                                u"'Configuration\\Collector Configuration' to set it."_s);
        mWindows.Activity().Add(
            u"Go to 'Help\\Chapters\\Step-by-step Configuration Instructions' for configuration help"_s);
    }
}

// Import returns only after the whole run, because the progress display handles events between
// records.
void MainWindow::runImport(bool selectedVariables, bool testMode) {
    // The run handles this window's events between records: a second command must wait for it.
    if (ImportRunning())
        return;
    ImportRequest request;
    request.mode = ImportMode::Interactive;
    request.testMode = testMode;
    request.selectedVariables = selectedVariables;
    request.prompt = &mWindows;
    // mTestImport must be set before the first report, since reportTestImport checks it. Begin
    // follows that report.
    mTestImport = testMode;
    mProgress->setTestMode(testMode);
    reportTestImport(false);
    mProgress->Begin();
    const auto end = [this] {
        reportTestImport(true);
        mTestImport = false;
        mProgress->End();
    };
    // The end step runs on both the normal path and the exception path, so the display never stays
    // in the running state. The exception is then rethrown.
    try {
        Import(request);
    } catch (...) {
        end();
        throw;
    }
    end();
    // A close that was requested during the run is carried out now that the run has returned.
    if (mExitAfterImport)
        close();
}

void MainWindow::saveConfiguration() {
    if (SaveConfiguration())
        gMsgBox->Show(u"Saved successfully"_s, MessageBoxHandler::vbInformation);
    else
        gMsgBox->Show(u"Unable to save configuration"_s, MessageBoxHandler::vbExclamation);
}

void MainWindow::openWebLink(const QString& question, const std::optional<QString>& title,
                             const QString& topic) {
    // Cancel stops here. A nullopt title passes no title to the message box handler.
    if (gMsgBox->Show(question, MessageBoxHandler::vbOKCancel | MessageBoxHandler::vbQuestion, title) ==
        MessageBoxHandler::vbCancel)
        return;
    // The page is a local file, made from the help folder, the topic and ".html", turned into an
    // absolute path.
    mWindows.OpenLink(
        QUrl::fromLocalFile(QFileInfo(gHelpFile + u'/' + topic + u".html"_s).absoluteFilePath()));
}

void MainWindow::showAbout() {
    // Modal on the stack, and destroyed when exec returns.
    AboutWindow about(mWindows, this);
    about.exec();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (ImportRunning()) {
        // The run is inside this window's event handling: stop it, and end once it has returned.
        mExitAfterImport = true;
        mProgress->RequestCancel();
        event->ignore();
        return;
    }
    event->accept();
    // closed is emitted only when the window really closes.
    emit closed();
}
