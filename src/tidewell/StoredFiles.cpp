/*
 * Puts a local file into the FILES table. The whole file is read first, then the row for the
 * upper-cased folder and file name is loaded, its audit and data columns are set and stored, and
 * the row is read back for its ID. BLOBPutFile and BLOBUploadFile open their own schema-owner
 * connection for this, while StoreFile uses one the caller already holds.
 */
#include "tidewell/StoredFiles.h"

#include "core/ProcessObjects.h"
#include "sql/DbConnection.h"
#include "sql/DbUpdatableRow.h"
#include "tidewell/TidewellConnections.h"
#include "util/CodedError.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

constexpr int FileAccessError = 75;

QByteArray readWholeFile(const QString& localPath) {
    QFile file(localPath);
    QByteArray content;
    if (file.open(QIODevice::ReadOnly))
        content = file.readAll();
    // Covers a file that would not open as well as a read that failed part way; either one throws
    // before any database work starts.
    if (!file.isOpen() || file.error() != QFileDevice::NoError)
        throw CodedError(FileAccessError,
                         u"Path/File access error: "_s % localPath % u": "_s % file.errorString());
    return content;
}

} // namespace

namespace StoredFiles {

bool BLOBPutFile(const QString& localPath, const QString& folderName, const QString& fileName,
                 bool deleteLocalFile, qint32& id, const QString& writeAsUser) {
    // The connection is opened before the file is checked, so unusable settings or a failed
    // connection throw even when the local file is missing.
    const std::unique_ptr<DbConnection> connection = TidewellConnections(*gConfig).openSchemaOwner();
    if (!QFileInfo(localPath).isFile())
        return false;
    id = StoreFile(*connection, localPath, folderName, fileName, writeAsUser);
    if (deleteLocalFile)
        QFile::remove(localPath); // a file that stays behind does no harm
    return true;
}

bool BLOBUploadFile(const QString& localPath, const QString& folderName, const QString& fileName, QString& id,
                    const QString& writeAsUser) {
    // Set before anything else, so a false return or a thrown error leaves "-1" in id.
    id = u"-1"_s;
    qint32 stored = -1;
    if (!BLOBPutFile(localPath, folderName, fileName, false, stored, writeAsUser))
        return false;
    id = QString::number(stored);
    return true;
}

qint32 StoreFile(DbConnection& schemaOwner, const QString& localPath, const QString& folderName,
                 const QString& fileName, const QString& writeAsUser) {
    // Read first: a file that cannot be read leaves the stored row as it was.
    const QByteArray content = readWholeFile(localPath);
    DbUpdatableRow row(schemaOwner, u"FILES"_s,
                       {{u"DIRNAME"_s, folderName.toUpper()}, {u"FILENAME"_s, fileName.toUpper()}});
    // Loading the pair's row first lets Store replace an existing entry's content in place and
    // keep its ID.
    row.Load();
    row.Set(u"AUDITUSER"_s, AuditUserName(writeAsUser));
    row.Set(u"AUDITTIMESTAMP"_s, QVariant::fromValue(OleDate::now().roundedToSecond()));
    row.Set(u"FILEDATA"_s, content);
    row.Store();
    // The client does not fetch an ID the database assigned: read the stored row back.
    row.Refresh();
    return row.Get(u"ID"_s).toInt();
}

} // namespace StoredFiles
