/*
 * Answers the core's questions with Qt windows opened over mOwner. Message boxes go through a
 * replaceable shower, and links go through a replaceable opener that falls back to the help
 * viewer. Help pages open in one lazily created viewer, or, while a modal window is open, in a
 * viewer owned by that window. The modal dialogs live on the stack for one call each; only the
 * no-wait connect window is kept, in mConnectWindow, until hidden.
 */
#include "ui/GuiWindows.h"

#include "core/ProcessObjects.h"
#include "core/ProductInfo.h"
#include "ui/ConfigPasswordDialog.h"
#include "ui/ConnectWindow.h"
#include "ui/HelpViewer.h"
#include "ui/ImportDialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>

using namespace Qt::StringLiterals;

GuiWindows::GuiWindows()
    : mShowBox([this](const MessageBoxRequest& request) {
        // The help callback does something only when the request carries a help page.
        return StandardMessageBox::Run(mOwner, request, [this, page = request.helpPage] {
            if (page)
                ShowHelpPage(*page);
        });
    })
    , mOpenUrl([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {}

GuiWindows::~GuiWindows() = default;

int GuiWindows::ShowMessageBox(const QString& prompt, int style, const std::optional<QString>& title,
                               const std::optional<QString>& helpFile, const std::optional<int>& context) {
    MessageBoxRequest request{prompt, style, title.value_or(ProductInfo::ApplicationTitle), std::nullopt};
    if (style & StandardMessageBox::HelpButtonFlag) {
        const QString folder = helpFile.value_or(gHelpFile);
        // For example, folder "help" and context 42 give "help/42.html"; with no context the page
        // is 0.html.
        request.helpPage = folder + u'/' + QString::number(context.value_or(0)) + u".html"_s;
    }
    return mShowBox(request);
}

bool GuiWindows::AskConfigurationPassword() {
    ConfigPasswordDialog dialog(mOwner);
    dialog.exec();
    // The dialog starts out as cancelled, so closing it without a password returns false.
    return !dialog.CancelPressed();
}

HelpViewer& GuiWindows::Help() {
    // A modal window blocks every window but its own: help asked for while one is open is a window
    // of its own, shown over it, usable while it is open and closed with it.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        // Only direct children are searched, so each modal window reuses the one viewer it owns.
        auto* viewer = modal->findChild<HelpViewer*>(QString(), Qt::FindDirectChildrenOnly);
        // The new viewer is parented to the modal window and is destroyed with it.
        return viewer ? *viewer : *new HelpViewer(modal);
    }
    if (!mHelp)
        mHelp = std::make_unique<HelpViewer>();
    return *mHelp;
}

void GuiWindows::ShowHelpPage(const QString& path) {
    // A relative path is resolved against the current directory.
    Help().ShowPage(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

void GuiWindows::OpenLink(const QUrl& url) {
    // With no opener set, or when it fails, the help viewer shows the address as a notice.
    if (!mOpenUrl || !mOpenUrl(url))
        Help().ShowPage(url);
}

bool GuiWindows::ConnectModal(DbConnection& connection, QString& errorText) {
    ConnectWindow window(mOwner);
    return window.ConnectModal(Activity(), connection, errorText);
}

void GuiWindows::ShowConnectWindow(bool visible) {
    if (!visible) {
        // Destroying the window hides it.
        mConnectWindow.reset();
        return;
    }
    // Assigning destroys any window shown earlier.
    mConnectWindow = std::make_unique<ConnectWindow>(mOwner);
    mConnectWindow->ShowWhileConnecting();
}

bool GuiWindows::AskSuperUserCredentials(DbConnection& root, QString& userName) {
    return ImportDialogs::AskSuperUserCredentials(mOwner, root, userName);
}

bool GuiWindows::PickDateRange(OleDate& start, OleDate& end) {
    return ImportDialogs::AskDateRange(mOwner, start, end);
}

bool GuiWindows::PickDateRangeUtc(qint32 collectorZoneId, double collectorOffsetMinutes,
                                  double interfaceOffsetMinutes, OleDate& start, OleDate& end) {
    return ImportDialogs::AskDateRangeUtc(mOwner, collectorZoneId, collectorOffsetMinutes,
                                          interfaceOffsetMinutes, start, end);
}

bool GuiWindows::PickVariables(const VariableGatherer& full, std::unique_ptr<VariableGatherer>& chosen) {
    return ImportDialogs::AskVariables(mOwner, full, chosen);
}
