#pragma once

#include <QString>

// What the program entry knows before start-up runs.
struct StartupSettings {
    QString commandLine; // the whole command line as passed
    bool serviceMode = false;
    bool unattended = false; // no user interface at all (service mode, the command-line tool)
    QString appFolder;
    QString exeName;
};

enum class StartupOutcome { Ready, ConfigurationUnreadable };

// The shared start-up: creates the process-wide objects, opens the log with its identification
// block, defines every configuration key, reads the configuration and applies the log settings.
StartupOutcome RunStartup(const StartupSettings& settings);

// The program's arguments joined by single spaces: the command line the program logs and acts on.
QString CommandLineOf(int argc, char** argv);

// Only the whole line NTSERVICE, in any case and untrimmed, selects service mode.
bool IsServiceCommandLine(const QString& commandLine);

// The application folder: K47105_HOME when set, else the folder of the executable.
QString DefaultApplicationFolder();

// Why the configuration file at path could not be read, and how to choose another home.
QString ConfigurationProblem(const QString& path);
