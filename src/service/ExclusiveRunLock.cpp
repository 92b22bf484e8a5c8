#include "service/ExclusiveRunLock.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

ExclusiveRunLock::ExclusiveRunLock(const QString& path) {
    mFd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (mFd < 0) {
        mFailure = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    int result;
    do
        result = ::flock(mFd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result == 0) {
        mHeld = true;
        return;
    }
    mHeldElsewhere = errno == EWOULDBLOCK;
    mFailure = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

ExclusiveRunLock::~ExclusiveRunLock() {
    if (mFd >= 0)
        ::close(mFd); // closing the only descriptor releases the lock
}
