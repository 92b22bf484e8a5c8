#pragma once

#include <QObject>
#include <QString>

// The activity list of the main window, as lines told to whoever shows it (the command line's
// stdout, a list model). It empties itself when it grows too long.
class ActivityLog : public QObject {
    Q_OBJECT
public:
    void Add(const QString& line);
    void Clear();
    int Count() const { return mCount; }

signals:
    void lineAdded(const QString& line);
    void cleared();

private:
    int mCount = 0;
};
