// The service control against a stand-in of systemd on a private bus.
#include "service/SystemdControl.h"

#include "SystemdStandIn.h"
#include "support/TestSupport.h"

#include <QSysInfo>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString Unit = u"k47105.service"_s;

class SystemdBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bus.IsRunning()) << "dbus-daemon did not start";
        ASSERT_TRUE(systemd->IsRegistered());
    }
    SystemdStandIn::UnitState State(const char* active, const char* sub) {
        SystemdStandIn::UnitState state;
        state.activeState = QString::fromLatin1(active);
        state.subState = QString::fromLatin1(sub);
        return state;
    }

    PrivateBus bus;
    std::unique_ptr<SystemdStandIn> systemd = std::make_unique<SystemdStandIn>(bus);
    SystemdControl manager{bus.Connect(u"client"_s)};
};

struct StateCase {
    const char* activeState;
    const char* subState;
    const char* text;
};

// Names each case by its active and sub state in gtest's output.
void PrintTo(const StateCase& c, std::ostream* out) {
    *out << c.activeState << '/' << c.subState;
}

class StateMappingTest : public SystemdBusTest, public ::testing::WithParamInterface<StateCase> {};

// Checks the same mapping twice: once through a bus round trip and once through the static
// function, without the bus.
TEST_P(StateMappingTest, SystemdStateGivesTheStateText) {
    const StateCase& c = GetParam();
    systemd->SetUnit(Unit, State(c.activeState, c.subState));
    EXPECT_EQ(manager.ServiceStatus({}, u"k47105"_s), QString::fromLatin1(c.text));
    // The mapping itself, without the bus.
    EXPECT_EQ(SystemdControl::StateText(QString::fromLatin1(c.activeState), QString::fromLatin1(c.subState)),
              QString::fromLatin1(c.text));
}

// The active states active and reloading give Running, inactive and failed give Stopped,
// activating gives Start Pending whatever the sub state, deactivating gives Stop Pending, and an
// unknown state gives an empty text.
INSTANTIATE_TEST_SUITE_P(States, StateMappingTest,
                         ::testing::Values(StateCase{"active", "running", "Running"},
                                           StateCase{"active", "exited", "Running"},
                                           StateCase{"reloading", "reload", "Running"},
                                           StateCase{"inactive", "dead", "Stopped"},
                                           StateCase{"failed", "failed", "Stopped"},
                                           StateCase{"activating", "start", "Start Pending"},
                                           StateCase{"activating", "auto-restart", "Start Pending"},
                                           StateCase{"deactivating", "stop-sigterm", "Stop Pending"},
                                           StateCase{"maintenance", "cleaning", ""}));

TEST_F(SystemdBusTest, UnitThatIsNotLoadedIsLoadedToReadItsState) {
    SystemdStandIn::UnitState stopped = State("inactive", "dead");
    stopped.loaded = false;
    systemd->SetUnit(Unit, stopped);
    EXPECT_EQ(manager.ServiceStatus({}, u"k47105"_s), u"Stopped"_s);
}

// A name with a space draws InvalidArgs from GetUnit, yet it is still reported as not found. For
// ghost, GetUnit returns a path with no registered object, so reading its properties fails.
// Another host name is refused, and the machine's own name is accepted.
TEST_F(SystemdBusTest, MissingOrUnreadableServices) {
    EXPECT_EQ(manager.ServiceStatus({}, u"nosuch"_s), u"ERROR: Service not found!"_s);
    EXPECT_EQ(manager.ServiceStatus({}, u"two words"_s), u"ERROR: Service not found!"_s);

    SystemdStandIn::UnitState dangling = State("active", "running");
    dangling.hasObject = false;
    systemd->SetUnit(u"ghost.service"_s, dangling);
    EXPECT_EQ(manager.ServiceStatus({}, u"ghost"_s), u"ERROR: Unable to get status!"_s);

    systemd->SetUnit(Unit, State("active", "running"));
    EXPECT_EQ(manager.ServiceStatus(u"elsewhere.example"_s, u"k47105"_s),
              u"ERROR: Unable to connect to service manager!"_s);
    EXPECT_EQ(manager.ServiceStatus(QSysInfo::machineHostName(), u"k47105"_s), u"Running"_s);
}

// Losing the bus name and never reaching a bus give the same text.
TEST_F(SystemdBusTest, NoServiceManager) {
    systemd->Vanish();
    EXPECT_EQ(manager.ServiceStatus({}, u"k47105"_s), u"ERROR: Unable to connect to service manager!"_s);
    const SystemdControl noBus(
        QDBusConnection::connectToBus(u"unix:path=/nonexistent/k47105-bus"_s, u"nobus"_s));
    EXPECT_EQ(noBus.ServiceStatus({}, u"k47105"_s), u"ERROR: Unable to connect to service manager!"_s);
    QDBusConnection::disconnectFromBus(u"nobus"_s);
}

// Each job is recorded as method, unit and mode; pause and continue add no entry.
TEST_F(SystemdBusTest, StartAndStopAreJobsOnTheUnit) {
    systemd->SetUnit(Unit, State("inactive", "dead"));
    manager.vbStartService({}, u"k47105"_s);
    EXPECT_EQ(manager.ServiceStatus({}, u"k47105"_s), u"Running"_s);
    manager.vbStopService({}, u"k47105"_s);
    EXPECT_EQ(manager.ServiceStatus({}, u"k47105"_s), u"Stopped"_s);
    // Pause and continue do nothing: systemd has no paused service.
    manager.vbPauseService({}, u"k47105"_s);
    manager.vbContinueService({}, u"k47105"_s);
    EXPECT_EQ(systemd->Jobs(),
              (QStringList{u"StartUnit k47105.service replace"_s, u"StopUnit k47105.service replace"_s}));
}

TEST_F(SystemdBusTest, RefusedStartChangesNothingAndReportsNothing) {
    systemd->SetUnit(Unit, State("inactive", "dead"));
    systemd->DenyJobs(true);
    manager.vbStartService({}, u"k47105"_s);
    EXPECT_EQ(systemd->Jobs().size(), 1);
    EXPECT_EQ(manager.ServiceStatus({}, u"k47105"_s), u"Stopped"_s);
}

} // namespace
