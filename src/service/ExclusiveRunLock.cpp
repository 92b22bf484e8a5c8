#include "service/ExclusiveRunLock.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Whoever of the home's group runs next (root once, the service after it) must be able to open it.
constexpr mode_t LockFileMode = 0660;

QString errorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QString userName(uid_t uid) {
    const passwd* user = getpwuid(uid);
    return user != nullptr ? QString::fromLocal8Bit(user->pw_name) : QString::number(uid);
}

// A lock file of ours takes the home's group and the mode that lets that group open it.
void shareWithTheHomesGroup(int fd, const QString& path) {
    struct stat lock {};
    struct stat home {};
    if (::fstat(fd, &lock) != 0 || lock.st_uid != geteuid())
        return;
    if (::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &home) == 0 &&
        lock.st_gid != home.st_gid) {
        // Fails unless root or a member of that group: the lock then keeps its group.
        [[maybe_unused]] const int changed = ::fchown(fd, static_cast<uid_t>(-1), home.st_gid);
    }
    if ((lock.st_mode & 07777) != LockFileMode)
        (void)::fchmod(fd, LockFileMode);
}

// What to do about a lock file this user may not open.
QString refusedOpenAdvice(const QString& path) {
    struct stat lock {};
    if (::stat(QFile::encodeName(path).constData(), &lock) != 0 || lock.st_uid == geteuid())
        return {};
    return u" (owned by "_s + userName(lock.st_uid) + u": remove it or run as the home's owner)"_s;
}

} // namespace

ExclusiveRunLock::ExclusiveRunLock(const QString& path) {
    mFd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, LockFileMode);
    if (mFd < 0) {
        const int error = errno;
        mFailure =
            path + u": "_s + errorText(error) + (error == EACCES ? refusedOpenAdvice(path) : QString());
        return;
    }
    shareWithTheHomesGroup(mFd, path);
    int result;
    do
        result = ::flock(mFd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result == 0) {
        mHeld = true;
        return;
    }
    const int error = errno;
    mHeldElsewhere = error == EWOULDBLOCK;
    mFailure = path + u": "_s + errorText(error);
}

ExclusiveRunLock::~ExclusiveRunLock() {
    if (mFd >= 0)
        ::close(mFd); // closing the only descriptor releases the lock
}
