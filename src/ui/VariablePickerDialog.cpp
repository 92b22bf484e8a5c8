/*
 * Builds the variable picker. A VariableTableModel holds every row with a chosen flag, a
 * VariableFilter proxy narrows it, and the table view shows the proxy. The flags, not the view's
 * selection, are what count. User selections are copied into the flags by takeViewSelection.
 * applyFilter and chooseAll change the flags and then rewrite the selection through
 * showChoiceInView, with mShowingChoice keeping that rewrite from feeding back. Typing restarts a
 * single-shot timer, so the filter runs once after a pause.
 */
#include "ui/VariablePickerDialog.h"

#include "core/HelpTopics.h"
#include "model/VariableGatherer.h"
#include "ui/DialogParts.h"
#include "ui/VariableTableModel.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The search box's empty text, which also reads as no search when typed.
const QString SearchWord = u"Search"_s;

} // namespace

// mFilter is built from *mRows, which works only because mRows is declared before mFilter in the
// class, so its initializer has already run.
VariablePickerDialog::VariablePickerDialog(const VariableGatherer& full, QList<VariableDetails> rows,
                                           QWidget* parent)
    : QDialog(parent)
    , mFull(full)
    , mRows(new VariableTableModel(std::move(rows), this))
    , mFilter(new VariableFilter(*mRows, this))
    , mFacility(new QComboBox(this))
    , mSearch(new QLineEdit(this))
    , mTable(new QTableView(this))
    , mStatus(new QLabel(this))
    , mSearchDelay(new QTimer(this)) {
    setObjectName(u"CommonPickVariable"_s);
    setWindowTitle(u"Pick Tidewell Variables to Import Into"_s);
    setSizeGripEnabled(true);

    auto* buttons = new QDialogButtonBox(this);
    // As the default button, Import takes Enter from anywhere in the dialog except the search box,
    // whose Enter the event filter swallows.
    QPushButton* import = buttons->addButton(u"&Import"_s, QDialogButtonBox::AcceptRole);
    import->setObjectName(u"wizard"_s);
    import->setToolTip(u"Start Import for selected variables"_s);
    import->setDefault(true);
    QPushButton* all = buttons->addButton(u"Select &All"_s, QDialogButtonBox::ActionRole);
    all->setObjectName(u"addall"_s);
    all->setToolTip(u"Selects All Variables"_s);
    QPushButton* none = buttons->addButton(u"Select &None"_s, QDialogButtonBox::ActionRole);
    none->setObjectName(u"removeall"_s);
    none->setToolTip(u"Selects No Variables"_s);
    QPushButton* help = DialogParts::AddHelpButton(*buttons, HelpTopics::VariablePicker);
    help->setObjectName(u"help"_s);
    QPushButton* cancel = buttons->addButton(u"&Cancel"_s, QDialogButtonBox::RejectRole);
    cancel->setObjectName(u"cancel"_s);
    cancel->setToolTip(u"Cancels Import"_s);
    for (QPushButton* button : {all, none})
        button->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(all, &QPushButton::clicked, this, [this] { chooseAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { chooseAll(false); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(makeFilterRow());
    makeTable();
    layout->addWidget(mTable, 1);
    layout->addWidget(buttons);
    auto* statusBar = new QStatusBar(this);
    statusBar->setObjectName(u"StatusBar1"_s);
    statusBar->setSizeGripEnabled(false);
    statusBar->addWidget(mStatus, 1);
    mStatus->setAccessibleName(u"Variables shown and selected"_s);
    layout->addWidget(statusBar);

    mSearchDelay->setObjectName(u"Timer1"_s);
    mSearchDelay->setSingleShot(true);
    mSearchDelay->setInterval(SearchDelayMs);
    connect(mSearchDelay, &QTimer::timeout, this, &VariablePickerDialog::applyFilter);
    updateStatus();
    // The button box orders its own buttons as it shows them.
    DialogParts::TabOrder({mFacility, mSearch, findChild<QWidget*>(u"btnClearSearch"_s), mTable});
    resize(980, 560);
    mTable->setFocus();
}

VariablePickerDialog::~VariablePickerDialog() = default;

QWidget* VariablePickerDialog::makeFilterRow() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    mFacility->setObjectName(u"cboFacility"_s);
    // The first entry reads "All"; applyFilter upper-cases the box's text to "ALL", the filter's
    // word for every facility.
    mFacility->addItems(QStringList{u"All"_s} + mRows->facilityNames());
    mFacility->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    mFacility->setAccessibleName(u"Facility"_s);
    auto* facilityLabel = new QLabel(u"&Facility:"_s, row);
    facilityLabel->setBuddy(mFacility);
    // activated comes only from the user; any pending delayed search is dropped because the filter
    // is applied now with the current search text anyway.
    connect(mFacility, &QComboBox::activated, this, [this] {
        mSearchDelay->stop();
        applyFilter();
    });

    mSearch->setObjectName(u"txtSearch"_s);
    mSearch->setPlaceholderText(SearchWord);
    QPalette palette = mSearch->palette();
    palette.setColor(QPalette::PlaceholderText, QColor(192, 192, 192));
    palette.setColor(QPalette::Text, Qt::black);
    mSearch->setPalette(palette);
    mSearch->setToolTip(u"Shows the variables that hold this text (Ctrl+F)"_s);
    mSearch->setAccessibleName(SearchWord);
    mSearch->installEventFilter(this);
    // textEdited fires only for user edits, not for clear() or setText(), and each edit restarts
    // the timer, so a search runs SearchDelayMs after the last key.
    connect(mSearch, &QLineEdit::textEdited, this, [this] { mSearchDelay->start(); });
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, mSearch, [this] { mSearch->setFocus(Qt::ShortcutFocusReason); });

    auto* clear = new QToolButton(row);
    clear->setObjectName(u"btnClearSearch"_s);
    clear->setIcon(style()->standardIcon(QStyle::SP_LineEditClearButton));
    clear->setToolTip(u"Clear Search"_s);
    clear->setAccessibleName(u"Clear Search"_s);
    connect(clear, &QToolButton::clicked, this, [this] {
        mSearchDelay->stop();
        mSearch->clear();
        applyFilter();
    });

    layout->addWidget(facilityLabel);
    layout->addWidget(mFacility);
    layout->addStretch();
    layout->addWidget(mSearch, 1);
    layout->addWidget(clear);
    return row;
}

void VariablePickerDialog::makeTable() {
    mTable->setObjectName(u"lpVars"_s);
    mTable->setModel(mFilter);
    mTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    mTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    mTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mTable->setAccessibleName(u"Tidewell variables"_s);
    // Tab goes on to the next control instead of from cell to cell (which chose the row it reached).
    mTable->setTabKeyNavigation(false);
    mTable->setAlternatingRowColors(true);
    mTable->setWordWrap(false);
    mTable->verticalHeader()->hide();
    mTable->verticalHeader()->setDefaultSectionSize(mTable->fontMetrics().height() + 6);
    QHeaderView* header = mTable->horizontalHeader();
    header->setStretchLastSection(true);
    header->setResizeContentsPrecision(200);
    // Section -1 means no column is sorted at first, so rows appear in the model's order until a
    // heading is clicked.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    // A heading click sorts by that column, the other way on the next click.
    mTable->setSortingEnabled(true);
    mTable->resizeColumnsToContents();
    // The selection model exists only after setModel, so this connection must come after it.
    connect(mTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &VariablePickerDialog::takeViewSelection);
}

bool VariablePickerDialog::eventFilter(QObject* watched, QEvent* event) {
    // Enter in the search box searches at once instead of starting the import.
    if (watched == mSearch && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            mSearchDelay->stop();
            applyFilter();
            // Returning true consumes the key, so it never reaches the dialog's default Import
            // button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void VariablePickerDialog::applyFilter() {
    const QString typed = mSearch->text();
    // Typing the placeholder word itself counts as no search; the compare is case-sensitive, so
    // "search" still filters. The text is upper-cased to match the filter's upper-case comparison,
    // e.g. "flow" becomes "FLOW".
    const QString search = typed == SearchWord ? QString() : typed.toUpper();
    mFilter->setCriteria(mFacility->currentText().toUpper(), search);
    // A row the filter hides is no longer chosen; the shown rows keep their choice.
    for (int row = 0; row < mRows->rowCount(); ++row) {
        if (!mFilter->passes(row))
            mRows->setChosen(row, false);
    }
    // The proxy rows have changed, so the view's selection is rebuilt from the flags rather than
    // left on the old row positions.
    showChoiceInView();
}

void VariablePickerDialog::chooseAll(bool chosen) {
    // Sets every source row, hidden ones too, so the selected count can exceed the number shown.
    mRows->setAllChosen(chosen);
    showChoiceInView();
}

void VariablePickerDialog::takeViewSelection(const QItemSelection& selected,
                                             const QItemSelection& deselected) {
    // Set while showChoiceInView replaces the selection, so that method's own signal does not
    // rewrite the flags the selection was built from.
    if (mShowingChoice)
        return;
    // Selected ranges mark rows chosen and deselected ranges unchosen; each view row is mapped
    // through column 0 to its source row, since sorting and filtering change the order.
    for (const auto& [ranges, chosen] : {std::pair{&selected, true}, std::pair{&deselected, false}}) {
        for (const QItemSelectionRange& range : *ranges) {
            for (int row = range.top(); row <= range.bottom(); ++row)
                mRows->setChosen(mFilter->mapToSource(mFilter->index(row, 0)).row(), chosen);
        }
    }
    updateStatus();
}

void VariablePickerDialog::showChoiceInView() {
    QItemSelection selection;
    const int lastColumn = VariableTableModel::ColumnCount - 1;
    int runStart = -1;
    const int shown = mFilter->rowCount();
    // The loop runs one past the last shown row, which counts as not chosen, so a run reaching the
    // end is closed too. Example: five shown rows with rows 1, 2 and 4 chosen give the ranges 1–2
    // and 4–4, the second closed at row 5.
    for (int row = 0; row <= shown; ++row) {
        const bool chosen =
            row < shown && mRows->isChosen(mFilter->mapToSource(mFilter->index(row, 0)).row());
        if (chosen && runStart < 0)
            runStart = row;
        if (!chosen && runStart >= 0) {
            selection.select(mFilter->index(runStart, 0), mFilter->index(row - 1, lastColumn));
            runStart = -1;
        }
    }
    mShowingChoice = true;
    // ClearAndSelect drops the old selection, so rows no longer chosen are deselected in the same
    // call.
    mTable->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    mShowingChoice = false;
    updateStatus();
}

void VariablePickerDialog::updateStatus() {
    // Example: "12 of 340 variables shown, 5 selected"; the selected count includes chosen rows
    // that the filter hides.
    mStatus->setText(u"%1 of %2 variables shown, %3 selected"_s.arg(mFilter->rowCount())
                         .arg(mRows->rowCount())
                         .arg(mRows->chosenCount()));
}

std::unique_ptr<VariableGatherer> VariablePickerDialog::chosenVariables() const {
    VariableGatherer::Selection selection;
    // Walks the source rows, so the result follows the list order given to the constructor, not
    // the view's sort.
    for (int row = 0; row < mRows->rowCount(); ++row) {
        if (mRows->isChosen(row))
            selection.append({mRows->row(row).facilityKey, mRows->row(row).varId});
    }
    return VariableGatherer::BuildReduced(mFull, selection);
}
