#pragma once

#include "util/OleDate.h"

class ImportPrompt;

#include <optional>

// A date range given by the caller (the command line) in place of the date choice.
struct ImportDateRange {
    OleDate start;
    OleDate end;
};

// Who asked for an import: the service's scheduled run, a person at the windows, or the command line.
enum class ImportMode {
    Service,
    Interactive,
    CommandLine,
};

// What one import run is asked to do. The run reads its mode from here, never from process state.
struct ImportRequest {
    ImportMode mode = ImportMode::Interactive;
    bool testMode = false;
    // Given in place of the date choice.
    std::optional<ImportDateRange> range;
    // The variables a person picks, in place of every linked variable.
    bool selectedVariables = false;
    // Who answers the questions of an interactive import and watches its progress; none: nobody
    // is asked (every question counts as cancelled).
    ImportPrompt* prompt = nullptr;

    // The service's run: its own date range, last-run dates stored, nobody to ask.
    bool isService() const { return mode == ImportMode::Service; }
};
