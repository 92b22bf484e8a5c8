/*
 * Checks the modal connect window that opens the Tidewell schema owner's connection. SetUp starts
 * the interactive home and copies each log line into logLines. connect builds TidewellConnections
 * from the global configuration on each call, so a test must configure the SQLite set before
 * calling it. On success the window's activity list holds exactly the connecting and established
 * lines, which stay out of the log; on failure it returns false with error text and the failure
 * line second.
 */
#include "InteractiveHome.h"
#include "logging/LogWriter.h"
#include "sql/DbConnection.h"
#include "support/StandInDatabases.h"
#include "tidewell/TidewellConnections.h"

using namespace Qt::StringLiterals;

namespace {

class ConnectWindowTest : public InteractiveHome {
protected:
    void SetUp() override {
        InteractiveHome::SetUp();
        ASSERT_TRUE(StartUp());
        gLogger->setLineListener([this](const QString& line) { logLines << line; });
    }
    // Opens the schema owner's connection through the modal connect window.
    bool connect(QString& errorText) {
        std::unique_ptr<DbConnection> connection = TidewellConnections(*gConfig).schemaOwner();
        return windows.ConnectModal(*connection, errorText);
    }

    QStringList logLines;
};

TEST_F(ConnectWindowTest, ModalWindowTellsTheListOnly) {
    SqliteTidewell tidewell({u"PLANT1=North Plant"_s});
    ASSERT_TRUE(tidewell.IsReady());
    tidewell.Configure(*gConfig);
    QString errorText;
    EXPECT_TRUE(connect(errorText)) << errorText.toStdString();
    const QStringList expected{u"Connecting to Tidewell server '"_s + tidewell.DataSource() + u"' ..."_s,
                               u"Connection to Tidewell was established."_s};
    EXPECT_EQ(activity, expected);
    for (const QString& line : expected)
        EXPECT_FALSE(logLines.contains(line)) << line.toStdString();
}

TEST_F(ConnectWindowTest, AFailureGivesTheErrorText) {
    SqliteTidewell tidewell({u"PLANT1=North Plant"_s});
    tidewell.Configure(*gConfig);
    // Set after Configure, so this unreachable folder replaces the set's own data source.
    gConfig->item(u"TIDEWELL\\TIDEWELL_CONNECTION_DATASOURCE"_s, home.path() + u"/no/such/folder"_s);
    QString errorText;
    EXPECT_FALSE(connect(errorText));
    EXPECT_FALSE(errorText.isEmpty());
    ASSERT_EQ(activity.size(), 2);
    EXPECT_EQ(activity[1], u"Failed to Connect to Tidewell."_s);
}

} // namespace
