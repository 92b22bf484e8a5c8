#pragma once

#include "util/OleDate.h"

#include <QString>

// The SELECT over the LIMS tables SAMPLES and TESTS for one approval-date window, in the
// dialect of a source type: 1 Oracle, 2 SQL Server, 3 Access, 4 SQLite (the SQL Server text).
class LimsQuery {
public:
    static constexpr qint16 Oracle = 1;
    static constexpr qint16 SqlServer = 2;
    static constexpr qint16 Access = 3;
    static constexpr qint16 Sqlite = 4;

    struct Settings {
        // Column expressions of the location and test codes; configured text by design.
        QString locationColumn;
        QString testColumn;
        bool readTestComment = true;
        // Owner of the two tables; empty for none.
        QString tableOwner;
        // Picks the Access or the SQL text.
        qint16 dialectType = SqlServer;
        // Picks the date literal: the type the connection was configured with.
        qint16 literalType = SqlServer;
    };

    // Start included, end excluded; only results that have a reported value.
    static QString Build(const Settings& settings, const OleDate& start, const OleDate& end);
    // The date in the source's literal form; empty for an unknown type.
    static QString DateLiteral(qint16 sourceType, const OleDate& date);
};
