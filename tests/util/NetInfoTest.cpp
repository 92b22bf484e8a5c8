/*
 * Tests NetInfo, which gathers the system name, kernel release, system folder, host name, user
 * name and first IPv4 address and prints them as one summary line. Apply takes a prepared Facts
 * value, so the layout and each fallback can be checked without reading the machine. GetNetInfo
 * gathers real values, and its results are compared with QSysInfo and getpwuid. NumericRelease and
 * FirstIPv4, the two conversion steps, are tested on their own.
 */
#include "util/NetInfo.h"

#include <QRegularExpression>
#include <QSysInfo>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A complete set of facts; each fallback case below changes one field of it.
NetInfo::Facts labServer() {
    NetInfo::Facts facts;
    facts.systemName = u"Linux"_s;
    facts.release = u"6.1.0-18-amd64"_s;
    facts.systemFolder = u"/etc"_s;
    facts.hostName = u"labsrv01"_s;
    facts.userName = u"k47105"_s;
    facts.ipAddress = u"10.20.30.40"_s;
    return facts;
}

TEST(NetInfo, SummaryLineKeepsItsLayout) {
    NetInfo info;
    info.Apply(labServer());
    EXPECT_EQ(info.WinVersion(), u"Linux"_s);
    EXPECT_EQ(info.WinBuild(), u"6.1.0"_s);
    EXPECT_EQ(info.WinDirectory(), u"/etc"_s);
    EXPECT_EQ(info.WorkStation(), u"labsrv01"_s);
    EXPECT_EQ(info.NetUser(), u"k47105"_s);
    EXPECT_EQ(info.IPAddrs(), u"10.20.30.40"_s);
    EXPECT_EQ(info.AllTextDump(),
              u"Linux 6.1.0, IP Address = 10.20.30.40, Workstation = labsrv01, Network User = k47105"_s);
}

TEST(NetInfo, FactsThatCannotBeReadTakeTheirFallbacks) {
    struct Case {
        const char* what;
        void (*change)(NetInfo::Facts&);
        QString dump;
    };
    // Facts that cannot be read fall back as follows. A missing address prints empty, and a
    // missing or empty host name prints ?. A user name longer than 24 characters is dropped just
    // like a missing one. An empty system name and release print Unknown 0.0.0.
    const Case cases[] = {
        {"no address", [](NetInfo::Facts& f) { f.ipAddress.reset(); },
         u"Linux 6.1.0, IP Address = , Workstation = labsrv01, Network User = k47105"_s},
        {"no host name", [](NetInfo::Facts& f) { f.hostName.reset(); },
         u"Linux 6.1.0, IP Address = 10.20.30.40, Workstation = ?, Network User = k47105"_s},
        {"empty host name", [](NetInfo::Facts& f) { f.hostName = QString(); },
         u"Linux 6.1.0, IP Address = 10.20.30.40, Workstation = ?, Network User = k47105"_s},
        {"no user", [](NetInfo::Facts& f) { f.userName.reset(); },
         u"Linux 6.1.0, IP Address = 10.20.30.40, Workstation = labsrv01, Network User = "_s},
        {"24-character user", [](NetInfo::Facts& f) { f.userName = QString(24, u'u'); },
         u"Linux 6.1.0, IP Address = 10.20.30.40, Workstation = labsrv01, Network User = "_s +
             QString(24, u'u')},
        {"25-character user", [](NetInfo::Facts& f) { f.userName = QString(25, u'u'); },
         u"Linux 6.1.0, IP Address = 10.20.30.40, Workstation = labsrv01, Network User = "_s},
        {"30-character user", [](NetInfo::Facts& f) { f.userName = QString(30, u'u'); },
         u"Linux 6.1.0, IP Address = 10.20.30.40, Workstation = labsrv01, Network User = "_s},
        {"no system",
         [](NetInfo::Facts& f) {
             f.systemName.clear();
             f.release.clear();
         },
         u"Unknown 0.0.0, IP Address = 10.20.30.40, Workstation = labsrv01, Network User = k47105"_s},
    };
    // SCOPED_TRACE labels each failure with its case, since all the cases share one EXPECT.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NetInfo::Facts facts = labServer();
        c.change(facts);
        NetInfo info;
        info.Apply(facts);
        EXPECT_EQ(info.AllTextDump(), c.dump);
    }
}

