#pragma once

#include "core/ProcessObjects.h"
#include "logging/LogWriter.h"
#include "model/VariableCatalogue.h"
#include "model/VariableRecord.h"
#include "support/StartedProgram.h"
#include "support/TestSupport.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

// A started interactive process in a fresh home, logging everything (verbosity 9).
class LimsTestEnvironment : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mProgram.Ready()); }

    // The log's messages without their time stamps.
    static QStringList LogMessages() {
        QStringList messages;
        for (const QString& line : TestSupport::ReadLines(gLogger->CurrentFile()))
            messages << line.mid(11);
        return messages;
    }
    // Messages that start with the prefix.
    static QStringList LogMessagesStartingWith(const QString& prefix) {
        QStringList found;
        for (const QString& message : LogMessages())
            if (message.startsWith(prefix))
                found << message;
        return found;
    }

private:
    StartedProgram mProgram{{.verbosity = 9}};
};

// A catalogue variable with the LIMS codes only.
inline VariableCatalogue::Record MakeVariable(const QString& facilId, qint32 varId, const QString& location,
                                              const QString& test) {
    auto record = std::make_shared<VariableRecord>();
    record->FacilID(facilId);
    record->id(varId);
    record->LimsLocation(location);
    record->LimsTest(test);
    return record;
}
