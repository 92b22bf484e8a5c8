#pragma once

// The interactive program's state in a fresh home: start-up has run with the windows installed,
// whose message boxes are recorded and answered with a preset answer instead of being shown.

#include "app/ProgramStartup.h"
#include "config/Configuration.h"
#include "core/ProcessObjects.h"
#include "ui/GuiWindows.h"

#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class InteractiveHome : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        windows.setBoxShower([this](const MessageBoxRequest& request) {
            boxes.append(request);
            return boxAnswer;
        });
        windows.setUrlOpener([this](const QUrl& url) {
            openedUrls.append(url);
            return true;
        });
        QObject::connect(&windows.Activity(), &ActivityLog::lineAdded,
                         [this](const QString& line) { activity << line; });
        InstallWindows(&windows);
    }

    // Start-up as the program runs it; false when the configuration could not be read.
    bool StartUp() {
        StartupSettings settings;
        settings.appFolder = home.path();
        settings.exeName = QStringLiteral("k47105");
        return RunStartup(settings) == StartupOutcome::Ready;
    }

    void TearDown() override {
        InstallWindows(nullptr);
        ReleaseProcessObjects();
    }

    QString ConfigPath() const { return home.path() + QStringLiteral("/k47105.xml"); }

    QTemporaryDir home;
    GuiWindows windows;
    QList<MessageBoxRequest> boxes;
    int boxAnswer = 1;
    QList<QUrl> openedUrls;
    QStringList activity;
};