TEST(NetInfo, BuildIsTheNumericPartOfTheRelease) {
    // The release keeps at most three leading dot-separated numbers, pads missing ones with 0 and
    // becomes 0.0.0 when it has none. So 6.8-rc1 stops at the dash and pads to 6.8.0, and a
    // four-number release loses its fourth number.
    const std::pair<QString, QString> cases[] = {
        {u"6.1.0-18-amd64"_s, u"6.1.0"_s},
        {u"5.15.90.1-microsoft-standard-WSL2"_s, u"5.15.90"_s},
        {u"6.8"_s, u"6.8.0"_s},
        {u"6.8-rc1"_s, u"6.8.0"_s},
        {u"unknown"_s, u"0.0.0"_s},
        {QString(), u"0.0.0"_s},
    };
    for (const auto& [release, build] : cases)
        EXPECT_EQ(NetInfo::NumericRelease(release), build) << release.toStdString();
}

// The list is built on the stack rather than by getaddrinfo, so nothing needs freeing. It runs
// IPv6, then two IPv4 entries; FirstIPv4 must skip the IPv6 head and stop at the first IPv4 entry.
TEST(NetInfo, TakesOnlyTheFirstIPv4Address) {
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    sockaddr_in first{};
    first.sin_family = AF_INET;
    inet_pton(AF_INET, "10.20.30.40", &first.sin_addr);
    sockaddr_in second{};
    second.sin_family = AF_INET;
    inet_pton(AF_INET, "192.168.1.2", &second.sin_addr);

    addrinfo last{};
    last.ai_family = AF_INET;
    last.ai_addr = reinterpret_cast<sockaddr*>(&second);
    addrinfo middle{};
    middle.ai_family = AF_INET;
    middle.ai_addr = reinterpret_cast<sockaddr*>(&first);
    middle.ai_next = &last;
    addrinfo head{};
    head.ai_family = AF_INET6;
    head.ai_addr = reinterpret_cast<sockaddr*>(&v6);
    head.ai_next = &middle;

    EXPECT_EQ(NetInfo::FirstIPv4(&head), u"10.20.30.40"_s);
    EXPECT_EQ(NetInfo::FirstIPv4(&last), u"192.168.1.2"_s);
    // A null list gives no value at all rather than an empty string.
    EXPECT_EQ(NetInfo::FirstIPv4(nullptr), std::nullopt);
}

TEST(NetInfo, GathersThisMachine) {
    NetInfo info;
    // A new NetInfo has gathered nothing, so its summary line stays empty until GetNetInfo runs.
    EXPECT_TRUE(info.AllTextDump().isEmpty());
    info.GetNetInfo();
    EXPECT_EQ(info.WinVersion(), u"Linux"_s);
    EXPECT_TRUE(QRegularExpression(u"^\\d+\\.\\d+\\.\\d+$"_s).match(info.WinBuild()).hasMatch());
    EXPECT_EQ(info.WinDirectory(), u"/etc"_s);
    EXPECT_EQ(info.WorkStation(), QSysInfo::machineHostName());
    const passwd* user = getpwuid(geteuid());
    ASSERT_NE(user, nullptr);
    const QString name = QString::fromLocal8Bit(user->pw_name);
    // The same 24-character limit as in the fallback cases applies to the real user name.
    EXPECT_EQ(info.NetUser(), name.size() <= 24 ? name : QString());
    // A machine without an IPv4 address may report an empty address.
    EXPECT_TRUE(info.IPAddrs().isEmpty() ||
                QRegularExpression(u"^\\d+\\.\\d+\\.\\d+\\.\\d+$"_s).match(info.IPAddrs()).hasMatch());
    EXPECT_TRUE(
        info.AllTextDump().startsWith(info.WinVersion() + u' ' + info.WinBuild() + u", IP Address = "_s));
}

} // namespace
