/*
 * Runs the test-connection command: Tidewell is checked first, then the LIMS. Each check prints a
 * result line on stdout and any detail on stderr, and the two results combine into the exit code.
 * Tidewell is tried only when TidewellNotConfigured gives no hint. A failed LIMS test with an
 * empty K47105\DB_CONN_SOURCE also names the settings to give.
 */
#include "app/CliConnectionCheck.h"

#include "config/Configuration.h"
#include "core/ProcessObjects.h"
#include "lims/LimsReader.h"
#include "tidewell/ConnectionRoutines.h"

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

void printLine(FILE* stream, const QString& text) {
    std::fputs(qPrintable(text + u'\n'), stream);
    // Flushed at once so stdout and stderr lines keep their written order on a shared terminal.
    std::fflush(stream);
}

bool testTidewell() {
    if (const std::optional<QString> hint = TidewellNotConfigured()) {
        printLine(stdout, u"Tidewell is not configured yet."_s);
        printLine(stderr, *hint);
        return false;
    }
    return TestTidewellConnection();
}

bool testLims() {
    LimsReader source;
    const std::optional<QString> error = source.TestConnection();
    if (!error) {
        printLine(stdout, u"Connection to the LIMS was established."_s);
        return true;
    }
    printLine(stdout, u"Failed to connect to the LIMS."_s);
    printLine(stderr, u"LIMS: "_s + *error);
    if (gConfig->item(u"K47105\\DB_CONN_SOURCE"_s).trimmed().isEmpty())
        printLine(stderr, u"The LIMS is not configured yet: set K47105\\DB_CONN_DBMS_TYPE, "
                          u"K47105\\DB_CONN_OLE_DB_PROVIDER, K47105\\DB_CONN_SOURCE, K47105\\DB_CONN_NAME, "
                          u"K47105\\DB_CONN_USERNAME and K47105\\DB_CONN_PASSWORD with "
                          u"k47105cli config set (README, \"Connecting to the LIMS\")."_s);
    return false;
}

} // namespace

int RunTestConnectionCommand() {
    // Both checks run before combining, so a Tidewell failure still reports the LIMS; e.g.
    // Tidewell fails and the LIMS connects gives exit code 1.
    const bool tidewell = testTidewell();
    const bool lims = testLims();
    return tidewell && lims ? 0 : 1;
}
