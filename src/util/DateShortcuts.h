#pragma once

#include "util/OleDate.h"

#include <QString>
#include <QStringList>
#include <optional>

// The named date ranges the import's date pickers offer ("YESTERDAY AND TODAY", "LAST 7 DAYS", ...),
// each worked out from a reference time.
namespace DateShortcuts {

struct Range {
    OleDate start;
    OleDate end;
};

// The names in the order the pickers list them.
const QStringList& Names();
// The entry selected when a picker opens: "YESTERDAY AND TODAY".
constexpr int DefaultIndex = 3;

// The range of a name (any case; "QUARTER" is accepted for "QUATER"), from the reference time now;
// nullopt for a name that is not a shortcut.
std::optional<Range> RelativeDateRange(const QString& name, const OleDate& now);

} // namespace DateShortcuts
