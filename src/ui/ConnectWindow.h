#pragma once

#include <QDialog>

class ActivityLog;
class DbConnection;

// "Connecting to Tidewell...": a heading, a busy bar, no buttons; the user cannot close it.
// The connection opens on this thread, so the window is painted before the blocking open.
class ConnectWindow : public QDialog {
    Q_OBJECT
public:
    explicit ConnectWindow(QWidget* parent = nullptr);

    // Shown modally: opens the connection once the window is up, its progress lines going to the
    // activity list only; returns the outcome, with the error text on failure.
    bool ConnectModal(ActivityLog& activity, DbConnection& connection, QString& errorText);
    // Shown without waiting while the caller connects; destroying the window hides it.
    void ShowWhileConnecting();

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void paintNow();

    bool mClosable = false;
};
