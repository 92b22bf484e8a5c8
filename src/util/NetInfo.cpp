/*
 * Collects the system name and release from uname, the host name, the effective user's account
 * name and the first IPv4 address that host name resolves to, and stores them as strings with
 * fallbacks. GatherFacts only reads the system and Apply only turns a Facts into the stored fields
 * and the one-line summary, so Apply can also take hand-made facts; GetNetInfo runs the two in
 * that order. The address lookup runs only when a host name could be read.
 */
#include "util/NetInfo.h"

#include <QRegularExpression>
#include <QStringList>
#include <arpa/inet.h>
#include <cstring>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The classic name buffers hold 255 and 25 characters including the terminating zero.
constexpr qsizetype MaxHostName = 255;
constexpr qsizetype MaxUserName = 24;

std::optional<QString> readHostName() {
    char buffer[MaxHostName + 1] = {};
    // Passing one byte less than the zeroed buffer keeps a terminating zero even when the name is
    // cut short.
    if (gethostname(buffer, MaxHostName) != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(buffer);
}

std::optional<QString> readUserName() {
    const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system sets no limit, and 16384 bytes then hold the account's
    // strings.
    std::vector<char> buffer(suggested > 0 ? size_t(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return std::nullopt;
    return QString::fromLocal8Bit(found->pw_name);
}

std::optional<QString> resolveIPv4(const QString& hostName) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(hostName.toLocal8Bit().constData(), nullptr, &hints, &result) != 0)
        return std::nullopt;
    // Frees the resolver list on every return after a successful lookup, including when no IPv4
    // entry is found.
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(result, &freeaddrinfo);
    return NetInfo::FirstIPv4(result);
}

} // namespace

void NetInfo::GetNetInfo() {
    Apply(GatherFacts());
}

void NetInfo::Apply(const Facts& facts) {
    mWinVersion = facts.systemName.isEmpty() ? u"Unknown"_s : facts.systemName;
    mWinBuild = NumericRelease(facts.release);
    mWinDirectory = facts.systemFolder;
    mWorkStation = facts.hostName && !facts.hostName->isEmpty() ? *facts.hostName : u"?"_s;
    // A name longer than 24 characters becomes empty rather than cut short.
    mNetUser = facts.userName && facts.userName->size() <= MaxUserName ? *facts.userName : QString();
    mIPAddrs = facts.ipAddress.value_or(QString());
    mAllTextDump = mWinVersion + u' ' + mWinBuild + u", IP Address = "_s + mIPAddrs + u", Workstation = "_s +
                   mWorkStation + u", Network User = "_s + mNetUser;
}

NetInfo::Facts NetInfo::GatherFacts() {
    Facts facts;
    utsname system{};
    if (uname(&system) == 0) {
        facts.systemName = QString::fromLocal8Bit(system.sysname);
        facts.release = QString::fromLocal8Bit(system.release);
    }
    facts.systemFolder = u"/etc"_s;
    facts.hostName = readHostName();
    facts.userName = readUserName();
    if (facts.hostName)
        facts.ipAddress = resolveIPv4(*facts.hostName);
    return facts;
}

std::optional<QString> NetInfo::FirstIPv4(const addrinfo* addresses) {
    for (const addrinfo* a = addresses; a != nullptr; a = a->ai_next) {
        if (a->ai_family != AF_INET || a->ai_addr == nullptr)
            continue;
        sockaddr_in address{};
        // Copied into a local sockaddr_in rather than read through a cast pointer.
        std::memcpy(&address, a->ai_addr, sizeof address);
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &address.sin_addr, text, sizeof text) == nullptr)
            return std::nullopt;
        return QString::fromLatin1(text);
    }
    return std::nullopt;
}

QString NetInfo::NumericRelease(const QString& release) {
    static const QRegularExpression leadingNumbers(u"^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"_s);
    const QRegularExpressionMatch match = leadingNumbers.match(release);
    QStringList parts;
    // For "6.1.0-18-amd64" the groups capture 6, 1 and 0; "5" gives "5.0.0", and a release with no
    // leading digit gives "0.0.0".
    for (int group = 1; group <= 3; ++group) {
        const QString number = match.captured(group);
        parts << (number.isEmpty() ? u"0"_s : number);
    }
    return parts.join(u'.');
}
