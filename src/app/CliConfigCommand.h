#pragma once

#include <QString>
#include <QStringList>

// `config show [--all] [PREFIX] | get [--show-secret] KEY | set KEY [VALUE]`; returns the process exit
// code. A secret is printed only with --show-secret; a value left out is read from the terminal
// without echo, or from stdin.
int RunConfigCommand(const QStringList& arguments);
// The command line as it may be logged: the value of a `config set` of a secret is masked.
QString ConfigCommandLineForLog(const QStringList& arguments);
