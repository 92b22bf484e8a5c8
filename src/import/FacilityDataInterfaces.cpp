/*
 * Creates each data interface of one facility connection on first request and caches it for later
 * calls. Every interface gets the write-as user before it connects. Interval interfaces are cached
 * per intervals-per-day count in a map, so 24 and 96 get separate objects on the same connection.
 */
#include "import/FacilityDataInterfaces.h"

#include "sql/DbPreparedQuery.h"
#include "tidewell/DailyComments.h"
#include "tidewell/DailyData.h"
#include "tidewell/IntervalData.h"
#include "util/CodedError.h"

using namespace Qt::StringLiterals;

FacilityDataInterfaces::FacilityDataInterfaces(DbConnection& connection, const QString& writeAsUser)
    : mConnection(connection)
    , mWriteAsUser(writeAsUser) {}

FacilityDataInterfaces::~FacilityDataInterfaces() = default;

IntervalData& FacilityDataInterfaces::Interval(qint32 intervalsPerDay) {
    // operator[] adds an empty entry for a new count. If ConnectTo throws, the entry stays empty
    // and the next call tries to connect again.
    std::unique_ptr<IntervalData>& interval = mIntervals[intervalsPerDay];
    if (!interval) {
        auto connected = std::make_unique<IntervalData>();
        connected->WriteAsUser(mWriteAsUser);
        connected->ConnectTo(mConnection, intervalsPerDay);
        interval = std::move(connected); // kept only once connected
    }
    return *interval;
}

DailyData& FacilityDataInterfaces::Daily() {
    if (!mDaily) {
        auto connected = std::make_unique<DailyData>();
        connected->WriteAsUser(mWriteAsUser);
        connected->Connect(mConnection);
        mDaily = std::move(connected);
    }
    return *mDaily;
}

DailyComments& FacilityDataInterfaces::Comments() {
    if (!mDailyComments) {
        auto connected = std::make_unique<DailyComments>();
        connected->WriteAsUser(mWriteAsUser);
        connected->Connect(mConnection);
        mDailyComments = std::move(connected);
    }
    return *mDailyComments;
}

// The probe is prepared on the first call and reused. A CodedError from preparing or running it
// counts as a dead connection.
bool FacilityDataInterfaces::ConnectionAlive() {
    try {
        if (!mProbe)
            mProbe = std::make_unique<DbPreparedQuery>(mConnection, u"select count(id) from approvalini"_s);
        return mProbe->FirstValue().has_value();
    } catch (const CodedError&) {
        return false;
    }
}
