#pragma once

#include <QStringList>

class CliWindows;

// `import --from D --to D [--test] [--variables F~ID,...]`; returns the process exit code:
// 0 successful, 1 terminated with errors, 2 not started.
int RunImportCommand(const QStringList& arguments, CliWindows& windows);
