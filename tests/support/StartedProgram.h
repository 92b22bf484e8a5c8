#pragma once

#include "app/ProgramStartup.h"

#include <QString>
#include <QTemporaryDir>

// The program as its start-up leaves it, in a fresh home of its own: log, configuration and
// message-box handler made by the real start-up. Ending it resets every process object and fact
// (windows, service mode, help folder), so no test inherits another's state.
class StartedProgram {
public:
    struct Options {
        bool serviceMode = false;
        bool unattended = false;
        // The log's verbosity after start-up; negative keeps the configured one.
        int verbosity = -1;
    };

    StartedProgram();
    explicit StartedProgram(const Options& options);
    ~StartedProgram();
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    // False when the home or the configuration could not be made; the test should stop.
    bool Ready() const { return mReady; }
    QString Home() const { return mHome.path(); }

private:
    QTemporaryDir mHome;
    bool mReady = false;
};
