// Stored files in the stand-in root database, on SQLite and on PostgreSQL.

#include "tidewell/StoredFiles.h"

#include "config/ConfigKeyDefinitions.h"
#include "config/Configuration.h"
#include "core/ProcessObjects.h"
#include "logging/MessageBoxHandler.h"
#include "sql/DbConnection.h"
#include "sql/DbRecordset.h"
#include "support/PostgresTestDatabase.h"
#include "support/RecordingBoxes.h"
#include "support/StandInDatabases.h"
#include "support/TestSupport.h"
#include "tidewell/TidewellConnections.h"
#include "util/CodedError.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Process objects with the Tidewell settings of a stand-in set, and every message box recorded.
class StoredFilesFixture {
protected:
    // Creates the global process objects, defines the common keys and sends every message box to
    // mBoxes, so tests can check that none appeared.
    void setUpProcess() {
        CreateProcessObjects();
        DefineCommonKeys(*gConfig, QDateTime::currentDateTime(), u"k47105"_s);
        gMsgBox->setPrompt(&mBoxes);
    }
    void tearDownProcess() { ResetProcessState(); }

    // Writes the content to a file in the temporary folder, replacing any earlier file of that
    // name, and returns its path.
    QString localFile(const QString& name, const QByteArray& content) {
        const QString path = mLocal.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    QTemporaryDir mLocal;
    RecordingBoxes mBoxes;
};

class StoredFilesTest : public testing::TestWithParam<DbBackend>, protected StoredFilesFixture {
protected:
    void SetUp() override {
        if (GetParam() == DbBackend::Postgres)
            K47105_REQUIRE_TEST_PG();
        setUpProcess();
        mSet = MakeStandInTidewell(GetParam(), {u"PLANT1"_s});
        ASSERT_TRUE(mSet->IsReady());
        // Configure writes the set's connection settings into gConfig, where StoredFiles and
        // TidewellConnections read them to reach the root database.
        mSet->Configure(*gConfig);
    }
    void TearDown() override {
        // The root connection is released before the process state is reset.
        mRoot.reset();
        tearDownProcess();
    }

    // Opens the RIROZIR root connection on first use and keeps it for later calls; throws when it
    // cannot connect.
    DbConnection& root() {
        if (!mRoot)
            mRoot = mSet->Connect(u"RIROZIR"_s);
        if (!mRoot)
            throw CodedError(0, u"no connection to the root database"_s);
        return *mRoot;
    }
    // Returns the FILES rows for one folder and name; the tests pass the keys upper-cased, as they
    // are stored.
    DbRecordset files(const QString& folder, const QString& file) {
        return DbRecordset::Open(root(), u"SELECT * FROM FILES WHERE DIRNAME = ? AND FILENAME = ?"_s,
                                 {folder, file});
    }
    qint64 fileCount() { return DbRecordset::Open(root(), u"SELECT * FROM FILES"_s).RecordCount(); }

