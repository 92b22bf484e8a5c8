/*
 * Checks how ConnectionManager turns settings into connection strings. Init refuses an unknown
 * type or a blank provider or source and keeps the construction values in place. Valid settings
 * give, for each type, a live string and a masked template with @@@ and ### placeholders. The
 * tests also check that configured DbConnection objects get the catalog, the persist flag and the
 * timeouts, and that data source replacement spares the RIROZIR owner. Values holding semicolons
 * are quoted so the string parses back whole, and the account password is looked up from a
 * credential file, then an environment variable, then the built-in value.
 */
#include "tidewell/ConnectionManager.h"

#include "sql/DbConnection.h"
#include "sql/DbConnectionString.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The built-in account password is set during static initialization, before any test sets the
// override variable; later tests compare against it and check that it never appears in masked
// strings.
const QString W = ConnectionManager::AccountPassword();

// Types 5 and 0 are refused, and a provider or source of only spaces counts as blank. After each
// refusal the getters still show the construction values: type 1, empty provider and source, and a
// zero connection timeout.
TEST(ConnectionManager, InitRefusesBadSettingsAndKeepsConstructionValues) {
    struct Case {
        qint16 type;
        QString provider;
        QString source;
    };
    for (const Case& c : {Case{5, u"SQLNCLI"_s, u"srv"_s}, Case{0, u"SQLNCLI"_s, u"srv"_s},
                          Case{2, u"   "_s, u"srv"_s}, Case{2, u"SQLNCLI"_s, u" "_s}}) {
        ConnectionManager manager;
        EXPECT_FALSE(manager.Init(c.type, c.provider, c.source, u"x=1"_s, false, 15, 30));
        EXPECT_EQ(manager.DB_TYPE(), 1);
        EXPECT_TRUE(manager.DB_PROVIDER().isEmpty());
        EXPECT_TRUE(manager.DB_DATASOURCE().isEmpty());
        EXPECT_EQ(manager.CONNECTION_TIMEOUT_s(), 0);
    }
}

// Each row pairs one type's live string with its masked template; the provider and source are
// padded with spaces, and the expected strings show that Init trims them.
TEST(ConnectionManager, LiveAndTemplateStringsOfEachType) {
    struct Case {
        qint16 type;
        QString provider;
        QString user;
        QString customization;
        QString live;
        QString masked;
    };
    const Case cases[] = {
        {1, u"OraOLEDB.Oracle"_s, u" plant_2"_s, u""_s,
         u"Provider=OraOLEDB.Oracle;Persist Security Info=False;Data Source=labdb;User ID=PLANT_2;Password="_s +
             W + u";OLE DB Services =-2;Application Name=47105;"_s,
         u"Provider=OraOLEDB.Oracle;Data Source=labdb;Persist Security Info=False;User ID=@@@;Password=###;"
         u"OLE DB Services =-2;Application Name=47105;"_s},
        {2, u"SQLNCLI"_s, u"RIROZIR"_s, u"MARS Connection=True"_s,
         u"Provider=SQLNCLI;Persist Security Info=False;Data Source=labdb;Initial Catalog=RIROZIR;User "
         u"ID=VODAZU;"
         u"Password="_s +
             W + u";OLE DB Services =-2;Application Name=47105;MARS Connection=True"_s,
         u"Provider=SQLNCLI;Data Source=labdb;Persist Security Info=False;Initial Catalog=@@@;User ID=VODAZU;"
         u"Password=###;OLE DB Services =-2;Application Name=47105;MARS Connection=True"_s},
        {4, u"SQLite"_s, u"plant1"_s, u""_s,
         u"Provider=SQLite;Persist Security Info=False;Data Source=labdb;Initial Catalog=PLANT1;User "
         u"ID=VODAZU;"
         u"Password="_s +
             W + u";OLE DB Services =-2;Application Name=47105;"_s,
         u"Provider=SQLite;Data Source=labdb;Persist Security Info=False;Initial Catalog=@@@;User ID=VODAZU;"
         u"Password=###;OLE DB Services =-2;Application Name=47105;"_s},
    };
    for (const Case& c : cases) {
        ConnectionManager manager;
        ASSERT_TRUE(
            manager.Init(c.type, u" "_s + c.provider + u" "_s, u" labdb "_s, c.customization, false, 15, 30));
        // For type 1 the user becomes User ID, upper-cased (PLANT_2). Types 2 and 4 put the user
        // in Initial Catalog, also upper-cased, and keep the fixed User ID=VODAZU; the trimmed
        // call below strips the padding in every case.
        const QString user = c.type == 1 ? c.user : c.user.trimmed();
        EXPECT_EQ(manager.BuildConnectionString(user.trimmed()), c.live);
        EXPECT_EQ(manager.TemplateCnnString(), c.masked);
        // The template carries ### in place of the password, and Masked hides it in the live
        // string too.
        EXPECT_FALSE(manager.TemplateCnnString().contains(W));
        EXPECT_FALSE(DbConnectionString::Masked(c.live).contains(W));
    }
}

