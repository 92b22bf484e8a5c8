#pragma once

#include "import/ImportPrompt.h"
#include "ui/StandardMessageBox.h"

#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>

class ConnectWindow;
class HelpViewer;
class QWidget;

// The windows' side of everything the core asks a person: message boxes, the configuration
// password, help pages, the connect window, the questions of an interactive import and its
// progress display.
class GuiWindows : public ImportPrompt {
public:
    // Shows one message box and returns the answer code; tests put a recorder in its place.
    using BoxShower = std::function<int(const MessageBoxRequest&)>;
    // Opens an address outside the program; false when nothing could (a server has no browser).
    using UrlOpener = std::function<bool(const QUrl&)>;

    GuiWindows();
    ~GuiWindows() override;

    // The window the modal windows open over (the main window).
    void setOwner(QWidget* owner) { mOwner = owner; }
    QWidget* owner() const { return mOwner; }
    void setBoxShower(BoxShower shower) { mShowBox = std::move(shower); }
    void setUrlOpener(UrlOpener opener) { mOpenUrl = std::move(opener); }
    void setImportProgress(ImportObserver* progress) { mProgress = progress; }

    // Web addresses and documents: the opener, else the help viewer.
    void OpenLink(const QUrl& url);
    HelpViewer& Help();

    int ShowMessageBox(const QString& prompt, int style, const std::optional<QString>& title,
                       const std::optional<QString>& helpFile, const std::optional<int>& context) override;
    bool AskConfigurationPassword() override;
    void ShowHelpPage(const QString& path) override;
    bool ConnectModal(DbConnection& connection, QString& errorText) override;
    void ShowConnectWindow(bool visible) override;
    bool AskSuperUserCredentials(DbConnection& root, QString& userName) override;
    bool PickDateRange(OleDate& start, OleDate& end) override;
    bool PickDateRangeUtc(qint32 collectorZoneId, double collectorOffsetMinutes,
                          double interfaceOffsetMinutes, OleDate& start, OleDate& end) override;
    bool PickVariables(const VariableGatherer& full, std::unique_ptr<VariableGatherer>& chosen) override;
    ImportObserver* ImportProgress() override { return mProgress; }

private:
    QPointer<QWidget> mOwner;
    BoxShower mShowBox;
    UrlOpener mOpenUrl;
    ImportObserver* mProgress = nullptr;
    std::unique_ptr<HelpViewer> mHelp;
    std::unique_ptr<ConnectWindow> mConnectWindow; // the one shown while connecting without waiting
};
