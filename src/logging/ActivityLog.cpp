/*
 * Passes each added line to listeners, counting them, and signals a clear once more than 20000
 * have been added.
 */
#include "logging/ActivityLog.h"

namespace {

constexpr int ClearBefore = 32000;
constexpr int ClearAfter = 20000;

} // namespace

void ActivityLog::Add(const QString& line) {
    if (mCount > ClearBefore)
        Clear();
    ++mCount;
    emit lineAdded(line);
    if (mCount > ClearAfter)
        Clear();
}

void ActivityLog::Clear() {
    mCount = 0;
    emit cleared();
}
