#pragma once

#include "sql/DbConnection.h"

#include <QFile>
#include <QString>
#include <gtest/gtest.h>

// Opens the connection on a new, empty SQLite database <name>.db in the folder.
inline void OpenEmptySqliteFile(DbConnection& connection, const QString& folder, const QString& name) {
    QFile empty(folder + u'/' + name + QStringLiteral(".db"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    connection.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + folder +
                                   QStringLiteral(";Initial Catalog=") + name + u';');
    connection.Open();
}
