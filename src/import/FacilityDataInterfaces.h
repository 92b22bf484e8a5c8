#pragma once

#include <QString>
#include <QtGlobal>
#include <map>
#include <memory>

class DailyComments;
class IntervalData;
class DailyData;
class DbConnection;
class DbPreparedQuery;

// The data interfaces of one facility connection, each connected on first use and kept: one
// IntervalData per number of intervals per day, one DailyData and one DailyComments. Their stored
// procedure commands are so prepared once per connection, not once per value; so is the probe that
// checks the connection before every value.
class FacilityDataInterfaces {
public:
    // The connection must outlive this object.
    // writeAsUser: named in the audit columns of every write (empty: the interface's own name).
    FacilityDataInterfaces(DbConnection& connection, const QString& writeAsUser);
    ~FacilityDataInterfaces();
    FacilityDataInterfaces(const FacilityDataInterfaces&) = delete;
    FacilityDataInterfaces& operator=(const FacilityDataInterfaces&) = delete;

    IntervalData& Interval(qint32 intervalsPerDay);
    DailyData& Daily();
    DailyComments& Comments();
    // True when "select count(id) from approvalini" gives a row.
    bool ConnectionAlive();

private:
    DbConnection& mConnection;
    QString mWriteAsUser;
    std::map<qint32, std::unique_ptr<IntervalData>> mIntervals;
    std::unique_ptr<DailyData> mDaily;
    std::unique_ptr<DailyComments> mDailyComments;
    std::unique_ptr<DbPreparedQuery> mProbe;
};
