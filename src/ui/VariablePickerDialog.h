#pragma once

#include "model/VariableDetails.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QItemSelection;
class QLabel;
class QLineEdit;
class QTableView;
class QTimer;
class VariableFilter;
class VariableGatherer;
class VariableTableModel;

// Lets the user choose which of the collector's variables an import writes to: a list of every
// gathered variable with its details, narrowed by facility and by a search, from which rows are
// chosen (Select All takes the rows the filter hides too).
class VariablePickerDialog : public QDialog {
    Q_OBJECT
public:
    // The search runs this long after the last key.
    static constexpr int SearchDelayMs = 600;

    // rows: the details of every variable of full, in its order.
    VariablePickerDialog(const VariableGatherer& full, QList<VariableDetails> rows,
                         QWidget* parent = nullptr);
    ~VariablePickerDialog() override;

    // The chosen variables, in list order, as a gatherer sharing the full one's tables; it holds no
    // variable when none was chosen.
    std::unique_ptr<VariableGatherer> chosenVariables() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeFilterRow();
    void makeTable();
    void applyFilter();
    void chooseAll(bool chosen);
    void takeViewSelection(const QItemSelection& selected, const QItemSelection& deselected);
    void showChoiceInView();
    void updateStatus();

    const VariableGatherer& mFull;
    VariableTableModel* mRows;
    VariableFilter* mFilter;
    QComboBox* mFacility;
    QLineEdit* mSearch;
    QTableView* mTable;
    QLabel* mStatus;
    QTimer* mSearchDelay;
    bool mShowingChoice = false;
};