TEST(ConnectionManager, ConfiguresConnectionsForOwnerAndFacility) {
    ConnectionManager manager;
    // Passing true as the fifth Init argument gives Persist Security Info=True; 17 and 42 are the
    // connection and command timeouts that ConfigCnn4RIROZIR copies onto the connection.
    ASSERT_TRUE(manager.Init(2, u"SQLNCLI"_s, u"srv"_s, {}, true, 17, 42));
    DbConnection owner;
    manager.ConfigCnn4RIROZIR(owner);
    EXPECT_TRUE(owner.connectionString().contains(u"Initial Catalog=RIROZIR;"_s));
    EXPECT_TRUE(owner.connectionString().contains(u"Persist Security Info=True;"_s));
    EXPECT_EQ(owner.connectionTimeout(), 17);
    EXPECT_EQ(owner.commandTimeout(), 42);
    DbConnection facility;
    // The facility name is trimmed and upper-cased into Initial Catalog.
    manager.ConfigCnn4FACILITY(facility, u" plant_2 "_s);
    EXPECT_TRUE(facility.connectionString().contains(u"Initial Catalog=PLANT_2;"_s));
}

TEST(ConnectionManager, DataSourceReplacementSparesTheSchemaOwner) {
    ConnectionManager manager;
    ASSERT_TRUE(manager.Init(1, u"OraOLEDB.Oracle"_s, u"main"_s, {}, false, 15, 30));
    // With replacement on, an ordinary user gets an empty Data Source, while the RIROZIR owner
    // (given here in lower case) keeps main.
    manager.DataSourceReplace(true);
    EXPECT_TRUE(manager.BuildConnectionString(u"zumroot"_s).contains(u"Data Source=;"_s));
    EXPECT_TRUE(manager.BuildConnectionString(u"rirozir"_s).contains(u"Data Source=main;"_s));
    DbConnection closed; // replacement off issues no query, so a closed connection is fine
    manager.DataSourceReplace(false);
    EXPECT_TRUE(manager.RefreshDsHASH(closed));
    manager.DataSourceReplace(true);
    // With replacement on, RefreshDsHASH must query, so it fails on the closed connection.
    EXPECT_FALSE(manager.RefreshDsHASH(closed));
}

// A semicolon in a facility key or the password would end the value early: such values are quoted.
TEST(ConnectionManager, ValuesWithSemicolonsAreQuotedAndTheFacilityOpens) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    {
        QFile facilityFile(folder.filePath(u"PLANT;2.db"_s));
        ASSERT_TRUE(facilityFile.open(QIODevice::WriteOnly)); // an empty file is an empty SQLite database
    }
    // The override is set only around construction, so the constructor is where the password is
    // read; the value holds both a semicolon and a double quote.
    qputenv("K47105_TIDEWELL_PASSWORD", "pa;ss\"w");
    ConnectionManager manager;
    qunsetenv("K47105_TIDEWELL_PASSWORD");
    // The source folder holds the PLANT;2.db file created above, which the Open call below must
    // reach through the quoted catalog.
    ASSERT_TRUE(manager.Init(4, u"SQLite"_s, folder.path(), u"Encrypt=no"_s, false, 15, 30));

    DbConnection facility;
    manager.ConfigCnn4FACILITY(facility, u"plant;2"_s);
    // Parsing the string back shows the quoting works: each value comes out whole, and the
    // customization Encrypt=no survives as its own key.
    const DbConnectionString parsed(facility.connectionString());
    EXPECT_EQ(parsed.InitialCatalog(), u"PLANT;2"_s);
    EXPECT_EQ(parsed.Password(), u"pa;ss\"w"_s);
    EXPECT_EQ(parsed.value(u"Encrypt"_s), u"no"_s);
    // Masking still finds the quoted password and hides it.
    EXPECT_FALSE(DbConnectionString::Masked(facility.connectionString()).contains(u"pa;ss"_s));
    facility.Open();
    EXPECT_TRUE(facility.IsOpen());
    facility.Close();
}

TEST(ConnectionManager, AccountPasswordCanBeOverridden) {
    // The password is looked up in this order: a k47105-tidewell-password file in
    // CREDENTIALS_DIRECTORY, then K47105_TIDEWELL_PASSWORD, then the built-in value.
    ASSERT_EQ(W.size(), 5);
    qputenv("K47105_TIDEWELL_PASSWORD", "s3cret");
    EXPECT_EQ(ConnectionManager().password(), u"s3cret"_s);
    qunsetenv("K47105_TIDEWELL_PASSWORD");
    EXPECT_EQ(ConnectionManager().password(), W);

    // A systemd credential (LoadCredential=k47105-tidewell-password:...) comes before the variable.
    QTemporaryDir credentials;
    // The trailing newline in the credential file is dropped from the password.
    TestSupport::WriteText(credentials.path() + u"/k47105-tidewell-password"_s, u"from-systemd\n"_s);
    qputenv("CREDENTIALS_DIRECTORY", QFile::encodeName(credentials.path()));
    EXPECT_EQ(ConnectionManager().password(), u"from-systemd"_s);
    qputenv("K47105_TIDEWELL_PASSWORD", "s3cret");
    EXPECT_EQ(ConnectionManager().password(), u"from-systemd"_s);
    // A credentials folder without this credential leaves the variable in force.
    QTemporaryDir otherCredentials;
    qputenv("CREDENTIALS_DIRECTORY", QFile::encodeName(otherCredentials.path()));
    EXPECT_EQ(ConnectionManager().password(), u"s3cret"_s);
    qunsetenv("K47105_TIDEWELL_PASSWORD");
    qunsetenv("CREDENTIALS_DIRECTORY");
    // With both sources removed, the built-in password returns, so later tests start from the
    // default.
    EXPECT_EQ(ConnectionManager().password(), W);
}

} // namespace
