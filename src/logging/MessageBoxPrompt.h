#pragma once

#include <QString>
#include <optional>

// Whatever shows a message box to a person and returns the answer code (1 OK .. 7 No).
// The window system implements it; the message box handler is its only caller.
class MessageBoxPrompt {
public:
    virtual ~MessageBoxPrompt() = default;

    virtual int ShowMessageBox(const QString& prompt, int style, const std::optional<QString>& title,
                               const std::optional<QString>& helpFile, const std::optional<int>& context) = 0;
};
