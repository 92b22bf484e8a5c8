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
    mBar->setMaximumWidth(240);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mText);
    layout->addWidget(mBar);
    layout->addWidget(mCancel);
    connect(mCancel, &QPushButton::clicked, this, &ImportProgressDisplay::RequestCancel);
    hide();
}

void ImportProgressDisplay::Begin() {
    mRunning = true;
    mCancelRequested = false;
    mRecord = 0;
    mValues = 0;
    mText->setText(u"Importing ..."_s);
    mBar->setRange(0, 0);
    mCancel->setEnabled(true);
    show();
    emit runningChanged(true);
}

void ImportProgressDisplay::End() {
    mRunning = false;
    hide();
    emit runningChanged(false);
}

void ImportProgressDisplay::RequestCancel() {
    if (!mRunning)
        return;
    mCancelRequested = true;
    mCancel->setEnabled(false);
    mText->setText(u"Cancelling ..."_s);
}

void ImportProgressDisplay::FacilityStarted(qint32 number, qint32 count, const QString& facility) {
    mText->setText(u"Facility "_s + QString::number(number) + u" of "_s + QString::number(count) + u": "_s +
                   facility);
    mBar->setRange(0, 0);
    mRecord = 0;
    QCoreApplication::processEvents();
}

void ImportProgressDisplay::RecordsLoaded(qint32 records) {
    mBar->setRange(0, qMax(records, 1));
    mBar->setValue(0);
}

void ImportProgressDisplay::ValueWritten() {
    emit valueWritten(++mValues);
}

bool ImportProgressDisplay::CancelRequested() {
    if (mBar->maximum() > 0)
        mBar->setValue(qMin(mRecord++, mBar->maximum()));
    QCoreApplication::processEvents();
    return mCancelRequested;
}

bool ImportProgressDisplay::CancelPending() {
    QCoreApplication::processEvents();
    return mCancelRequested;
}
