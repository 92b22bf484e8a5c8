#pragma once

#include <QAbstractListModel>
#include <QStringList>

class ActivityLog;

// The activity list's lines, as the activity log tells them (it also says when to empty the list).
class ActivityListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ActivityListModel(ActivityLog& log, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    void append(const QString& line);
    void clear();

    QStringList mLines;
};
