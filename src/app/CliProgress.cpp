/*
 * Reports import progress as an ImportObserver. A facility start resets the per-facility figures,
 * loaded records and written values update them, and the text adds an overall rate since the first
 * facility. In place, one line is redrawn with a carriage return and clear-to-end-of-line, and
 * value updates redraw at most every 100 ms. Otherwise a line is printed when a facility starts
 * and again when the next one starts or Finish runs.
 */
#include "app/CliProgress.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A terminal redrawn more often than this only flickers.
constexpr qint64 RedrawIntervalMs = 100;

} // namespace

CliProgress::CliProgress(FILE* stream, bool inPlace)
    : mStream(stream)
    , mInPlace(inPlace) {}

void CliProgress::FacilityStarted(qint32 number, qint32 count, const QString& facility) {
    if (!mStarted) {
        mStarted = true;
        mSinceStart.start();
    } else if (!mInPlace) {
        printLine(); // the facility before is done
    }
    mNumber = number;
    mCount = count;
    mFacility = facility;
    mRecords = -1;
    mValues = 0;
    if (mInPlace)
        draw();
    else
        printLine();
}

void CliProgress::RecordsLoaded(qint32 records) {
    mRecords = records;
    if (mInPlace)
        draw();
}

void CliProgress::ValueWritten() {
    ++mValues;
    ++mValuesTotal;
    // mSinceDraw is valid only after a first draw, so values counted before any draw never trigger
    // one.
    if (mInPlace && mSinceDraw.isValid() && mSinceDraw.elapsed() >= RedrawIntervalMs)
        draw();
}

void CliProgress::Hide() {
    if (!mShown)
        return;
    // Erases only what draw put there; clearing mShown keeps a second Hide from wiping other
    // output.
    std::fputs("\r\033[K", mStream);
    mShown = false;
}

void CliProgress::Show() {
    if (mInPlace && mStarted)
        draw();
}

void CliProgress::Finish() {
    if (!mStarted)
        return;
    if (mInPlace) {
        draw();
        std::fputs("\n", mStream);
        mShown = false;
    } else {
        printLine();
    }
    std::fflush(mStream);
    // Cleared so that a second Finish prints nothing and a later FacilityStarted restarts the
    // timer.
    mStarted = false;
}

QString CliProgress::text() const {
    QString line = u"facility "_s + QString::number(mNumber) + u" of "_s + QString::number(mCount) + u" ("_s +
                   mFacility + u"): "_s;
    if (mRecords < 0)
        return line + u"loading records ..."_s;
    // At least 1 ms, so the rate never divides by zero; e.g. 500 values in 2000 ms show 250
    // values/s.
    const double seconds = std::max(mSinceStart.elapsed(), qint64{1}) / 1000.0;
    return line + QString::number(mRecords) + u" records, "_s + QString::number(mValues) +
           (mTestMode ? u" values to write, "_s : u" values written, "_s) +
           QString::number(mValuesTotal / seconds, 'f', 0) + u" values/s"_s;
}

void CliProgress::draw() {
    std::fputs(qPrintable(u"\r"_s + text() + u"\033[K"_s), mStream);
    std::fflush(mStream);
    mShown = true;
    mSinceDraw.start();
}

void CliProgress::printLine() {
    std::fputs(qPrintable(text() + u'\n'), mStream);
    std::fflush(mStream);
}
