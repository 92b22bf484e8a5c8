#pragma once

#include <QString>
#include <optional>

// A line typed at the terminal on stdin without echo, after the prompt on stderr; nullopt when the
// input ends first (Ctrl+D). The terminal's echo comes back however the read ends.
std::optional<QString> ReadHiddenLine(const QString& prompt);

// What stdin holds when it is no terminal (a pipe, a file): one line, its line end removed; nullopt
// when it holds nothing at all or more than one line.
std::optional<QString> ReadSingleLineFromStdin();
