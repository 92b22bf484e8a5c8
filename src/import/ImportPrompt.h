#pragma once

#include "core/CoreWindows.h"

#include <QString>
#include <memory>

class DbConnection;
class ImportObserver;
class OleDate;
class VariableGatherer;

// Everything the core asks a person, with the questions of an interactive import added to those of
// the core. The windows implement it; the command line and the tests stand in. An import finds it
// on its request: a request without one (the service's) asks nobody and reports progress nowhere.
class ImportPrompt : public CoreWindows {
public:
    // Each returns false when the user cancelled.
    virtual bool AskSuperUserCredentials(DbConnection& root, QString& userName) = 0;
    virtual bool PickDateRange(OleDate& start, OleDate& end) = 0;
    virtual bool PickDateRangeUtc(qint32 collectorZoneId, double collectorOffsetMinutes,
                                  double interfaceOffsetMinutes, OleDate& start, OleDate& end) = 0;
    // The variable picker filled from the gatherer; the chosen variables as a reduced gatherer
    // (null when nothing was returned).
    virtual bool PickVariables(const VariableGatherer& full, std::unique_ptr<VariableGatherer>& chosen) = 0;

    // The progress display an import reports to; null when there is none.
    virtual ImportObserver* ImportProgress() { return nullptr; }
};
