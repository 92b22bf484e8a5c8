/*
 * Keeps a flat list of the activity log's lines. The log's lineAdded signal appends to it and its
 * cleared signal empties it, and each line is shown with its tabs expanded to spaces.
 */
#include "ui/ActivityListModel.h"

#include "logging/ActivityLog.h"

namespace {

// A list item draws a tab as nothing: the columns of the import's lines line up at every eighth
// character of the fixed-pitch font instead.
QString expandTabs(const QString& line) {
    if (!line.contains(u'\t'))
        return line;
    QString expanded;
    expanded.reserve(line.size() + 16);
    for (const QChar c : line) {
        // Pads to the next multiple of eight: after "ab" a tab adds 6 spaces, so the next
        // character lands at column 8.
        if (c == u'\t')
            expanded.append(QString(8 - expanded.size() % 8, u' '));
        else
            expanded.append(c);
    }
    return expanded;
}

} // namespace

ActivityListModel::ActivityListModel(ActivityLog& log, QObject* parent)
    : QAbstractListModel(parent) {
    connect(&log, &ActivityLog::lineAdded, this, &ActivityListModel::append);
    connect(&log, &ActivityLog::cleared, this, &ActivityListModel::clear);
}

int ActivityListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: only the invisible root has rows.
    return parent.isValid() ? 0 : static_cast<int>(mLines.size());
}

QVariant ActivityListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= mLines.size())
        return {};
    if (role == Qt::DisplayRole)
        return expandTabs(mLines[index.row()]);
    return {};
}

void ActivityListModel::append(const QString& line) {
    const int row = static_cast<int>(mLines.size());
    // Announced before the append, so attached views insert exactly one new row at the end.
    beginInsertRows({}, row, row);
    mLines.append(line);
    endInsertRows();
}

void ActivityListModel::clear() {
    // A reset rather than a row removal, so views drop all their rows at once.
    beginResetModel();
    mLines.clear();
    endResetModel();
}
