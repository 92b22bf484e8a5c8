#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <ctime>

// Switches the process's local time zone (TZ) for the life of the object.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* ianaId)
        : mHadZone(qEnvironmentVariableIsSet("TZ"))
        , mOldZone(qgetenv("TZ")) {
        qputenv("TZ", ianaId);
        tzset();
    }
    ~ScopedTimeZone() {
        if (mHadZone)
            qputenv("TZ", mOldZone);
        else
            qunsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    bool mHadZone;
    QByteArray mOldZone;
};
