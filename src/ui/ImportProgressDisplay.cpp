/*
 * Status-bar widget that reports an interactive import run with a text label, a progress bar over
 * the current facility's records and a cancel button. Begin and End bracket a run, and the import
 * calls the observer methods in between. The first such call makes the widget visible, and later
 * calls update the label and bar. Several calls pump the event loop, so a click on the button or
 * Esc is handled during the run. That click sets a flag that the run reads at its next
 * CancelRequested or CancelPending call.
 */
#include "ui/ImportProgressDisplay.h"

#include "ui/ThemeIcons.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

using namespace Qt::StringLiterals;

ImportProgressDisplay::ImportProgressDisplay(QWidget* parent)
    : QWidget(parent)
    , mText(new QLabel(this))
    , mBar(new QProgressBar(this))
    , mCancel(new QPushButton(ThemeIcons::Get(u"cancel"_s), u"Cancel Import"_s, this)) {
    setObjectName(u"ImportProgress"_s);
    mCancel->setObjectName(u"btnCancelImport"_s);
    mCancel->setToolTip(u"Stops the import before its next record (Esc)"_s);
    mText->setObjectName(u"ImportProgressText"_s);
    mBar->setObjectName(u"ImportProgressBar"_s);
    mBar->setAccessibleName(u"Records of the facility"_s);
    mBar->setMaximumWidth(240);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mText);
    layout->addWidget(mBar);
    layout->addWidget(mCancel);
    connect(mCancel, &QPushButton::clicked, this, &ImportProgressDisplay::RequestCancel);
    // Only showRun makes the widget visible, once a run has begun and reported something.
    hide();
}

// Resets every per-run counter and flag but leaves the widget hidden, so prompts asked before the
// run proper do not show it. The range 0..0 turns the bar into a busy indicator.
void ImportProgressDisplay::Begin() {
    mRunning = true;
    mShown = false;
    mCancelRequested = false;
    mRecord = 0;
    mValues = 0;
    setText(u"Importing ..."_s);
    mBar->setRange(0, 0);
    mCancel->setEnabled(true);
    emit runningChanged(true);
}

void ImportProgressDisplay::End() {
    mRunning = false;
    mShown = false;
    // Test mode lasts one run, so the caller must set it again before the next Begin.
    mTestMode = false;
    hide();
    emit runningChanged(false);
}

void ImportProgressDisplay::showRun() {
    if (mShown || !mRunning)
        return;
    mShown = true;
    show();
}

void ImportProgressDisplay::setText(const QString& text) {
    mText->setText(mTestMode ? u"TEST IMPORT, nothing is written - "_s + text : text);
}

// Outside a run this does nothing. The flag then stays set until the next Begin, and the disabled
// button blocks repeat clicks.
void ImportProgressDisplay::RequestCancel() {
    if (!mRunning)
        return;
    mCancelRequested = true;
    mCancel->setEnabled(false);
    setText(u"Cancelling ..."_s);
}

void ImportProgressDisplay::FacilityStarted(qint32 number, qint32 count, const QString& facility) {
    showRun();
    setText(u"Facility "_s + QString::number(number) + u" of "_s + QString::number(count) + u": "_s +
            facility);
    // Busy again until RecordsLoaded gives this facility's count. mRecord restarts at zero for the
    // new facility.
    mBar->setRange(0, 0);
    mRecord = 0;
    QCoreApplication::processEvents();
}

void ImportProgressDisplay::RecordsLoaded(qint32 records) {
    showRun();
    // The qMax keeps the maximum at 1 or more, because 0..0 would mean busy. For example, 0
    // records gives the range 0..1.
    mBar->setRange(0, qMax(records, 1));
    mBar->setValue(0);
}

void ImportProgressDisplay::ValueWritten() {
    showRun();
    emit valueWritten(++mValues);
}

bool ImportProgressDisplay::CancelRequested() {
    showRun();
    // Advances once per record, using the count from before the increment and capping it at the
    // maximum. With 3 records the bar shows 0, 1, 2, 3, 3 and so on. While the bar is busy
    // (maximum 0) it is left alone.
    if (mBar->maximum() > 0)
        mBar->setValue(qMin(mRecord++, mBar->maximum()));
    QCoreApplication::processEvents();
    return mCancelRequested;
}

// Unlike CancelRequested, this neither advances the bar nor shows the widget.
bool ImportProgressDisplay::CancelPending() {
    QCoreApplication::processEvents();
    return mCancelRequested;
}
