#pragma once

#include <unistd.h>

// Root may read and write any file: while this lives, a root process checks file permissions as
// the user nobody (65534) does, its groups still root's. A process of another user stays as it is:
// permissions hold for it already.
class AsOtherUser {
public:
    AsOtherUser()
        : mWasRoot(geteuid() == 0) {
        if (mWasRoot && seteuid(Nobody) != 0)
            mWasRoot = false;
    }
    ~AsOtherUser() {
        if (mWasRoot)
            (void)seteuid(0);
    }
    AsOtherUser(const AsOtherUser&) = delete;
    AsOtherUser& operator=(const AsOtherUser&) = delete;

private:
    static constexpr uid_t Nobody = 65534;
    bool mWasRoot;
};
