#include "app/CliImportCommand.h"

#include "app/CliWindows.h"
#include "import/ImportStartup.h"

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int NotStarted = 2;

struct ImportArguments {
    bool testMode = false;
    std::optional<ZumDate> from;
    std::optional<ZumDate> to;
    std::optional<QList<QPair<QString, qint32>>> variables;
};

void printError(const QString& text) {
    std::fputs(qPrintable(text + u'\n'), stderr);
}

std::optional<ZumDate> parseDate(const QString& text) {
    const std::optional<ZumDate> date = ZumDate::parse(text, ZumDate::Config);
    if (!date)
        printError(u"Not a date of the form MM-dd-yyyy HH:mm:ss: "_s + text);
    return date;
}

std::optional<QList<QPair<QString, qint32>>> parseVariables(const QString& text) {
    QList<QPair<QString, qint32>> variables;
    for (const QString& entry : text.split(u',', Qt::SkipEmptyParts)) {
        const QStringList parts = entry.trimmed().split(u'~');
        bool ok = false;
        const qint32 id = parts.value(1).toInt(&ok);
        if (parts.size() != 2 || parts[0].trimmed().isEmpty() || !ok) {
            printError(u"Not a variable of the form FACILITY~VARID: "_s + entry);
            return std::nullopt;
        }
        variables.append({parts[0].trimmed(), id});
    }
    return variables;
}

std::optional<ImportArguments> parseArguments(const QStringList& arguments) {
    ImportArguments parsed;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& option = arguments[i];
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
            printError(
                u"usage: k47105cli [--home DIR] import --from \"MM-dd-yyyy HH:mm:ss\" --to \"MM-dd-yyyy "
                u"HH:mm:ss\" [--test] [--variables FACILITY~VARID,...]"_s);
            return std::nullopt;
        }
    }
    if (parsed.from.has_value() != parsed.to.has_value()) {
        printError(u"Give both --from and --to."_s);
        return std::nullopt;
    }
    return parsed;
}

} // namespace

int RunImportCommand(const QStringList& arguments, CliWindows& windows) {
    const std::optional<ImportArguments> parsed = parseArguments(arguments);
    if (!parsed)
        return NotStarted;
    std::optional<ImportDateRange> range;
    if (parsed->from)
        range = ImportDateRange{*parsed->from, *parsed->to};

    ImportOutcome outcome;
    if (parsed->variables) {
        windows.setVariableSelection(*parsed->variables);
        outcome = ImportSelected(parsed->testMode, range);
    } else {
        outcome = ImportAll(parsed->testMode, range);
    }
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
