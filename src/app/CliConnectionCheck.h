#pragma once

#include <QString>
#include <optional>

// What a new installation lacks before it can reach Tidewell: the hint when the data source is
// still the placeholder of a fresh configuration.
std::optional<QString> TidewellNotConfigured();

// `test-connection`: Tidewell, then the LIMS, one result line each; 0 when both connect, else 1.
int RunTestConnectionCommand();
