#pragma once

#include <QString>
#include <optional>

struct addrinfo;

// Facts that identify the machine and the account the program runs under. Gathered once by
// GetNetInfo; the getters only return what was gathered.
class NetInfo {
public:
    // What the system reports, before fallbacks and limits are applied; nullopt = could not be read.
    struct Facts {
        QString systemName;
        QString release;
        QString systemFolder;
        std::optional<QString> hostName;
        std::optional<QString> userName;
        std::optional<QString> ipAddress;
    };

    void GetNetInfo();
    void Apply(const Facts& facts);

    static Facts GatherFacts();
    // The first IPv4 address of a resolver result, in dotted decimal.
    static std::optional<QString> FirstIPv4(const addrinfo* addresses);
    // "6.1.0" from "6.1.0-18-amd64"; missing parts count as 0.
    static QString NumericRelease(const QString& release);

    const QString& WinVersion() const { return mWinVersion; }
    const QString& WinBuild() const { return mWinBuild; }
    const QString& WinDirectory() const { return mWinDirectory; }
    const QString& WorkStation() const { return mWorkStation; }
    const QString& NetUser() const { return mNetUser; }
    const QString& IPAddrs() const { return mIPAddrs; }
    const QString& AllTextDump() const { return mAllTextDump; }

private:
    QString mWinVersion;
    QString mWinBuild;
    QString mWinDirectory;
    QString mWorkStation;
    QString mNetUser;
    QString mIPAddrs;
    QString mAllTextDump;
};
