/*
 * Routes each message box: in silent mode it logs the box and answers with the preset answer or
 * the default button, otherwise it asks the installed prompt, and with no prompt it returns the
 * default button. A preset from Answer applies to the next silent box only.
 */
#include "logging/MessageBoxHandler.h"

#include "logging/LogWriter.h"
#include "logging/MessageBoxPrompt.h"

#include <array>

using namespace Qt::StringLiterals;

int MessageBoxHandler::Show(const QString& prompt, int style, const std::optional<QString>& title,
                            const std::optional<QString>& helpFile, const std::optional<int>& context) {
    if (mSilent)
        return silentBox(prompt, style, title, helpFile, context);
    if (mPrompt)
        return mPrompt->ShowMessageBox(prompt, style, title, helpFile, context);
    return DefaultAnswer(style);
}

int MessageBoxHandler::silentBox(const QString& prompt, int style, const std::optional<QString>& title,
                                 const std::optional<QString>& helpFile, const std::optional<int>& context) {
    // Stays 0 if logging throws before the answer is chosen.
    int answer = 0;
    try {
        const QString equals31(31, u'=');
        writeLine(equals31 + u" SILENT ZUMMSGBOX "_s + equals31);
        writeLine(u"PROMPT= "_s + prompt);
        writeLine(u"BUTTONS= "_s + QString::number(style));
        if (title)
            writeLine(u"TITLE= "_s + *title);
        if (helpFile)
            writeLine(u"HELPFILE= "_s + *helpFile);
        if (context)
            writeLine(u"CONTEXT= "_s + QString::number(*context));
        // A preset from 0 to 7 is returned as set; any other value, such as the -1 left by the
        // last box, takes the default button.
        answer = (mAnswer >= 0 && mAnswer <= 7) ? mAnswer : DefaultAnswer(style);
        writeLine(u"ANSWER= "_s + AnswerName(answer));
        writeLine(QString(77, u'='));
    } catch (...) {
        // A box that cannot be logged still answers.
    }
    // Cleared even when logging threw.
    mAnswer = -1;
    return answer;
}

void MessageBoxHandler::writeLine(const QString& line) {
    if (mLogger)
        mLogger->WriteLog(line, 0);
    if (mEcho)
        mEcho(line);
}

int MessageBoxHandler::DefaultAnswer(int style) {
    // Buttons of each set, in order; sets 6 and 7 are not real sets and show OK.
    static const std::array<std::array<int, 3>, 8> buttons{{
        {vbOK, 0, 0},
        {vbOK, vbCancel, 0},
        {vbAbort, vbRetry, vbIgnore},
        {vbYes, vbNo, vbCancel},
        {vbYes, vbNo, 0},
        {vbRetry, vbCancel, 0},
        {vbOK, 0, 0},
        {vbOK, 0, 0},
    }};
    // The low three bits pick the set, so icon and default-button flags do not disturb it: 3 + 32
    // + 256 = 291 gives set 3, position 1, vbNo.
    const auto& set = buttons[static_cast<size_t>(style & 7)];
    const size_t position = (style & vbDefaultButton2) ? 1 : (style & vbDefaultButton3) ? 2 : 0;
    // A default on a missing button falls back to the first: vbOKOnly with vbDefaultButton3 gives
    // vbOK.
    return set[position] != 0 ? set[position] : set[0];
}

QString MessageBoxHandler::AnswerName(int answer) {
    switch (answer) {
    case vbOK:
        return u"OK"_s;
    case vbCancel:
        return u"CANCEL"_s;
    case vbAbort:
        return u"ABORT"_s;
    case vbRetry:
        return u"RETRY"_s;
    case vbIgnore:
        return u"IGNORE"_s;
    case vbYes:
        return u"YES"_s;
    case vbNo:
        return u"NO"_s;
    default:
        return {};
    }
}
