/*
 * Answers the import's prompts on the command line. Activity lines go to stdout, and messages go
 * to stderr with the default answer for their style. Prompts the command line cannot answer
 * (super-user credentials, a date range) print why and decline. Activity shares the terminal with
 * the progress line on stderr, so each activity line hides the progress and then shows it again.
 * The variable picker is answered from the list given to setVariableSelection.
 */
#include "app/CliWindows.h"

#include "app/TerminalInput.h"
#include "core/ProcessObjects.h"
#include "logging/MessageBoxHandler.h"
#include "model/VariableGatherer.h"
#include "sql/DbConnection.h"
#include "tidewell/ConnectionRoutines.h"

#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;

CliWindows::CliWindows()
    : mProgress(stderr, isatty(STDERR_FILENO) != 0) {
    QObject::connect(&Activity(), &ActivityLog::lineAdded,
                     [this](const QString& line) { printActivity(line); });
}

void CliWindows::printActivity(const QString& line) {
    if (!mShowActivity)
        return;
    mProgress.Hide();
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
    mProgress.Show();
}

// The environment variable wins over the terminal. Without either, stdin that is not a terminal
// cannot be asked, so it fails at once. A cancelled hidden read checks an empty password.
bool CliWindows::AskConfigurationPassword() {
    QString password;
    if (qEnvironmentVariableIsSet("K47105_CONFIG_PASSWORD"))
        password = qEnvironmentVariable("K47105_CONFIG_PASSWORD");
    else if (isatty(STDIN_FILENO))
        password =
            ReadHiddenLine(u"Configuration is password protected.\nCurrent Password: "_s).value_or(QString());
    else {
        std::fputs("The configuration is password protected: set K47105_CONFIG_PASSWORD.\n", stderr);
        return false;
    }
    if (IsConfigurationPassword(password))
        return true;
    std::fputs("Provided Current Password is invalid\n", stderr);
    return false;
}

int CliWindows::ShowMessageBox(const QString& prompt, int style, const std::optional<QString>& title,
                               const std::optional<QString>&, const std::optional<int>&) {
    mProgress.Hide();
    if (title)
        std::fputs(qPrintable(*title + u": "_s), stderr);
    std::fputs(qPrintable(prompt + u'\n'), stderr);
    // The progress line stays hidden here until its next draw puts it back.
    return MessageBoxHandler::DefaultAnswer(style);
}

void CliWindows::ShowHelpPage(const QString& path) {
    std::fputs(qPrintable(u"Help: "_s + path + u'\n'), stderr);
}

bool CliWindows::ConnectModal(DbConnection& connection, QString& errorText) {
    // The connect window's lines go to the activity list only, never to the log.
    Activity().Add(u"Connecting to Tidewell server '"_s + connection.DataSource() + u"' ..."_s);
    const bool opened = OpenConnectionDirect(connection, errorText);
    Activity().Add(opened ? u"Connection to Tidewell was established."_s
                          : u"Failed to Connect to Tidewell."_s);
    return opened;
}

bool CliWindows::AskSuperUserCredentials(DbConnection&, QString&) {
    std::fputs("This installation asks for Tidewell super-user credentials before an interactive import "
               "(OPTIONS\\PASSWORD_PROTECT_INTERACTIVE_IMPORT); the command line cannot give them.\n",
               stderr);
    return false;
}

bool CliWindows::PickDateRange(OleDate&, OleDate&) {
    std::fputs("Give the import range with --from and --to.\n", stderr);
    return false;
}

// The UTC variant ignores its extra values and declines the same way.
bool CliWindows::PickDateRangeUtc(qint32, double, double, OleDate& start, OleDate& end) {
    return PickDateRange(start, end);
}

bool CliWindows::PickVariables(const VariableGatherer& full, std::unique_ptr<VariableGatherer>& chosen) {
    // Only variables linked to the collector can be picked, as in the picker window.
    VariableGatherer::Selection selection;
    // Each requested pair is checked against the full set. Unknown pairs are reported and dropped,
    // and matches go in with the facility upper-cased. When none remain, chosen is null and true
    // is still returned.
    for (const auto& [facility, id] : mSelection) {
        if (full.Contains(facility, id))
            selection.append({facility.toUpper(), id});
        else
            std::fputs(qPrintable(u"Variable "_s + facility + u"~"_s + QString::number(id) +
                                  u" is not linked to the collector; left out.\n"_s),
                       stderr);
    }
    chosen = selection.isEmpty() ? nullptr : VariableGatherer::BuildReduced(full, selection);
    return true;
}
