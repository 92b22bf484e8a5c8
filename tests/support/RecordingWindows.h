/*
 * Stands in for the import prompt in tests: each call either records what it was asked to show in
 * a public list or returns an answer the test preset in a field. The constructor subscribes to the
 * activity log, so lines gathers every added line and a clear empties lines and adds one to
 * clears. A test sets fields such as acceptPassword, pickRange, superUser or selection before
 * running the code under test, then checks lines, boxes, helpPages and the counters.
 */
#pragma once

#include "import/ImportPrompt.h"
#include "model/VariableGatherer.h"
#include "util/OleDate.h"

#include <QStringList>

// A window system for tests: records what the core shows and answers with preset outcomes.
class RecordingWindows : public ImportPrompt {
public:
    RecordingWindows() {
        QObject::connect(&Activity(), &ActivityLog::lineAdded,
                         [this](const QString& line) { lines << line; });
        QObject::connect(&Activity(), &ActivityLog::cleared, [this] {
            lines.clear();
            ++clears;
        });
    }

    bool AskConfigurationPassword() override {
        ++passwordPrompts;
        return acceptPassword;
    }
    int ShowMessageBox(const QString& prompt, int, const std::optional<QString>&,
                       const std::optional<QString>&, const std::optional<int>&) override {
        boxes << prompt;
        return 1;
    }
    void ShowHelpPage(const QString& path) override { helpPages << path; }
    bool ConnectModal(DbConnection&, QString&) override { return false; }
    void ShowConnectWindow(bool) override {}
    bool AskSuperUserCredentials(DbConnection&, QString& userName) override {
        // An empty superUser makes the prompt report no credentials given, leaving userName empty.
        userName = superUser;
        return !superUser.isEmpty();
    }
    bool PickDateRange(OleDate& start, OleDate& end) override {
        start = rangeStart;
        end = rangeEnd;
        return pickRange;
    }
    bool PickDateRangeUtc(qint32, double, double, OleDate& start, OleDate& end) override {
        // The UTC form ignores the zone and day bounds it is given and hands back the same preset
        // range.
        return PickDateRange(start, end);
    }
    bool PickVariables(const VariableGatherer& full, std::unique_ptr<VariableGatherer>& chosen) override {
        if (!pickVariables)
            return false;
        // An empty selection still counts as a pick: chosen is set to null and the call returns
        // true.
        chosen = selection.isEmpty() ? nullptr : VariableGatherer::BuildReduced(full, selection);
        return true;
    }

    QStringList lines;
    QStringList boxes;
    QStringList helpPages;
    int clears = 0;
    int passwordPrompts = 0;
    bool acceptPassword = true;
    QString superUser;
    bool pickRange = false;
    OleDate rangeStart;
    OleDate rangeEnd;
    bool pickVariables = false;
    VariableGatherer::Selection selection;
};
