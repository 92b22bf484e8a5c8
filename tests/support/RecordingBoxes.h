#pragma once

#include "logging/MessageBoxPrompt.h"

#include <QList>

// A message box prompt for tests: records every box it is shown and gives a preset answer.
class RecordingBoxes : public MessageBoxPrompt {
public:
    struct Box {
        QString prompt;
        int style = 0;
        std::optional<QString> title;
        std::optional<int> context;
    };

    int ShowMessageBox(const QString& prompt, int style, const std::optional<QString>& title,
                       const std::optional<QString>&, const std::optional<int>& context) override {
        boxes.append(Box{prompt, style, title, context});
        return answer;
    }

    QList<Box> boxes;
    int answer = 1;
};
