#pragma once

// An object that keeps queries on a DbConnection. Qt requires every query of a connection to be
// gone before the connection is removed, so the connection tells its clients when it closes.
class DbConnectionClient {
public:
    virtual ~DbConnectionClient() = default;

    // Drop every query held on the connection; `gone` is true when the connection object itself ends.
    virtual void ConnectionClosing(bool gone) = 0;
};
