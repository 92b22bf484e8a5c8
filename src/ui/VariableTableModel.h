#pragma once

#include "model/VariableDetails.h"

#include <QAbstractTableModel>
#include <QList>
#include <QSortFilterProxyModel>

// The variable picker's rows and which of them are chosen. The choice lives here rather than in a
// view's selection so that rows the filter hides can be chosen too.
class VariableTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int ColumnCount = 16;
    static constexpr int FacilityNameColumn = 2;
    // The columns a search looks in: Facility to Track Every.
    static constexpr int FirstSearchedColumn = 2;
    static constexpr int LastSearchedColumn = 12;
    static constexpr int SortRole = Qt::UserRole;

    explicit VariableTableModel(QList<VariableDetails> rows, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const VariableDetails& row(int row) const { return mRows.at(row); }
    // The names of the facilities, in row order, each once.
    QStringList facilityNames() const;
    QString text(int row, int column) const;

    bool isChosen(int row) const { return mChosen.at(row); }
    void setChosen(int row, bool chosen) { mChosen[row] = chosen; }
    void setAllChosen(bool chosen) { mChosen.fill(chosen); }
    int chosenCount() const { return static_cast<int>(mChosen.count(true)); }

private:
    QList<VariableDetails> mRows;
    QList<bool> mChosen;
};

// Shows the rows of a facility whose name contains the chosen one ("ALL": every facility) that
// hold the search text in one of the searched columns; both compare in upper case.
class VariableFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit VariableFilter(VariableTableModel& rows, QObject* parent = nullptr);

    // Both in upper case; an empty search shows every row of the facility.
    void setCriteria(const QString& facility, const QString& search);
    bool passes(int sourceRow) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    VariableTableModel& mRows;
    QString mFacility = QStringLiteral("ALL");
    QString mSearch;
};
