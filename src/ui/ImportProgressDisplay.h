#pragma once

#include "import/ImportObserver.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

// The running import in the status bar: facility i of n, a bar over its records, and
// "Cancel Import". The run asks before each record whether to stop; the window's events are
// handled at that moment, so the window stays responsive during the run. It shows once the run
// itself starts, not while the import's questions (dates, variables, login) are open.
class ImportProgressDisplay : public QWidget, public ImportObserver {
    Q_OBJECT
public:
    explicit ImportProgressDisplay(QWidget* parent = nullptr);

    void Begin();
    void End();
    bool Running() const { return mRunning; }
    // A test import writes nothing: the display says so.
    void setTestMode(bool testMode) { mTestMode = testMode; }
    bool Shown() const { return mShown; }
    qint32 ValuesWritten() const { return mValues; }
    void RequestCancel();

    void FacilityStarted(qint32 number, qint32 count, const QString& facility) override;
    void RecordsLoaded(qint32 records) override;
    void ValueWritten() override;
    bool CancelRequested() override;
    bool CancelPending() override;

signals:
    void runningChanged(bool running);
    void valueWritten(qint32 total);

private:
    void showRun();
    void setText(const QString& text);

    QLabel* mText;
    QProgressBar* mBar;
    QPushButton* mCancel;
    bool mRunning = false;
    bool mShown = false;
    bool mTestMode = false;
    bool mCancelRequested = false;
    qint32 mRecord = 0;
    qint32 mValues = 0;
};
