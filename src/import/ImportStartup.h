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
std::unique_ptr<VariableGatherer> GatherForImport(const ImportRequest& request);
void CheckCollectorVersion();
bool SelectDateRange(VariableGatherer& gatherer, const ImportRequest& request);
ImportOutcome RunImport(VariableGatherer& gatherer, const ImportRequest& request);
