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

// The start-up of the program k47105 in either mode, in DefaultApplicationFolder(); false when the
// home is refused or the configuration could not be read (its message box has been shown, or logged
// in service mode); stderr says why (the service's goes to systemd's journal).
bool StartProgram(const QString& commandLine, bool serviceMode);

// The program's arguments joined by single spaces: the command line the program logs and acts on.
QString CommandLineOf(int argc, char** argv);

// Only the whole line NTSERVICE, in any case and untrimmed, selects service mode.
bool IsServiceCommandLine(const QString& commandLine);

// The application folder: K47105_HOME when set, else DefaultHomeOfProgramIn the executable's folder.
QString DefaultApplicationFolder();
// The folder of a program, or the service's home /var/lib/k47105 for a program installed below /usr
// (whose folders belong to packages and only root may write).
QString DefaultHomeOfProgramIn(const QString& programFolder);
// Why the folder cannot be a home (it lies below /usr), with what to do; empty when it can.
QString HomeRefusal(const QString& home);
// Root's files in another user's home (the log, the run lock, a configuration of mode 0600) lock that
// user, the service's, out: why root should not work there, with what to do; empty for any other
// user, or a home of root's own.
QString RootInOthersHomeRefusal(const QString& home);

// Why the configuration file at path could not be read, and how to choose another home.
QString ConfigurationProblem(const QString& path);
