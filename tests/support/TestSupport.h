#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>
#include <ostream>

// Readable failure output for Qt strings.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace TestSupport {

// Path of a program built beside the tests (k47105, k47105cli).
QString ProgramPath(const QString& name);

struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs a program to its end with extra environment variables; stdin holds standardInput and then
// ends. Fails the test on a time-out.
ProgramRun RunProgram(const QString& program, const QStringList& arguments,
                      const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                      int timeoutMs = 60000, const QByteArray& standardInput = {});
// The same as the user nobody (group nogroup), as root may with setpriv; nullopt when nobody cannot
// run the program here (a build folder others may not enter).
std::optional<ProgramRun> RunProgramAsNobody(const QString& program, const QStringList& arguments,
                                             const QProcessEnvironment& environment);

// `cmake --install` of this build into prefix; nullopt when cmake is not installed.
std::optional<ProgramRun> InstallBuild(const QString& prefix);

// The lines of a text file without their line ends.
QStringList ReadLines(const QString& path);
void WriteText(const QString& path, const QString& text);

} // namespace TestSupport
