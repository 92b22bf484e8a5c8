#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// One message box as the core asks for it: prompt, standard style code and optional title and
// help page.
struct MessageBoxRequest {
    QString prompt;
    int style = 0;
    QString title;                   // "k47105" when the caller gave none
    std::optional<QString> helpPage; // shown by the Help button (style 0x4000)
};

// The standard message box: style codes to buttons, icon and default button, and the clicked
// button back to the answer code (1 OK .. 7 No).
namespace StandardMessageBox {

inline constexpr int HelpButtonFlag = 0x4000;

// The answer Escape or the close box gives; 0 when the set cannot be left that way
// (Abort, Retry, Ignore).
int EscapeAnswer(int style);
// The answer codes of the set's buttons, in order.
QList<int> ButtonAnswers(int style);

// showHelp is called by the Help button, which leaves the box open.
std::unique_ptr<QMessageBox> Build(QWidget* parent, const MessageBoxRequest& request,
                                   std::function<void()> showHelp);
// The answer code of the button the box was left with.
int AnswerOf(const QMessageBox& box);
// Shows the box modally and returns the answer code.
int Run(QWidget* parent, const MessageBoxRequest& request, std::function<void()> showHelp);

} // namespace StandardMessageBox
