/*
 * Serves the picker's rows as a flat table and keeps one chosen flag per row beside them. text()
 * gives each cell's display string and is shared by data() and by VariableFilter, which tests
 * source rows against an upper-case facility and search text. Sorting goes through SortRole:
 * data() answers it with numbers for the two number columns and with text otherwise, and the proxy
 * compares that text without case.
 */
#include "ui/VariableTableModel.h"

#include <array>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// The leading blanks are part of the headings.
const std::array<QString, VariableTableModel::ColumnCount> Headings = {
    u"FacilID"_s,     u"varid"_s,         u"Facility"_s,  u" Var #"_s,     u"Location Path"_s, u" Var Name"_s,
    u" Units"_s,      u"Lims Location"_s, u"Lims Test"_s, u"Lims Ud1"_s,   u"Lims Ud2"_s,      u"Lims Ud3"_s,
    u"Track Every"_s, u"Type"_s,          u"Dec Pl"_s,    u"Description"_s};

// These indices must match the positions of "varid" and " Var #" in Headings and in text().
enum Column { VarIdColumn = 1, VarNumColumn = 3 };

} // namespace

// mChosen[i] is the flag of mRows[i]; every row starts unchosen.
VariableTableModel::VariableTableModel(QList<VariableDetails> rows, QObject* parent)
    : QAbstractTableModel(parent)
    , mRows(std::move(rows))
    , mChosen(mRows.size(), false) {}

int VariableTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(mRows.size());
}

int VariableTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

// A name is added whenever a row's facility key differs from the row before it, so rows grouped by
// facility give each name once, in row order.
QStringList VariableTableModel::facilityNames() const {
    QStringList names;
    QString lastKey;
    for (const VariableDetails& row : mRows) {
        if (row.facilityKey == lastKey)
            continue;
        lastKey = row.facilityKey;
        names << row.facilityName;
    }
    return names;
}

QString VariableTableModel::text(int row, int column) const {
    const VariableDetails& r = mRows.at(row);
    switch (column) {
    case 0:
        return r.facilityKey;
    case 1:
        return QString::number(r.varId);
    case 2:
        return r.facilityName;
    case 3:
        return r.varNum;
    case 4:
        return r.locationPath;
    case 5:
        return r.name;
    case 6:
        return r.units;
    case 7:
        return r.limsLocation;
    case 8:
        return r.limsTest;
    case 9:
        return r.limsUd1;
    case 10:
        return r.limsUd2;
    case 11:
        return r.limsUd3;
    case 12:
        return r.trackEvery;
    case 13:
        return r.type;
    case 14:
        return r.decPlaces;
    case 15:
        return r.description;
    default:
        return {};
    }
}

QVariant VariableTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return text(index.row(), index.column());
    if (role == SortRole) {
        // Numbers sort as numbers; a variable without details sorts before the others.
        if (index.column() == VarIdColumn)
            return mRows.at(index.row()).varId;
        if (index.column() == VarNumColumn) {
            bool numeric = false;
            // A var number that does not parse sorts as the smallest value: "12" gives 12, while
            // "" gives the minimum and so comes first in ascending order.
            const qlonglong number = mRows.at(index.row()).varNum.toLongLong(&numeric);
            return numeric ? number : std::numeric_limits<qlonglong>::min();
        }
        return text(index.row(), index.column());
    }
    return {};
}

QVariant VariableTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return Headings.at(static_cast<size_t>(section));
    return QAbstractTableModel::headerData(section, orientation, role);
}

VariableFilter::VariableFilter(VariableTableModel& rows, QObject* parent)
    : QSortFilterProxyModel(parent)
    , mRows(rows) {
    setSourceModel(&rows);
    // Sorting reads SortRole, so a click on the varid column puts 9 before 10 instead of ordering
    // them as text.
    setSortRole(VariableTableModel::SortRole);
    setSortCaseSensitivity(Qt::CaseInsensitive);
}

void VariableFilter::setCriteria(const QString& facility, const QString& search) {
    mFacility = facility;
    mSearch = search;
    // invalidateFilter re-runs filterAcceptsRow on every source row with the new criteria.
    invalidateFilter();
}

bool VariableFilter::passes(int sourceRow) const {
    // The facility test is containment, not equality: with "NORTH" chosen, a row of "NORTH PLANT"
    // passes too.
    if (mFacility != "ALL"_L1 &&
        !mRows.text(sourceRow, VariableTableModel::FacilityNameColumn).toUpper().contains(mFacility))
        return false;
    if (mSearch.isEmpty())
        return true;
    // Any one searched column holding the text is enough.
    for (int column = VariableTableModel::FirstSearchedColumn;
         column <= VariableTableModel::LastSearchedColumn; ++column) {
        if (mRows.text(sourceRow, column).toUpper().contains(mSearch))
            return true;
    }
    return false;
}

bool VariableFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    return passes(sourceRow);
}
