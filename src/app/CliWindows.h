#pragma once

#include "app/CliProgress.h"
#include "import/ImportPrompt.h"

#include <QList>
#include <QPair>

// The command line's stand-in for windows: activity goes to stdout, questions are answered
// without asking (the configuration password comes from K47105_CONFIG_PASSWORD or a terminal).
class CliWindows : public ImportPrompt {
public:
    CliWindows();

    bool AskConfigurationPassword() override;
    int ShowMessageBox(const QString& prompt, int style, const std::optional<QString>& title,
                       const std::optional<QString>& helpFile, const std::optional<int>& context) override;
    void ShowHelpPage(const QString& path) override;
    bool ConnectModal(DbConnection& connection, QString& errorText) override;
    void ShowConnectWindow(bool) override {}
    bool AskSuperUserCredentials(DbConnection& root, QString& userName) override;
    bool PickDateRange(OleDate& start, OleDate& end) override;
    bool PickDateRangeUtc(qint32, double, double, OleDate& start, OleDate& end) override;
    bool PickVariables(const VariableGatherer& full, std::unique_ptr<VariableGatherer>& chosen) override;
    // On stderr: in place on a terminal, plain lines otherwise.
    CliProgress* ImportProgress() override { return &mProgress; }

    // Off for the service's run: its activity goes to the log only, as in the service.
    void ShowActivity(bool shown) { mShowActivity = shown; }

    // What the command line gives in place of the variable picker.
    void setVariableSelection(QList<QPair<QString, qint32>> selection) { mSelection = std::move(selection); }

private:
    void printActivity(const QString& line);

    bool mShowActivity = true;
    CliProgress mProgress;
    QList<QPair<QString, qint32>> mSelection;
};
