#pragma once

#include "config/Configuration.h"
#include "core/ProcessObjects.h"
#include "logging/LogWriter.h"
#include "support/StartedProgram.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

// A process started in service mode in a fresh home; the log is written at verbosity 2, so the
// timer's callback lines show.
class ServiceTestHome : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(program.Ready());
        Set(QStringLiteral("OPTIONS\\LOG_VERBOSITY"), QStringLiteral("2"));
        gLogger->Verbosity(2);
        Save();
    }

    static void Set(const QString& key, const QString& value) { gConfig->item(key, value); }
    static void Save() { ASSERT_TRUE(gConfig->SaveConfig()); }
    static void Schedule(const QString& key, const QString& value) {
        Set(QStringLiteral("OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\") + key, value);
    }

    // The messages of the log so far, without their time stamps.
    static QStringList Messages() {
        QStringList result;
        for (const QString& line : TestSupport::ReadLines(gLogger->CurrentFile()))
            result << line.mid(11);
        return result;
    }
    static qsizetype Count(const QStringList& lines, const QString& text) {
        return std::count(lines.begin(), lines.end(), text);
    }

    StartedProgram program{{.serviceMode = true}};
};
