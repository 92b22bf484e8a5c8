/*
 * Parses and runs the import command. ParseImportArguments reads the options left to right and
 * rejects the whole line at the first bad value or unknown word. RunImportCommand will not start
 * while Tidewell is not configured. It builds a command-line ImportRequest whose questions go to
 * CliWindows, hands over the variable list for the picker, and maps the ImportOutcome to an exit
 * code while CliProgress reports on stderr.
 */
#include "app/CliImportCommand.h"

#include "app/CliWindows.h"
#include "import/ImportStartup.h"
#include "tidewell/ConnectionRoutines.h"

#include <QDateTime>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Exit code for an import that never ran, used for an unconfigured Tidewell and for
// ImportOutcome::NotStarted.
constexpr int NotStarted = 2;

void printError(const QString& text) {
    std::fputs(qPrintable(text + u'\n'), stderr);
}

void printLine(const QString& text) {
    std::fputs(qPrintable(text + u'\n'), stdout);
    std::fflush(stdout);
}

// Tries the configuration form first, then three ISO layouts on the trimmed text; e.g. 2026-12-01
// matches only the last layout and yields its midnight. Prints the accepted forms and gives
// nothing when none fits.
std::optional<OleDate> parseDate(const QString& text) {
    if (const std::optional<OleDate> date = OleDate::parse(text, OleDate::Config))
        return date;
    // ISO 8601 as typed: a date alone means its midnight; no time zone is applied.
    for (const QString& format : {u"yyyy-MM-ddTHH:mm:ss"_s, u"yyyy-MM-ddTHH:mm"_s, u"yyyy-MM-dd"_s}) {
        const QDateTime dateTime = QDateTime::fromString(text.trimmed(), format);
        if (dateTime.isValid())
            return OleDate::fromWallClock(dateTime.date(), dateTime.time().msecsSinceStartOfDay());
    }
    printError(u"Not a date of the form MM-dd-yyyy HH:mm:ss, yyyy-MM-dd or yyyy-MM-ddTHH:mm:ss: "_s + text);
    return std::nullopt;
}

std::optional<QList<QPair<QString, qint32>>> parseVariables(const QString& text) {
    QList<QPair<QString, qint32>> variables;
    // Empty entries from doubled or trailing commas are skipped, so an empty value yields a
    // present but empty list rather than an error.
    for (const QString& entry : text.split(u',', Qt::SkipEmptyParts)) {
        const QStringList parts = entry.trimmed().split(u'~');
        bool ok = false;
        const qint32 id = parts.value(1).toInt(&ok);
        // A part count other than two covers both a missing and an extra tilde; e.g. "PLANT1~101"
        // gives (PLANT1, 101), while "PLANT1~x" fails the number check.
        if (parts.size() != 2 || parts[0].trimmed().isEmpty() || !ok) {
            printError(u"Not a variable of the form FACILITY~VARID: "_s + entry);
            return std::nullopt;
        }
        variables.append({parts[0].trimmed(), id});
    }
    return variables;
}

} // namespace

std::optional<ImportArguments> ParseImportArguments(const QStringList& arguments) {
    ImportArguments parsed;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& option = arguments[i];
        // A value option given as the last word has no value and falls through to the usage error.
        const bool hasValue = i + 1 < arguments.size();
        if (option == u"--test"_s) {
            parsed.testMode = true;
        } else if (option == u"--from"_s && hasValue) {
            if (!(parsed.from = parseDate(arguments[++i])))
                return std::nullopt;
        } else if (option == u"--to"_s && hasValue) {
            if (!(parsed.to = parseDate(arguments[++i])))
                return std::nullopt;
        } else if (option == u"--variables"_s && hasValue) {
            if (!(parsed.variables = parseVariables(arguments[++i])))
                return std::nullopt;
        } else {
            printError(u"import: unexpected '"_s + option +
                       u"'\nusage: k47105cli [--home DIR] import --from DATE --to "
                       u"DATE [--test] [--variables FACILITY~VARID,...]"_s);
            return std::nullopt;
        }
    }
    if (parsed.from.has_value() != parsed.to.has_value()) {
        printError(u"Give both --from and --to."_s);
        return std::nullopt;
    }
    // Equal bounds pass; only a --from strictly after --to is refused.
    if (parsed.from && *parsed.from > *parsed.to) {
        printError(u"The range is reversed: --from "_s + parsed.from->format(OleDate::Config) +
                   u" is after --to "_s + parsed.to->format(OleDate::Config) + u'.');
        return std::nullopt;
    }
    return parsed;
}

int RunImportCommand(const ImportArguments& arguments, CliWindows& windows) {
    if (const std::optional<QString> hint = TidewellNotConfigured()) {
        printError(hint.value());
        return NotStarted;
    }
    ImportRequest request;
    request.mode = ImportMode::CommandLine;
    request.testMode = arguments.testMode;
    request.prompt = &windows;
    if (arguments.from)
        request.range = ImportDateRange{*arguments.from, *arguments.to};
    // Any --variables, even an empty list, limits the import to the selection PickVariables later
    // builds.
    request.selectedVariables = arguments.variables.has_value();
    CliProgress& progress = *windows.ImportProgress();
    progress.TestMode(arguments.testMode);
    if (arguments.testMode)
        printLine(u"TEST IMPORT: nothing is written to Tidewell; the \"Wrote\" lines show what an import "
                  u"would write."_s);

    // Set before Import so that PickVariables finds the list when the import asks for it.
    if (arguments.variables)
        windows.setVariableSelection(*arguments.variables);
    const ImportOutcome outcome = Import(request);
    // Finish leaves the last figures on screen before the test summary reads the total.
    progress.Finish();
    if (arguments.testMode)
        printLine(u"TEST IMPORT: nothing was written; an import would write "_s +
                  QString::number(progress.ValuesWritten()) + u" value(s)."_s);
    switch (outcome) {
    case ImportOutcome::Succeeded:
        return 0;
    case ImportOutcome::Failed:
        return 1;
    case ImportOutcome::NotStarted:
        break;
    }
    return NotStarted;
}
