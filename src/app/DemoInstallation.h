#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

class DbConnection;

// A demo installation in a home folder: stand-in Tidewell and Aspen LIMS databases in HOME/db,
// with linked variables of every kind the import handles and a few days of laboratory results
// up to the present hour, and a configuration that points the program at them.
class DemoInstallation {
public:
    static constexpr qint32 CollectorId = 1;
    static inline const QString LimsCatalog = QStringLiteral("ASPEN");

    // The LIMS schedule counts back from the start of the hour of `now`.
    explicit DemoInstallation(QString home, const QDateTime& now = QDateTime::currentDateTime());

    // The folder that holds create.sh: K47105_DB_SCRIPTS when set, else <program folder>/../share/k47105/db,
    // else the source tree the program was built from. Throws CodedError when there is none.
    static QString FindDbScripts();

    // Every step throws CodedError. Create runs them all, in this order.
    void Create(const QString& scriptsFolder);
    void CreateDatabases(const QString& scriptsFolder);
    void FillTidewell();
    void FillLims();
    // Through gConfig, then saved.
    void WriteConfiguration();

    QString DatabaseFolder() const;
    // Approval dates of the results the import can read: the first and the last.
    QDateTime FirstApproval() const { return mFirstApproval; }
    QDateTime LastApproval() const { return mLastApproval; }
    // What was made, one line each.
    QStringList Summary() const;

private:
    void fillFacility(DbConnection& facility, const QString& key);

    QString mHome;
    QDateTime mAnchor;
    QDateTime mFirstApproval;
    QDateTime mLastApproval;
    int mSamples = 0;
    int mResults = 0;
    int mPending = 0;
};
