#include "ui/ImportDialogs.h"

// Placeholders until the windows exist: every question counts as cancelled.
namespace ImportDialogs {

bool AskDateRange(QWidget*, OleDate&, OleDate&) {
    return false;
}

bool AskDateRangeUtc(QWidget*, qint32, double, double, OleDate&, OleDate&) {
    return false;
}

bool AskVariables(QWidget*, const VariableGatherer&, std::unique_ptr<VariableGatherer>&) {
    return false;
}

bool AskSuperUserCredentials(QWidget*, DbConnection&, QString&) {
    return false;
}

} // namespace ImportDialogs
