/*
 * Runs the demo command, which takes no arguments. It finds the database scripts, builds the demo
 * installation in the home folder and prints its summary, followed by a ready import command line.
 * A CodedError from finding or creating is logged and printed, each driver error on its own
 * indented line, and gives exit code 1. Any argument gives 2.
 */
#include "app/CliDemoCommand.h"

#include "app/DemoInstallation.h"
#include "core/ProcessObjects.h"
#include "logging/LogWriter.h"
#include "util/CodedError.h"

#include <QCoreApplication>
#include <QDateTime>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

void printLine(FILE* stream, const QString& text) {
    std::fputs(qPrintable(text + u'\n'), stream);
}

QString quoted(const QString& text) {
    return u"\""_s + text + u"\""_s;
}

} // namespace

int RunDemoCommand(const QStringList& arguments) {
    if (!arguments.isEmpty()) {
        printLine(stderr, u"usage: k47105cli [--home DIR] demo"_s);
        return 2;
    }
    DemoInstallation demo(gApp.Path);
    try {
        demo.Create(DemoInstallation::FindDbScripts());
    } catch (const CodedError& error) {
        QString text = u"Unable to create the demo installation: "_s + error.text();
        for (const QString& driverError : error.driverErrors())
            text += u"\n  "_s + driverError;
        gLogger->WriteLog(text, 0);
        printLine(stderr, text);
        return 1;
    }
    gLogger->WriteLog(u"Demo installation created in "_s + gApp.Path, 0);
    for (const QString& line : demo.Summary())
        printLine(stdout, line);
    // Every approved result lies in this window.
    const QString from = demo.FirstApproval().date().startOfDay().toString(u"MM-dd-yyyy HH:mm:ss"_s);
    const QString to = QDateTime::currentDateTime().toString(u"MM-dd-yyyy HH:mm:ss"_s);
    // Paths and dates are quoted so spaces stay inside one argument; --from is the midnight that
    // starts the first approval day, e.g. a first approval at 14:00 gives 00:00:00 of that day.
    printLine(stdout, u"Import the results with:\n  "_s + QCoreApplication::applicationFilePath() +
                          u" --home "_s + quoted(gApp.Path) + u" import --from "_s + quoted(from) +
                          u" --to "_s + quoted(to));
    return 0;
}
