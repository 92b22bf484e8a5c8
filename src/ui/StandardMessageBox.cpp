/*
 * Turns the message box handler's numeric style codes into a QMessageBox and turns the clicked
 * button back into an answer code. The low bits of the style choose the button set, and the icon
 * bits choose the icon. EscapeAnswer decides whether Escape and the close box have a button to map
 * to, or whether an event filter blocks them. Build assembles the box, Run shows it modally, and
 * AnswerOf reads the result back through the same answer table.
 */
#include "ui/StandardMessageBox.h"

#include "logging/MessageBoxHandler.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <array>

namespace {

using Handler = MessageBoxHandler;

// Both lookups scan this table linearly. A code that is not listed maps to NoButton, and a button
// that is not listed maps to 0.
constexpr std::array<std::pair<int, QMessageBox::StandardButton>, 7> AnswerButtons{{
    {Handler::vbOK, QMessageBox::Ok},
    {Handler::vbCancel, QMessageBox::Cancel},
    {Handler::vbAbort, QMessageBox::Abort},
    {Handler::vbRetry, QMessageBox::Retry},
    {Handler::vbIgnore, QMessageBox::Ignore},
    {Handler::vbYes, QMessageBox::Yes},
    {Handler::vbNo, QMessageBox::No},
}};

QMessageBox::StandardButton buttonFor(int answer) {
    for (const auto& [code, button] : AnswerButtons)
        if (code == answer)
            return button;
    return QMessageBox::NoButton;
}

int answerFor(QMessageBox::StandardButton button) {
    for (const auto& [code, standard] : AnswerButtons)
        if (standard == button)
            return code;
    return 0;
}

QMessageBox::Icon iconFor(int style) {
    // Masks the icon part of the style code. Any other value gives no icon.
    switch (style & 0x70) {
    case Handler::vbCritical:
        return QMessageBox::Critical;
    case Handler::vbQuestion:
        return QMessageBox::Question;
    case Handler::vbExclamation:
        return QMessageBox::Warning;
    case Handler::vbInformation:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// Abort, Retry, Ignore cannot be left by Escape or the close box: the user must choose.
class NoEscapeFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            return true;
        // The filter is parented to the box, so watched == parent() limits the close block to the
        // box itself.
        if (event->type() == QEvent::Close && watched == parent()) {
            event->ignore();
            return true;
        }
        return false;
    }
};

} // namespace

namespace StandardMessageBox {

QList<int> ButtonAnswers(int style) {
    // Masks the button-set part of the style. An unknown set falls back to OK alone.
    switch (style & 7) {
    case Handler::vbOKCancel:
        return {Handler::vbOK, Handler::vbCancel};
    case Handler::vbAbortRetryIgnore:
        return {Handler::vbAbort, Handler::vbRetry, Handler::vbIgnore};
    case Handler::vbYesNoCancel:
        return {Handler::vbYes, Handler::vbNo, Handler::vbCancel};
    case Handler::vbYesNo:
        return {Handler::vbYes, Handler::vbNo};
    case Handler::vbRetryCancel:
        return {Handler::vbRetry, Handler::vbCancel};
    default:
        return {Handler::vbOK};
    }
}

// Cancel is preferred, then No, then a lone OK. So Yes/No gives No, OK/Cancel gives Cancel, and
// Abort/Retry/Ignore gives 0.
int EscapeAnswer(int style) {
    const QList<int> answers = ButtonAnswers(style);
    if (answers.contains(Handler::vbCancel))
        return Handler::vbCancel;
    if (answers.contains(Handler::vbNo))
        return Handler::vbNo;
    if (answers == QList<int>{Handler::vbOK})
        return Handler::vbOK;
    return 0;
}

std::unique_ptr<QMessageBox> Build(QWidget* parent, const MessageBoxRequest& request,
                                   std::function<void()> showHelp) {
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(request.title);
    box->setText(request.prompt);
    box->setTextFormat(Qt::PlainText);
    box->setIcon(iconFor(request.style));
    for (const int answer : ButtonAnswers(request.style))
        box->addButton(buttonFor(answer));
    box->setDefaultButton(buttonFor(Handler::DefaultAnswer(request.style)));
    // When there is no escape answer, the filter blocks Escape and the close box. Being parented
    // to the box, it is deleted with it.
    if (const int escape = EscapeAnswer(request.style))
        box->setEscapeButton(buttonFor(escape));
    else
        box->installEventFilter(new NoEscapeFilter(box.get()));
    if (request.style & HelpButtonFlag) {
        // The Help button shows the page and leaves the box open.
        QAbstractButton* help = box->addButton(QMessageBox::Help);
        // Removes the box's own handling of the click, so clicking Help does not end exec.
        QObject::disconnect(help, &QAbstractButton::clicked, nullptr, nullptr);
        QObject::connect(help, &QAbstractButton::clicked, box.get(), [showHelp] {
            // An empty showHelp makes the button do nothing.
            if (showHelp)
                showHelp();
        });
    }
    return box;
}

int AnswerOf(const QMessageBox& box) {
    // A button that is not in the answer table, or no clicked button at all, gives 0.
    return answerFor(box.standardButton(box.clickedButton()));
}

int Run(QWidget* parent, const MessageBoxRequest& request, std::function<void()> showHelp) {
    // The box is destroyed on return, after its answer has been read.
    const std::unique_ptr<QMessageBox> box = Build(parent, request, std::move(showHelp));
    box->exec();
    return AnswerOf(*box);
}

} // namespace StandardMessageBox
