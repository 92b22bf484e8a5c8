#pragma once

#include "util/OleDate.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <optional>

class CliWindows;

struct ImportArguments {
    bool testMode = false;
    std::optional<OleDate> from;
    std::optional<OleDate> to;
    std::optional<QList<QPair<QString, qint32>>> variables;
};

// `import --from D --to D [--test] [--variables F~ID,...]`, checked before start-up; prints what is
// wrong and gives nothing for a mistake. A date is "MM-dd-yyyy HH:mm:ss" or ISO 8601
// (2026-12-01, 2026-12-01T08:00:00).
std::optional<ImportArguments> ParseImportArguments(const QStringList& arguments);

// Returns the process exit code: 0 successful, 1 terminated with errors, 2 not started.
int RunImportCommand(const ImportArguments& arguments, CliWindows& windows);
