/*
 * Runs built programs as child processes and reads and writes text files for tests. RunProgram
 * feeds stdin, waits with a time-out and returns the exit code with decoded output; InstallBuild
 * and RunProgramAsNobody both go through it.
 */
#include "support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace TestSupport {

QString ProgramPath(const QString& name) {
    return QStringLiteral(K47105_BINARY_DIR) + u"/src/"_s + name;
}

ProgramRun RunProgram(const QString& program, const QStringList& arguments,
                      const QProcessEnvironment& environment, int timeoutMs,
                      const QByteArray& standardInput) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    ProgramRun run;
    const bool started = process.waitForStarted();
    if (started) {
        // A program that reads stdin sees its end, never waits for it.
        process.write(standardInput);
        process.closeWriteChannel();
    }
    // Not starting and timing out both kill the process and return exitCode -1 with empty output.
    if (!started || !process.waitForFinished(timeoutMs)) {
        ADD_FAILURE() << "program did not run to its end: " << program.toStdString();
        process.kill();
        process.waitForFinished();
        return run;
    }
    // A crash also reports -1, the same as a time-out.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

std::optional<ProgramRun> InstallBuild(const QString& prefix) {
    const QString cmake = QStandardPaths::findExecutable(u"cmake"_s);
    if (cmake.isEmpty())
        return std::nullopt;
    return RunProgram(cmake, {u"--install"_s, QStringLiteral(K47105_BINARY_DIR), u"--prefix"_s, prefix});
}

std::optional<ProgramRun> RunProgramAsNobody(const QString& program, const QStringList& arguments,
                                             const QProcessEnvironment& environment) {
    const QStringList asNobody{u"--reuid=nobody"_s, u"--regid=nogroup"_s, u"--clear-groups"_s};
    // Checks first, with `test -x` as nobody, that nobody may run the program; any non-zero exit
    // gives nullopt.
    if (RunProgram(u"setpriv"_s, asNobody + QStringList{u"test"_s, u"-x"_s, program}).exitCode != 0)
        return std::nullopt;
    return RunProgram(u"setpriv"_s, asNobody + QStringList{program} + arguments, environment);
}

QStringList ReadLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Splitting on "\n" and then chopping '\r' reads CRLF files the same; the empty entry after a
    // final newline is removed, so "a\r\nb\n" gives {"a", "b"} and an empty file gives {}.
    QStringList lines = QString::fromUtf8(file.readAll()).split(u"\n"_s);
    for (QString& line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void WriteText(const QString& path, const QString& text) {
    QFile file(path);
    // ASSERT_TRUE leaves the function on failure, so nothing is written to a file that did not
    // open.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

} // namespace TestSupport