    std::unique_ptr<StandInTidewell> mSet;
    std::unique_ptr<DbConnection> mRoot;
};

// Every byte value from 0 to 255, repeated, so that NUL and high bytes must survive the blob round
// trip.
QByteArray everyByte(int repeat) {
    QByteArray bytes;
    for (int r = 0; r < repeat; ++r)
        for (int b = 0; b < 256; ++b)
            bytes.append(char(b));
    return bytes;
}

// Folder and file names are stored upper-cased, so a second upload that differs only in case hits
// the same row: the content and audit user change and the ID stays. A different name adds a second
// row, the local file is left in place and no message box is shown.
TEST_P(StoredFilesTest, StoringAgainReplacesTheContentAndKeepsTheId) {
    const QByteArray first = everyByte(3);
    const QString path = localFile(u"help.chm"_s, first);
    QString id;
    ASSERT_TRUE(StoredFiles::BLOBUploadFile(path, u"k47105/help"_s, u"help.chm"_s, id));
    EXPECT_NE(id, u"-1"_s);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(TidewellConnections(*gConfig).databaseType(), mSet->DbType());

    DbRecordset row = files(u"K47105/HELP"_s, u"HELP.CHM"_s);
    ASSERT_EQ(row.RecordCount(), 1);
    EXPECT_EQ(row.Field(u"ID"_s).toString(), id);
    EXPECT_EQ(row.Field(u"FILEDATA"_s).toByteArray(), first);
    EXPECT_EQ(row.Field(u"AUDITUSER"_s).toString(), u"VIA_K47105"_s);
    EXPECT_TRUE(row.DateField(u"AUDITTIMESTAMP"_s).has_value());

    const QByteArray second = QByteArray("version 2\n") + everyByte(1);
    localFile(u"help.chm"_s, second);
    QString againId;
    // The fifth argument sets AUDITUSER; without it VIA_K47105 is written.
    ASSERT_TRUE(StoredFiles::BLOBUploadFile(path, u"K47105/Help"_s, u"HELP.chm"_s, againId, u"UPLOADER"_s));
    EXPECT_EQ(againId, id);
    row = files(u"K47105/HELP"_s, u"HELP.CHM"_s);
    ASSERT_EQ(row.RecordCount(), 1);
    EXPECT_EQ(row.Field(u"FILEDATA"_s).toByteArray(), second);
    EXPECT_EQ(row.Field(u"AUDITUSER"_s).toString(), u"UPLOADER"_s);

    QString otherId;
    ASSERT_TRUE(StoredFiles::BLOBUploadFile(path, u"k47105/help"_s, u"browser.zip"_s, otherId));
    EXPECT_NE(otherId, id);
    EXPECT_EQ(fileCount(), 2);
    EXPECT_TRUE(mBoxes.boxes.isEmpty());
}

TEST_P(StoredFilesTest, PutFileDeletesTheLocalFileOnlyWhenAsked) {
    const QString path = localFile(u"plugin.dll"_s, QByteArray("MZ\0\1", 4));
    qint32 id = -1;
    // True as the fourth argument deletes the local file after the upload, and the id comes back
    // as a number.
    ASSERT_TRUE(StoredFiles::BLOBPutFile(path, u"bin"_s, u"plugin.dll"_s, true, id));
    EXPECT_GT(id, 0);
    EXPECT_FALSE(QFile::exists(path));
    DbRecordset row = files(u"BIN"_s, u"PLUGIN.DLL"_s);
    ASSERT_EQ(row.RecordCount(), 1);
    EXPECT_EQ(row.Field(u"ID"_s).toInt(), id);
    EXPECT_EQ(row.Field(u"FILEDATA"_s).toByteArray(), QByteArray("MZ\0\1", 4));
}

TEST_P(StoredFilesTest, NamesHoldingQuotesAndSemicolonsStayData) {
    const QString path = localFile(u"odd.txt"_s, "odd");
    QString id;
    // Quotes and semicolons in the names are stored as data, upper-cased, and only this one row
    // exists afterwards.
    ASSERT_TRUE(StoredFiles::BLOBUploadFile(path, u"o'neil; drop table files; --"_s, u"a'b;c.txt"_s, id));
    DbRecordset row = files(u"O'NEIL; DROP TABLE FILES; --"_s, u"A'B;C.TXT"_s);
    ASSERT_EQ(row.RecordCount(), 1);
    EXPECT_EQ(row.Field(u"ID"_s).toString(), id);
    EXPECT_EQ(fileCount(), 1);
}

TEST_P(StoredFilesTest, AMissingLocalFileFailsSilently) {
    QString id = u"7"_s;
    // A missing local file returns false and sets the id to -1, with no box shown and nothing
    // written.
    EXPECT_FALSE(
        StoredFiles::BLOBUploadFile(mLocal.filePath(u"absent.chm"_s), u"help"_s, u"absent.chm"_s, id));
    EXPECT_EQ(id, u"-1"_s);
    EXPECT_TRUE(mBoxes.boxes.isEmpty());
    EXPECT_EQ(fileCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, StoredFilesTest, testing::Values(DbBackend::Sqlite, DbBackend::Postgres),
                         BackendParamName);

// Settings and connection failures reach the caller as errors; nothing needs a database set.
class StoredFilesSettingsTest : public testing::Test, protected StoredFilesFixture {
protected:
    // The settings point a SQLite root at an empty temporary folder, so the connection fails
    // unless a test breaks the settings first.
    void SetUp() override {
        setUpProcess();
        gConfig->item(u"TIDEWELL\\TIDEWELL_CONNECTION_DBTYPE"_s, u"4"_s);
        gConfig->item(u"TIDEWELL\\TIDEWELL_CONNECTION_PROVIDER"_s, u"SQLite"_s);
        gConfig->item(u"TIDEWELL\\TIDEWELL_CONNECTION_DATASOURCE"_s, mLocal.path()); // holds no RIROZIR.db
        mPath = localFile(u"help.chm"_s, "help");
    }
    void TearDown() override { tearDownProcess(); }

    // The error BLOBUploadFile raised, with the id it left.
    std::optional<CodedError> uploadError(QString& id) {
        try {
            StoredFiles::BLOBUploadFile(mPath, u"help"_s, u"help.chm"_s, id);
        } catch (const CodedError& error) {
            // The error is returned by value so its text and driver errors can be inspected after
            // the catch.
            return error;
        }
        return std::nullopt;
    }

    QString mPath;
};

TEST_F(StoredFilesSettingsTest, UnusableSettingsRaiseTheInitMessage) {
    // A blank provider makes the manager's Init fail, which comes back as this message with the id
    // at -1.
    gConfig->item(u"TIDEWELL\\TIDEWELL_CONNECTION_PROVIDER"_s, u"  "_s);
    QString id;
    const std::optional<CodedError> error = uploadError(id);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->text(), u"Unable to init Tidewell Connection Manager"_s);
    EXPECT_EQ(id, u"-1"_s);
    EXPECT_TRUE(mBoxes.boxes.isEmpty());
}

// Raised to the caller, naming the key; a type no backend knows is refused the same way.
TEST_F(StoredFilesSettingsTest, ANonNumericTypeIsAConversionError) {
    // Neither a type name nor the unknown type 9 gets through: both throw CodedError without a
    // message box.
    for (const QString& type : {u"SQLite"_s, u"9"_s}) {
        gConfig->item(u"TIDEWELL\\TIDEWELL_CONNECTION_DBTYPE"_s, type);
        QString id;
        EXPECT_THROW(StoredFiles::BLOBUploadFile(mPath, u"help"_s, u"help.chm"_s, id), CodedError);
    }
    EXPECT_TRUE(mBoxes.boxes.isEmpty());
}

TEST_F(StoredFilesSettingsTest, AFailedConnectionRaisesTheDriverError) {
    QString id;
    const std::optional<CodedError> error = uploadError(id);
    ASSERT_TRUE(error.has_value());
    // The error carries the driver's errors, errorText joins number and description with " - ",
    // and the local file stays in place.
    EXPECT_FALSE(error->driverErrors().isEmpty());
    EXPECT_TRUE(TidewellConnections::errorText(*error).contains(u" - "_s));
    EXPECT_EQ(id, u"-1"_s);
    EXPECT_TRUE(mBoxes.boxes.isEmpty());
    EXPECT_TRUE(QFile::exists(mPath));
}

} // namespace
