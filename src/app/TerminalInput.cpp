/*
 * Reads one line of secret input, either typed at a terminal with echo off or piped in whole on
 * stdin.
 */
#include "app/TerminalInput.h"

#include <QFile>
#include <QTextStream>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

std::optional<QString> ReadHiddenLine(const QString& prompt) {
    std::fputs(qPrintable(prompt), stderr);
    std::fflush(stderr);
    termios saved{};
    // tcgetattr fails when stdin is not a terminal, and echo is then left alone.
    const bool hide = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (hide) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    QTextStream in(stdin);
    const QString line = in.readLine();
    if (hide)
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    std::fputs("\n", stderr);
    // A null line means input ended; an empty typed line returns "".
    if (line.isNull())
        return std::nullopt;
    return line;
}

std::optional<QString> ReadSingleLineFromStdin() {
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = in.readAll();
    if (bytes.isEmpty())
        return std::nullopt;
    // Only one line end is dropped: "a\n\n" keeps a newline and is refused.
    if (bytes.endsWith('\n'))
        bytes.chop(bytes.endsWith("\r\n") ? 2 : 1);
    if (bytes.contains('\n'))
        return std::nullopt;
    return QString::fromUtf8(bytes);
}
