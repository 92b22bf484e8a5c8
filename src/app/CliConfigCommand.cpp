/*
 * Carries out `config show`, `config get` and `config set` against the global configuration
 * gConfig. RunConfigCommand dispatches on the verb; each handler returns an exit code (0 done, 1
 * password or save failed, 2 refused), and -1 means the operands did not fit, which becomes the
 * usage line and 2. Secret values are printed only on request, and only with the configuration
 * password when protection is on. Before a value is stored it is read without echo when not given,
 * vetted by refusal and guarded by the password. ConfigCommandLineForLog masks a value given on
 * the command line before it is logged.
 */
#include "app/CliConfigCommand.h"

#include "app/TerminalInput.h"
#include "config/ConfigKeyDefinitions.h"
#include "config/Configuration.h"
#include "core/CoreWindows.h"
#include "core/ProcessObjects.h"
#include "util/CodedError.h"

#include <QRegularExpression>
#include <QSet>
#include <cstdio>
#include <optional>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString ProtectKey = u"OPTIONS\\PASSWORD_PROTECT_CONFIG"_s;
const QString PasswordKey = u"OPTIONS\\PASSWORD_PROTECT_CONFIG_PASSWORD"_s;
constexpr qsizetype MinimumPasswordLength = 5;

void printLine(FILE* stream, const QString& text) {
    std::fputs(qPrintable(text + u'\n'), stream);
}

// The numbered row or slot a key belongs to (TARGET\AINFO\MAP7), or empty.
QString slotOf(const QString& key) {
    // Captures everything up to a numbered MAP or UNIT component that has a further component
    // after it. "TARGET\AINFO\MAP7\NAME" gives "TARGET\AINFO\MAP7", while "TARGET\AINFO\MAP7"
    // alone gives empty. The greedy .* makes the last such component win.
    static const QRegularExpression slot(u"^(.*\\\\(MAP|UNIT)[0-9]+)\\\\"_s);
    return slot.match(key).captured(1);
}

// Slots with something in one of their text fields; the others are unused rows of a table.
QSet<QString> usedSlots(const QStringList& keys) {
    QSet<QString> used;
    for (const QString& key : keys) {
        const QString slot = slotOf(key);
        // Only text-kind fields count: a slot whose numeric fields are filled but whose text
        // fields are all empty is still unused.
        if (!slot.isEmpty() && KindOfKey(key).kind == ConfigKeyKind::Text && !gConfig->item(key).isEmpty())
            used.insert(slot);
    }
    return used;
}

bool isUnder(const QString& key, const QString& prefix) {
    // Matches whole components: prefix "TARGET\A" does not match "TARGET\AINFO\X". An empty prefix
    // matches every key.
    return prefix.isEmpty() || key == prefix || key.startsWith(prefix + u'\\');
}

int show(const QStringList& options) {
    const bool all = options.contains(u"--all"_s);
    QStringList prefixes = options;
    prefixes.removeAll(u"--all"_s);
    // --all may appear anywhere; more than one other word returns -1, which leads to the usage
    // line.
    if (prefixes.size() > 1)
        return -1;
    // The prefix is upper-cased and its trailing backslashes are dropped, so "target\ainfo\" is
    // read as "TARGET\AINFO".
    QString prefix = prefixes.value(0).toUpper();
    while (prefix.endsWith(u'\\'))
        prefix.chop(1);

    const QStringList keys = gConfig->Keys();
    const QSet<QString> used = usedSlots(keys);
    qsizetype shown = 0;
    qsizetype hidden = 0;
    for (const QString& key : keys) {
        if (!isUnder(key, prefix))
            continue;
        const QString slot = slotOf(key);
        // Keys outside any slot are always printed; only unused slot keys are held back, and they
        // are counted for the note below.
        if (!all && !slot.isEmpty() && !used.contains(slot)) {
            ++hidden;
            continue;
        }
        printLine(stdout, key + u" : "_s + gConfig->Printable(key));
        ++shown;
    }
    // The error is given only when nothing matched at all. If every matching key was hidden, the
    // result is still 0, with the hidden note.
    if (shown == 0 && hidden == 0) {
        printLine(stderr,
                  u"No key begins with "_s + prefix + u". Run `k47105cli config show` to list the keys."_s);
        return 2;
    }
    if (hidden > 0)
        printLine(stderr, QString::number(hidden) +
                              u" keys of unused slots are not shown; `config show --all` shows them."_s);
    return 0;
}

int unknownKey(const QString& key) {
    printLine(stderr, u"Key does not exist in TreeHash (KB10781): "_s + key.toUpper());
    printLine(stderr, u"Run `k47105cli config show` to list the keys."_s);
    return 2;
}

bool isProtected() {
    // Only the exact value "YES" counts as protected.
    return gConfig->item(ProtectKey) == u"YES"_s;
}

// From K47105_CONFIG_PASSWORD or typed at the terminal.
bool configurationPasswordGiven() {
    // False without gWindows, so a protected secret is then never printed or changed.
    return gWindows && gWindows->AskConfigurationPassword();
}

