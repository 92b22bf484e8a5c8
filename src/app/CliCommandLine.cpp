/*
 * Turns the program's arguments into one decision (run a command, show help, show the version, or
 * refuse) before any home is touched; the only file-system access is checking that --home names a
 * folder. The constructor takes leading --as-root and --home options in any order until the first
 * other word. That word picks help, the version or a command, and checkCommand then vets the
 * command's arguments. Each mistake goes through refuse, and every path stops at the first
 * refusal, so problem() always describes the first fault found.
 */
#include "app/CliCommandLine.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// Commands that take no arguments at all.
const QStringList BareCommands{u"test-connection"_s, u"service-run"_s, u"demo"_s};
// Only the verb is checked here; the operands after it are checked by RunConfigCommand.
const QStringList ConfigVerbs{u"show"_s, u"get"_s, u"set"_s};

} // namespace

CliCommandLine::CliCommandLine(const QStringList& arguments) {
    qsizetype index = 0;
    while (index < arguments.size()) {
        // Exact match only, and repeating it is harmless.
        if (arguments[index] == u"--as-root"_s) {
            mAsRoot = true;
            ++index;
        } else if (arguments[index].startsWith(u"--home"_s)) {
            // takeHome moves index past what it consumed; false means it has already refused, so
            // parsing stops there. Any word beginning with --home lands here, so --homex is
            // refused as a --home without a folder.
            if (!takeHome(arguments, index))
                return;
        } else {
            // Options are only recognised before the command: in `import --as-root`, --as-root
            // becomes an argument of import.
            break;
        }
    }
    const QString first = arguments.value(index);
    // Also reached when the command word is an empty string; the problem stays empty, so only the
    // usage text is printed.
    if (first.isEmpty()) {
        refuse({});
        return;
    }
    if (first == u"--help"_s || first == u"-h"_s || first == u"help"_s) {
        mAction = Action::ShowHelp;
        return;
    }
    if (first == u"--version"_s) {
        mAction = Action::ShowVersion;
        return;
    }
    // Any other word is taken as the command, even an unknown one; checkCommand decides.
    mCommand = first;
    mCommandArguments = arguments.mid(index + 1);
    checkCommand();
}

// Accepts either two words (--home DIR) or one (--home=DIR). It refuses a bare --home given as the
// last argument.
bool CliCommandLine::takeHome(const QStringList& arguments, qsizetype& index) {
    const QString& option = arguments[index];
    QString folder;
    if (option == u"--home"_s && index + 1 < arguments.size()) {
        folder = arguments[index + 1];
        index += 2;
    } else if (option.startsWith(u"--home="_s)) {
        // Skips the 7 characters of "--home=": "--home=/srv/x" gives "/srv/x".
        folder = option.mid(7);
        index += 1;
    } else {
        refuse(u"--home needs a folder: --home DIR"_s);
        return false;
    }
    // A mistyped home must not become a fresh installation.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        refuse(u"--home names no existing folder: "_s + folder + u" (create it first)"_s);
        return false;
    }
    // A relative folder is resolved against the current directory now, so a later change of
    // directory cannot move the home.
    mHome = QDir(folder).absolutePath();
    return true;
}

void CliCommandLine::checkCommand() {
    // Only the first surplus argument is named in the problem.
    if (BareCommands.contains(mCommand)) {
        if (!mCommandArguments.isEmpty())
            refuse(mCommand + u" takes no arguments; unexpected: "_s + mCommandArguments.first());
    } else if (mCommand == u"config"_s) {
        const QString verb = mCommandArguments.value(0);
        if (!ConfigVerbs.contains(verb))
            refuse(verb.isEmpty() ? u"config needs show, get or set"_s
                                  : u"unknown config command '"_s + verb + u"' (show, get or set)"_s);
    } else if (mCommand != u"import"_s) {
        refuse(u"unknown command '"_s + mCommand + u"'"_s);
    }
}

// Leaves mCommand as it is; callers go by action() alone.
void CliCommandLine::refuse(const QString& problem) {
    mAction = Action::Refuse;
    mProblem = problem;
}

const char* CliCommandLine::Usage() {
    return "usage: k47105cli [--home DIR] [--as-root] COMMAND\n"
           "       k47105cli --help | --version\n"
           "commands:\n"
           "  config show [--all] [PREFIX]\n"
           "                          the keys and values (passwords masked); unused slots only\n"
           "                          with --all; PREFIX shows one branch\n"
           "  config get [--show-secret] KEY\n"
           "                          one value; a password only with --show-secret\n"
           "  config set KEY [VALUE]  change a defined key and save the configuration; without VALUE\n"
           "                          it is typed without echo, or read from stdin (for passwords)\n"
           "  test-connection         open and close a connection to Tidewell and to the LIMS\n"
           "  import --from DATE --to DATE [--test] [--variables FACILITY~VARID,...]\n"
           "                          import the range from the LIMS into Tidewell (exit 0 successful,\n"
           "                          1 terminated with errors, 2 not started); DATE is\n"
           "                          \"MM-dd-yyyy HH:mm:ss\", 2026-12-01 or 2026-12-01T08:00:00\n"
           "  service-run             what one due wake-up of the service does (service date range,\n"
           "                          last-run dates stored)\n"
           "  demo                    (re)create a demo installation (SQLite Tidewell and LIMS) in the home\n"
           "The home (configuration k47105.xml, log/) is --home DIR, else K47105_HOME, else the\n"
           "folder of the program, or /var/lib/k47105 for a program installed below /usr. --home must\n"
           "name an existing folder, not below /usr. Root works in a home of another user only with\n"
           "--as-root.\n";
}
