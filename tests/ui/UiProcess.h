#pragma once

#include "core/ProcessObjects.h"
#include "logging/MessageBoxHandler.h"
#include "support/RecordingBoxes.h"
#include "support/RecordingWindows.h"

#include <QTemporaryDir>

// The process objects a window needs, for the life of one test: help pages and message boxes are
// recorded, never shown.
class UiProcess {
public:
    UiProcess() {
        CreateProcessObjects();
        gApp.Path = mHome.path();
        SetHelpFile();
        InstallWindows(&windows);
        gMsgBox->setPrompt(&boxes);
    }
    ~UiProcess() {
        InstallWindows(nullptr);
        ReleaseProcessObjects();
    }
    UiProcess(const UiProcess&) = delete;
    UiProcess& operator=(const UiProcess&) = delete;

    QString helpPage(const QString& topic) const {
        return gHelpFile + QStringLiteral("/") + topic + QStringLiteral(".html");
    }

    RecordingWindows windows;
    RecordingBoxes boxes;

private:
    QTemporaryDir mHome;
};
