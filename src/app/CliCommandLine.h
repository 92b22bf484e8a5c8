#pragma once

#include <QString>
#include <QStringList>

// What the k47105cli command line asks for, decided before start-up touches any home: help,
// the version and mistakes are answered without creating a configuration or a log.
class CliCommandLine {
public:
    enum class Action {
        Run,         // start up in the home and run command()
        ShowHelp,    // usage on stdout, exit 0
        ShowVersion, // version on stdout, exit 0
        Refuse,      // problem() (may be empty) and usage on stderr, exit 2
    };

    explicit CliCommandLine(const QStringList& arguments);

    Action action() const { return mAction; }
    const QString& problem() const { return mProblem; }
    // Empty: the default application folder.
    const QString& home() const { return mHome; }
    // --as-root: root may work in a home that belongs to another user.
    bool asRoot() const { return mAsRoot; }
    const QString& command() const { return mCommand; }
    const QStringList& commandArguments() const { return mCommandArguments; }

    static const char* Usage();

private:
    bool takeHome(const QStringList& arguments, qsizetype& index);
    void checkCommand();
    void refuse(const QString& problem);

    Action mAction = Action::Run;
    QString mProblem;
    QString mHome;
    bool mAsRoot = false;
    QString mCommand;
    QStringList mCommandArguments;
};
