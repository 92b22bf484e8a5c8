#pragma once

#include <QString>

// Follows an import as it goes, for a progress display. Every call is optional to handle.
class ImportObserver {
public:
    virtual ~ImportObserver() = default;
    // number runs from 1 to count.
    virtual void FacilityStarted(qint32 number, qint32 count, const QString& facility) {
        (void)number, (void)count, (void)facility;
    }
    virtual void RecordsLoaded(qint32 records) { (void)records; }
    // A value (not a comment) was written, or in a test would have been.
    virtual void ValueWritten() {}
    // Asked before each source record: true stops the run there, as failed, so the facility's last
    // run date stays where it was and the next run reads those records again.
    virtual bool CancelRequested() { return false; }
    // Asked often while the run waits to try a connection again: true once a cancel was asked for,
    // which ends the run at once. Unlike CancelRequested it passes no record.
    virtual bool CancelPending() { return false; }
};
