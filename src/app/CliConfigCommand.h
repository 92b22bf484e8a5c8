#pragma once

#include <QString>
#include <QStringList>

// `config show [--all] [PREFIX] | get KEY | set KEY VALUE`; returns the process exit code.
int RunConfigCommand(const QStringList& arguments);
// The command line as it may be logged: the value of a `config set` of a secret is masked.
QString ConfigCommandLineForLog(const QStringList& arguments);
