#include "ui/ImportDialogs.h"

#include "tidewell/PasswordDecoding.h"
#include "tidewell/SuperUserCheck.h"
#include "ui/SuperUserLoginDialog.h"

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

bool AskSuperUserCredentials(QWidget* parent, DbConnection& root, QString& userName) {
    const std::unique_ptr<PasswordDecoding> decoding = InstalledPasswordDecoding();
    const SuperUserCheck check(root, *decoding);
    SuperUserLoginDialog dialog(check, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    userName = dialog.userName();
    return true;
}

} // namespace ImportDialogs
