#pragma once

#include <QString>
#include <functional>
#include <optional>

class MessageBoxPrompt;
class LogWriter;

// The one path to message boxes. Interactive: a real box through the prompt the program
// installs. Silent: the box goes to the log and answers itself.
class MessageBoxHandler {
public:
    enum Answer { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };
    enum Style {
        vbOKOnly = 0,
        vbOKCancel = 1,
        vbAbortRetryIgnore = 2,
        vbYesNoCancel = 3,
        vbYesNo = 4,
        vbRetryCancel = 5,
        vbCritical = 16,
        vbQuestion = 32,
        vbExclamation = 48,
        vbInformation = 64,
        vbDefaultButton2 = 256,
        vbDefaultButton3 = 512
    };

    int Show(const QString& prompt, int style = vbOKOnly, const std::optional<QString>& title = {},
             const std::optional<QString>& helpFile = {}, const std::optional<int>& context = {});

    void LogHandler(LogWriter* logger) { mLogger = logger; }
    void Answer(int answer) { mAnswer = answer; }
    void SilentOperation(bool silent) { mSilent = silent; }
    bool SilentOperation() const { return mSilent; }

    // Shows interactive boxes; without one, interactive boxes answer with their default button.
    void setPrompt(MessageBoxPrompt* prompt) { mPrompt = prompt; }
    // Silent boxes are also handed, line by line, to this echo (the command line prints them).
    void setSilentEcho(std::function<void(const QString&)> echo) { mEcho = std::move(echo); }

    static int DefaultAnswer(int style);
    static QString AnswerName(int answer);

private:
    int silentBox(const QString& prompt, int style, const std::optional<QString>& title,
                  const std::optional<QString>& helpFile, const std::optional<int>& context);
    void writeLine(const QString& line);

    LogWriter* mLogger = nullptr;
    bool mSilent = false;
    int mAnswer = -1;
    MessageBoxPrompt* mPrompt = nullptr;
    std::function<void(const QString&)> mEcho;
};