// A value with a secret in it is printed only when asked for, and with the configuration password
// when the configuration is protected.
int getOne(const QString& key, bool showSecret) {
    // Existence is checked upper-cased, so the key may be typed in any case.
    if (!gConfig->ItemExists(key.toUpper()))
        return unknownKey(key);
    const QString value = gConfig->item(key);
    // A value counts as secret either through its key or because masking would alter it.
    if (IsSecretKey(key) || Configuration::MaskedValue(key, value) != value) {
        if (!showSecret) {
            printLine(stderr, key.toUpper() + u" holds a secret: `k47105cli config get --show-secret "_s +
                                  key.toUpper() + u"` prints it (`config show` shows it masked)."_s);
            return 2;
        }
        // Returns 1 without a message of its own.
        if (isProtected() && !configurationPasswordGiven())
            return 1;
    }
    printLine(stdout, value);
    return 0;
}

// The value of `config set KEY` without one: typed without echo, or the one line of stdin.
std::optional<QString> valueFromInput(const QString& key) {
    // Whether stdin is a terminal decides between a hidden prompt and reading the piped line.
    const bool typed = isatty(STDIN_FILENO) != 0;
    std::optional<QString> line =
        typed ? ReadHiddenLine(u"Value of "_s + key + u" (not shown): "_s) : ReadSingleLineFromStdin();
    if (!line)
        printLine(stderr,
                  u"No value for "_s + key +
                      (typed ? u": the input ended."_s
                             : u": standard input must hold exactly one line (give it, or type it at a "
                               u"terminal)."_s));
    return line;
}

// Empty when the value may be stored under the key; otherwise why not.
QString refusal(const QString& key, const QString& value) {
    const QStringList keys = gConfig->Keys();
    // A key that has keys below it is a group and is refused even though it exists: with "A\B"
    // defined, setting "A" is refused.
    if (std::any_of(keys.cbegin(), keys.cend(),
                    [&key](const QString& other) { return other.startsWith(key + u'\\'); }))
        return key + u" is a group of keys and holds no value; `k47105cli config show "_s + key +
               u"` lists its keys."_s;
    // Checked before ConfigValueRefusal, so an empty or 4-character password is refused here.
    if (key == PasswordKey && value.size() < MinimumPasswordLength)
        return u"Password must be at least 5 characters long."_s;
    return ConfigValueRefusal(key, value);
}

// valueGiven: from the command line, else read from the terminal or stdin.
int setOne(const QString& givenKey, std::optional<QString> valueGiven) {
    const QString key = givenKey.toUpper();
    if (!gConfig->ItemExists(key))
        return unknownKey(givenKey);
    // Only a warning: the value given is still stored. An empty value never triggers it.
    if (valueGiven && !valueGiven->isEmpty() && Configuration::MaskedValue(key, *valueGiven) != *valueGiven)
        printLine(stderr, u"Note: a value on the command line can be read by every user while the command "
                          u"runs; `k47105cli config set "_s +
                              key + u"` without a value reads it from the terminal or standard input."_s);
    // A value on the command line wins even when it is empty, so `config set KEY ""` stores an
    // empty value without prompting.
    const std::optional<QString> read = valueGiven ? valueGiven : valueFromInput(key);
    if (!read)
        return 2;
    const QString& value = *read;
    if (const QString why = refusal(key, value); !why.isEmpty()) {
        printLine(stderr, why);
        return 2;
    }
    // Protection and the password change only with the password in force before the change.
    const bool changesProtection = key == ProtectKey || key == PasswordKey;
    // The password is asked before the item changes, so a refused password leaves the
    // configuration untouched; the same flag goes to SaveConfiguration.
    const bool passwordGiven = isProtected() || changesProtection;
    if (passwordGiven && !configurationPasswordGiven())
        return 1;
    gConfig->item(key, value);
    if (!SaveConfiguration(passwordGiven)) {
        printLine(stderr, u"Unable to save configuration"_s);
        return 1;
    }
    return 0;
}

} // namespace

QString ConfigCommandLineForLog(const QStringList& arguments) {
    QStringList shown = arguments;
    // Only the exact four-word form `config set KEY VALUE` carries a value to hide; the key is
    // passed as typed.
    if (shown.size() == 4 && shown[0] == u"config"_s && shown[1] == u"set"_s)
        shown[3] = Configuration::MaskedValue(shown[2], shown[3]);
    return shown.join(u' ');
}

int RunConfigCommand(const QStringList& arguments) {
    const QString verb = arguments.value(0);
    QStringList operands = arguments.mid(1);
    // Stays -1 when the verb is unknown or the operand count does not fit, which leads to the
    // usage line below.
    int code = -1;
    if (verb == u"show"_s) {
        code = show(operands);
    } else if (verb == u"get"_s) {
        // Removes every --show-secret wherever it appears; exactly one operand, the key, must
        // remain.
        const bool showSecret = operands.removeAll(u"--show-secret"_s) > 0;
        if (operands.size() == 1)
            code = getOne(operands[0], showSecret);
    } else if (verb == u"set"_s && (operands.size() == 1 || operands.size() == 2)) {
        // One operand means the value is read from the terminal or stdin; two means the second is
        // the value.
        code = setOne(operands[0], operands.size() == 2 ? std::optional(operands[1]) : std::nullopt);
    }
    if (code >= 0)
        return code;
    printLine(stderr,
              u"usage: k47105cli [--home DIR] config show [--all] [PREFIX] | get [--show-secret] KEY | "
              u"set KEY [VALUE]"_s);
    return 2;
}
