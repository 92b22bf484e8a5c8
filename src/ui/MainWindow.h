#pragma once

#include <QList>
#include <QMainWindow>
#include <functional>
#include <optional>

class ElidedLabel;
class GuiWindows;
class ImportProgressDisplay;
class QListView;
class QMenu;

// The interactive mode's one main window: the activity list, and every interactive command in
// its menus and tool bar. Closing it ends the program, without saving.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // windows: installed as the process's windows; the window is their owner and progress display.
    explicit MainWindow(GuiWindows& windows, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Starts the list: where the configuration came from, and the warning when no collector is designated.
    void Load();
    static QString Caption();

    ImportProgressDisplay& Progress() { return *mProgress; }
    bool ImportRunning() const;

signals:
    // The window was closed or Exit was chosen: the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // An action of a menu; triggered runs the command, or it stays disabled until its window exists.
    QAction* addItem(QMenu* menu, const QString& name, const QString& caption,
                     std::function<void()> command = {});
    void addHelpItem(QMenu* menu, const QString& name, const QString& caption, const QString& topic);
    void buildMenus();
    void buildToolBar();
    void addCancelShortcut();
    void reportTestImport(bool atEnd);
    void lockDuringImport(QAction* action) { mImportLocked.append(action); }
    void updateActions();

    void runImport(bool selectedVariables, bool testMode);
    void saveConfiguration();
    void openWebLink(const QString& question, const std::optional<QString>& title, const QString& topic);
    void showAbout();

    GuiWindows& mWindows;
    QListView* mList;
    ElidedLabel* mRecentActivity;
    ImportProgressDisplay* mProgress;
    QList<QAction*> mImportLocked;
    bool mExitAfterImport = false;
    bool mTestImport = false;
    bool mFollowPending = false; // the last line is to be shown
};
