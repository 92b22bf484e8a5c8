#include "ui/ActivityListModel.h"

#include "logging/ActivityLog.h"

ActivityListModel::ActivityListModel(ActivityLog& log, QObject* parent)
    : QAbstractListModel(parent) {
    connect(&log, &ActivityLog::lineAdded, this, &ActivityListModel::append);
    connect(&log, &ActivityLog::cleared, this, &ActivityListModel::clear);
}

int ActivityListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(mLines.size());
}

QVariant ActivityListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= mLines.size())
        return {};
    if (role == Qt::DisplayRole)
        return mLines[index.row()];
    return {};
}

void ActivityListModel::append(const QString& line) {
    const int row = static_cast<int>(mLines.size());
    beginInsertRows({}, row, row);
    mLines.append(line);
    endInsertRows();
}

void ActivityListModel::clear() {
    beginResetModel();
    mLines.clear();
    endResetModel();
}
