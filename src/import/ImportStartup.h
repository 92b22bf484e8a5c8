#pragma once

#include "import/ImportRequest.h"

#include <memory>

class VariableGatherer;

enum class ImportOutcome {
    NotStarted, // refused or cancelled before the import run
    Succeeded,  // "Import was successful."
    Failed,     // "Import terminated with error(s)."
};

// The front door of every import, interactive or scheduled: ImportSelected when the request
// asks for picked variables, else ImportAll.
ImportOutcome Import(const ImportRequest& request);
ImportOutcome ImportAll(const ImportRequest& request);
ImportOutcome ImportSelected(const ImportRequest& request);

// Steps shared by both entries.
// The gatherer of the run; null when the import stops first, with stopped telling how (Failed
// when what the run needs from Tidewell, such as the last-run dates, could not be read).
std::unique_ptr<VariableGatherer> GatherForImport(const ImportRequest& request, ImportOutcome& stopped);
void CheckCollectorVersion();
bool SelectDateRange(VariableGatherer& gatherer, const ImportRequest& request);
ImportOutcome RunImport(VariableGatherer& gatherer, const ImportRequest& request);
