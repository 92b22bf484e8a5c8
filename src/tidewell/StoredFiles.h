#pragma once

#include <QString>
#include <QtGlobal>

class DbConnection;

// Whole files kept by Tidewell in the schema owner's table FILES, addressed by folder and file name
// (both stored in upper case). Storing a pair again replaces its content and keeps its ID.
namespace StoredFiles {

// Connects to the schema owner with the configured Tidewell settings and stores the local file.
// Unusable settings, a failed connection and database errors while storing throw CodedError; the
// caller decides what to show. A missing local file gives false.
bool BLOBPutFile(const QString& localPath, const QString& folderName, const QString& fileName,
                 bool deleteLocalFile, qint32& id, const QString& writeAsUser = {});
// BLOBPutFile keeping the local file; id is the stored row's ID as text, "-1" on failure.
bool BLOBUploadFile(const QString& localPath, const QString& folderName, const QString& fileName, QString& id,
                    const QString& writeAsUser = {});

// Stores an existing local file through an open schema-owner connection and returns the row's ID;
// writeAsUser is named in the audit column (empty: the interface's own name). Throws CodedError.
qint32 StoreFile(DbConnection& schemaOwner, const QString& localPath, const QString& folderName,
                 const QString& fileName, const QString& writeAsUser = {});

} // namespace StoredFiles
