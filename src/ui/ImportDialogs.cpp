/*
 * Each function builds one dialog on the stack, runs it modally, and copies its result into the
 * caller's out-parameters only on Accept. On any other outcome it returns false and leaves them
 * untouched.
 */
#include "ui/ImportDialogs.h"

#include "model/VariableDetails.h"
#include "model/VariableGatherer.h"
#include "sql/ServerTime.h"
#include "tidewell/PasswordDecoding.h"
#include "tidewell/SuperUserCheck.h"
#include "tidewell/TimeZoneNames.h"
#include "ui/DateRangeDialog.h"
#include "ui/SuperUserLoginDialog.h"
#include "ui/VariablePickerDialog.h"

namespace ImportDialogs {

bool AskDateRange(QWidget* parent, OleDate& start, OleDate& end) {
    DateRangeDialog dialog(&OleDate::now, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    start = dialog.start();
    end = dialog.end();
    return true;
}

bool AskDateRangeUtc(QWidget* parent, qint32 collectorZoneId, double collectorOffsetMinutes,
                     double interfaceOffsetMinutes, OleDate& start, OleDate& end) {
    DateRangeUtcDialog::Zones zones;
    zones.collectorOffsetMinutes = collectorOffsetMinutes;
    zones.interfaceOffsetMinutes = interfaceOffsetMinutes;
    // The collector zone's name is read from its id before the dialog opens.
    zones.collectorName = ReadZoneNameSyncingServerClock(collectorZoneId);
    zones.interfaceName = DateRangeUtcDialog::WorkstationZoneName();
    // The server's clock is what the shortcuts count from.
    DateRangeUtcDialog dialog(zones, &TimeUtils::ServerNow, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Both ends are in UTC and truncated to whole seconds.
    start = dialog.utcStart();
    end = dialog.utcEnd();
    return true;
}

bool AskVariables(QWidget* parent, const VariableGatherer& full, std::unique_ptr<VariableGatherer>& chosen) {
    // The variable details are read in full before the picker is shown.
    VariablePickerDialog dialog(full, ReadVariableDetails(full), parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    chosen = dialog.chosenVariables();
    return true;
}

bool AskSuperUserCredentials(QWidget* parent, DbConnection& root, QString& userName) {
    // decoding and check live until this function returns, so they outlast the dialog that uses
    // check.
    const std::unique_ptr<PasswordDecoding> decoding = InstalledPasswordDecoding();
    const SuperUserCheck check(root, *decoding);
    SuperUserLoginDialog dialog(check, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    userName = dialog.userName();
    return true;
}

} // namespace ImportDialogs
