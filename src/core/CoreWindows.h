#pragma once

#include "logging/ActivityLog.h"
#include "logging/MessageBoxPrompt.h"

#include <QString>
#include <memory>
#include <optional>

class DbConnection;

// What the core needs from a window system. The GUI implements it with real windows;
// service mode and the command line install implementations without windows.
// Its message boxes are shown only through the message box handler (gMsgBox), which keeps
// silent runs silent.
class CoreWindows : public MessageBoxPrompt {
public:
    virtual ~CoreWindows() = default;

    // Activity list of the main window: its display listens to the log's signals.
    ActivityLog& Activity() { return mActivity; }

    // Modal configuration password prompt; false when the user cancelled.
    virtual bool AskConfigurationPassword() = 0;

    // Opens a help page (a file path); failures are ignored.
    virtual void ShowHelpPage(const QString& path) = 0;

    // The modal connect window: shows its progress lines, connects with OpenConnectionDirect and
    // returns the outcome, with the error text on failure.
    virtual bool ConnectModal(DbConnection& connection, QString& errorText) = 0;
    // The connect window shown without waiting while the caller connects.
    virtual void ShowConnectWindow(bool visible) = 0;

private:
    ActivityLog mActivity;
};
