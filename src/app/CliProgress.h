#pragma once

#include "import/ImportObserver.h"

#include <QElapsedTimer>
#include <cstdio>

// The import's progress on a stream (stderr): on a terminal one line redrawn in place, otherwise a
// plain line when a facility starts and when it is done.
class CliProgress : public ImportObserver {
public:
    CliProgress(FILE* stream, bool inPlace);

    void FacilityStarted(qint32 number, qint32 count, const QString& facility) override;
    void RecordsLoaded(qint32 records) override;
    void ValueWritten() override;

    // Around other output on the same terminal: takes the progress line away and puts it back.
    void Hide();
    void Show();
    // The import is over: the last figures stay on the screen.
    void Finish();

    qint32 ValuesWritten() const { return mValuesTotal; }
    // A test import writes nothing: its figures are what an import would write.
    void TestMode(bool testMode) { mTestMode = testMode; }

private:
    QString text() const;
    void draw();
    void printLine();

    FILE* mStream;
    bool mInPlace;
    bool mShown = false;
    bool mStarted = false;
    bool mTestMode = false;
    qint32 mNumber = 0;
    qint32 mCount = 0;
    QString mFacility;
    qint32 mRecords = -1; // not loaded yet
    qint32 mValues = 0;   // in this facility
    qint32 mValuesTotal = 0;
    QElapsedTimer mSinceStart;
    QElapsedTimer mSinceDraw;
};
