#pragma once

#include <QString>
#include <memory>

class DbConnection;
class OleDate;
class QWidget;
class VariableGatherer;

// The modal windows an interactive import opens. Each returns false when the user cancelled.
namespace ImportDialogs {

bool AskDateRange(QWidget* parent, OleDate& start, OleDate& end);
bool AskDateRangeUtc(QWidget* parent, qint32 collectorZoneId, double collectorOffsetMinutes,
                     double interfaceOffsetMinutes, OleDate& start, OleDate& end);
// chosen: the picked variables as a reduced gatherer (holding no variable when none was picked).
bool AskVariables(QWidget* parent, const VariableGatherer& full, std::unique_ptr<VariableGatherer>& chosen);
// root: the open Tidewell root connection the credentials are checked over.
bool AskSuperUserCredentials(QWidget* parent, DbConnection& root, QString& userName);

} // namespace ImportDialogs
