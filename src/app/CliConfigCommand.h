#pragma once

#include <QStringList>

// `config show | get KEY | set KEY VALUE`; returns the process exit code.
int RunConfigCommand(const QStringList& arguments);
