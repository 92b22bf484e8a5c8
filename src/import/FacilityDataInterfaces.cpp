#include "import/FacilityDataInterfaces.h"

#include "target/CommentsInt.h"
#include "target/DataDDInt.h"
#include "target/DatatblInt.h"
#include "target/DbPreparedQuery.h"
#include "util/ZumError.h"

using namespace Qt::StringLiterals;

FacilityDataInterfaces::FacilityDataInterfaces(DbConnection& connection, const QString& writeAsUser)
    : mConnection(connection)
    , mWriteAsUser(writeAsUser) {}

FacilityDataInterfaces::~FacilityDataInterfaces() = default;

DataDDInt& FacilityDataInterfaces::Interval(qint32 intervalsPerDay) {
    std::unique_ptr<DataDDInt>& interval = mIntervals[intervalsPerDay];
    if (!interval) {
        auto connected = std::make_unique<DataDDInt>();
        connected->WriteAsUser(mWriteAsUser);
        connected->ConnectTo(mConnection, intervalsPerDay);
        interval = std::move(connected); // kept only once connected
    }
    return *interval;
}

DatatblInt& FacilityDataInterfaces::Daily() {
    if (!mDaily) {
        auto connected = std::make_unique<DatatblInt>();
        connected->WriteAsUser(mWriteAsUser);
        connected->Connect(mConnection);
        mDaily = std::move(connected);
    }
    return *mDaily;
}

CommentsInt& FacilityDataInterfaces::DailyComments() {
    if (!mDailyComments) {
        auto connected = std::make_unique<CommentsInt>();
        connected->WriteAsUser(mWriteAsUser);
        connected->Connect(mConnection);
        mDailyComments = std::move(connected);
    }
    return *mDailyComments;
}

bool FacilityDataInterfaces::ConnectionAlive() {
    try {
        if (!mProbe)
            mProbe = std::make_unique<DbPreparedQuery>(mConnection, u"select count(id) from approvalini"_s);
        return mProbe->FirstValue().has_value();
    } catch (const ZumError&) {
        return false;
    }
}
