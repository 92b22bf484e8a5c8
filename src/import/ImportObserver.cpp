/*
 * Gives the windows' import progress display, or else a shared observer that ignores every call.
 */
#include "import/ImportObserver.h"

#include "common/CommonGlobals.h"
#include "common/CoreWindows.h"

ImportObserver& CurrentImportObserver() {
    static ImportObserver ignoring;
    ImportObserver* observer = gWindows ? gWindows->ImportProgress() : nullptr;
    return observer ? *observer : ignoring;
}
