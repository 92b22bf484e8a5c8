#include "app/CliConfigCommand.h"

#include "common/CommonGlobals.h"
#include "config/ZumConfiguration.h"
#include "util/ZumError.h"

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

void printLine(FILE* stream, const QString& text) {
    std::fputs(qPrintable(text + u'\n'), stream);
}

int showAll() {
    for (const QString& key : gConfig->Keys()) {
        const QString value = ZumConfiguration::IsPasswordKey(key) ? u"###"_s : gConfig->item(key);
        printLine(stdout, key + u" : "_s + value);
    }
    return 0;
}

int undefinedKey(const QString& key) {
    printLine(stderr, u"Key does not exist in TreeHash (KB10781): "_s + key.toUpper());
    return 2;
}

int getOne(const QString& key) {
    if (!gConfig->ItemExists(key.toUpper()))
        return undefinedKey(key);
    printLine(stdout, gConfig->item(key));
    return 0;
}

int setOne(const QString& key, const QString& value) {
    try {
        gConfig->item(key, value);
    } catch (const ZumError& error) {
        printLine(stderr, error.text());
        return 2;
    }
    if (!SaveConfiguration()) {
        printLine(stderr, u"Unable to save configuration"_s);
        return 1;
    }
    return 0;
}

} // namespace

int RunConfigCommand(const QStringList& arguments) {
    const QString verb = arguments.value(0);
    if (verb == u"show"_s && arguments.size() == 1)
        return showAll();
    if (verb == u"get"_s && arguments.size() == 2)
        return getOne(arguments[1]);
    if (verb == u"set"_s && arguments.size() == 3)
        return setOne(arguments[1], arguments[2]);
    printLine(stderr, u"usage: k47105cli [--home DIR] config show | get KEY | set KEY VALUE"_s);
    return 2;
}
