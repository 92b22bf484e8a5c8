#pragma once

#include "common/CoreWindows.h"

// The command line's stand-in for windows: activity goes to stdout, questions are answered
// without asking (the configuration password comes from K47105_CONFIG_PASSWORD or a terminal).
class CliWindows : public CoreWindows {
public:
    int ActivityCount() const override { return mCount; }
    void AppendActivity(const QString& line) override;
    void ClearActivityList() override { mCount = 0; }
    bool AskConfigurationPassword() override;
    int ShowMessageBox(const QString& prompt, int style, const std::optional<QString>& title,
                       const std::optional<QString>& helpFile, const std::optional<int>& context) override;
    void ShowHelpPage(const QString& path) override;
    bool ConnectModal(DbConnection& connection, QString& errorText) override;
    void ShowConnectWindow(bool) override {}

private:
    int mCount = 0;
};
