#pragma once

#include "util/ZumDate.h"

#include <memory>
#include <optional>

class CommonVarGatherer;

// A date range given by the caller (the command line) in place of the date choice.
struct ImportDateRange {
    ZumDate start;
    ZumDate end;
};

enum class ImportOutcome {
    NotStarted, // refused or cancelled before the import run
    Succeeded,  // "Import was successful."
    Failed,     // "Import terminated with error(s)."
};

// The entry points of every import, interactive or scheduled.
ImportOutcome ImportAll(bool testMode, const std::optional<ImportDateRange>& givenRange = {});
ImportOutcome ImportSelected(bool testMode, const std::optional<ImportDateRange>& givenRange = {});

// Steps shared by both entries.
std::unique_ptr<CommonVarGatherer> GatherForImport();
void CheckCollectorVersion();
bool SelectDateRange(CommonVarGatherer& gatherer, const std::optional<ImportDateRange>& givenRange = {});
ImportOutcome RunImport(CommonVarGatherer& gatherer, bool testMode);
