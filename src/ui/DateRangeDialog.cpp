/*
 * Builds the import date range window: a shortcut list that fills both ends, two date-time edits,
 * and Import, Help and Cancel buttons. The UTC subclass adds a zone list above them and a UTC
 * reading beside each edit. applyShortcut asks DateShortcuts for a range relative to
 * presentTime(), which the subclass shifts into the chosen zone. It then calls rangeChanged(),
 * which the subclass uses to refresh its UTC labels. The edits hold plain wall-clock values, so
 * start() and end() return exactly what was entered.
 */
#include "ui/DateRangeDialog.h"

#include "core/HelpTopics.h"
#include "ui/DialogParts.h"
#include "util/DateShortcuts.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimeZone>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The edits hold wall-clock readings in a zone that has no daylight-saving gaps, so any time of
// any zone can be entered.
QDateTime wallClock(const OleDate& date) {
    // Tagging the reading as UTC keeps its date and time exactly as given, with no zone
    // conversion.
    return QDateTime(date.date(), date.timeOfDay(), QTimeZone::utc());
}

OleDate fromWallClock(const QDateTime& dateTime) {
    // Milliseconds are kept: 13:45:30 passes 49530000.
    return OleDate::fromWallClock(dateTime.date(), dateTime.time().msecsSinceStartOfDay());
}

QDateTimeEdit* dateTimeEdit(const QString& name, QWidget* parent) {
    auto* edit = new QDateTimeEdit(parent);
    edit->setObjectName(name);
    // Matches the UTC tag in wallClock, so setDateTime shows the values unshifted.
    edit->setTimeSpec(Qt::UTC);
    edit->setDisplayFormat(u"MM/dd/yyyy HH:mm:ss"_s);
    edit->setCalendarPopup(true);
    return edit;
}

// row returns the frame's row layout, so callers can put more widgets beside the edit (the UTC
// labels).
QGroupBox* rowFrame(const QString& title, QWidget* first, QHBoxLayout*& row) {
    auto* frame = new QGroupBox(title);
    row = new QHBoxLayout(frame);
    row->addWidget(first);
    frame->setFocusProxy(first);
    first->setAccessibleName(DialogParts::SpokenName(title));
    return frame;
}

} // namespace

DateRangeDialog::DateRangeDialog(Clock now, QWidget* parent)
    : DateRangeDialog(u"CommonUIDatePicker"_s, std::move(now), parent) {
    // Called here rather than in the protected constructor. A subclass calls it from its own
    // constructor instead, once its members exist and its presentTime override is in effect.
    applyShortcut();
}

DateRangeDialog::DateRangeDialog(const QString& objectName, Clock now, QWidget* parent, QWidget* zoneList)
    : QDialog(parent)
    , mNow(std::move(now))
    , mLayout(new QVBoxLayout(this))
    , mShortcuts(new QComboBox(this))
    , mStart(dateTimeEdit(u"dtStart"_s, this))
    , mEnd(dateTimeEdit(u"dtEnd"_s, this)) {
    setObjectName(objectName);
    setWindowTitle(u"Select Date Range to Import"_s);
    mShortcuts->setObjectName(u"cboRelDateSetting"_s);
    mShortcuts->addItems(DateShortcuts::Names());
    mShortcuts->setCurrentIndex(DateShortcuts::DefaultIndex);
    mShortcuts->setMaxVisibleItems(18);

    // The frames first, so that Tab walks them from the top before the buttons.
    if (zoneList)
        mLayout->addWidget(DialogParts::Frame(u"&Display Time With Regard To:"_s, zoneList));
    mLayout->addWidget(DialogParts::Frame(u"Set Using Start and End Date &Shortcuts"_s, mShortcuts));
    mLayout->addWidget(rowFrame(u"S&tart Date and Time"_s, mStart, mStartRow));
    mLayout->addWidget(rowFrame(u"&End Date and Time"_s, mEnd, mEndRow));
    mLayout->addStretch();
    if (zoneList)
        DialogParts::TabOrder({zoneList, mShortcuts, mStart, mEnd});
    else
        DialogParts::TabOrder({mShortcuts, mStart, mEnd});

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* import = buttons->addButton(u"&Import"_s, QDialogButtonBox::AcceptRole);
    import->setObjectName(u"wizard"_s);
    import->setToolTip(u"Start Import for selected variables"_s);
    import->setDefault(true);
    QPushButton* help = DialogParts::AddHelpButton(*buttons, HelpTopics::DateRange);
    help->setObjectName(u"help"_s);
    QPushButton* cancel = buttons->addButton(u"&Cancel"_s, QDialogButtonBox::RejectRole);
    cancel->setObjectName(u"cancel"_s);
    cancel->setToolTip(u"Cancels Import"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    mLayout->addWidget(buttons);
    DialogParts::FitWidthToTitle(*this);

    // activated fires on every user choice, including the same item again, so choosing a shortcut
    // again refreshes it from the present time.
    connect(mShortcuts, &QComboBox::activated, this, &DateRangeDialog::applyShortcut);
    connect(mStart, &QDateTimeEdit::dateTimeChanged, this, [this] { rangeChanged(); });
    connect(mEnd, &QDateTimeEdit::dateTimeChanged, this, [this] { rangeChanged(); });
    mShortcuts->setFocus();
}

OleDate DateRangeDialog::start() const {
    return fromWallClock(mStart->dateTime());
}

OleDate DateRangeDialog::end() const {
    return fromWallClock(mEnd->dateTime());
}

void DateRangeDialog::applyShortcut() {
    const auto range = DateShortcuts::RelativeDateRange(mShortcuts->currentText(), presentTime());
    // A shortcut with no range leaves both edits as they are.
    if (!range)
        return;
    mStart->setDateTime(wallClock(range->start));
    mEnd->setDateTime(wallClock(range->end));
    // setDateTime already reports a change through dateTimeChanged; this call covers the case
    // where neither value changed, so no signal was sent.
    rangeChanged();
}

// The zone list is built before the base constructor runs and is placed in a frame under this
// window, so findChild can locate it by its object name afterwards.
DateRangeUtcDialog::DateRangeUtcDialog(const Zones& zones, Clock now, QWidget* parent)
    : DateRangeDialog(u"CommonUIDatePickerUTC"_s, std::move(now), parent, zoneList(zones))
    , mZones(zones)
    , mZone(findChild<QComboBox*>(u"cboTimeZone"_s)) {
    // mStartRow and mEndRow were filled by rowFrame in the base constructor.
    mUtcStart = addUtcLabel(*mStartRow, u"UTC_Start"_s);
    mUtcEnd = addUtcLabel(*mEndRow, u"UTC_End"_s);
    // The same entries mean other instants in another zone.
    connect(mZone, &QComboBox::currentIndexChanged, this, &DateRangeUtcDialog::rangeChanged);
    // Here presentTime resolves to this class's override, so the first range counts from the
    // present time in the default zone, the collector's.
    applyShortcut();
}

QComboBox* DateRangeUtcDialog::zoneList(const Zones& zones) {
    auto* list = new QComboBox;
    list->setObjectName(u"cboTimeZone"_s);
    // The order must match the Zone enum: 0 is UTC, 1 is Collector, 2 is Interface.
    list->addItems({u"UTC [Greenwich Mean Time]"_s, u"Collector ["_s + zones.collectorName + u"]"_s,
                    u"Interface ["_s + zones.interfaceName + u"]"_s});
    list->setCurrentIndex(CollectorZone);
    return list;
}

QLabel* DateRangeUtcDialog::addUtcLabel(QHBoxLayout& row, const QString& name) {
    row.addSpacing(fontMetrics().averageCharWidth() * 2);
    row.addWidget(new QLabel(u"UTC Time:"_s));
    auto* value = new QLabel;
    value->setObjectName(name);
    value->setAccessibleName(name == u"UTC_Start"_s ? u"Start in UTC"_s : u"End in UTC"_s);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row.addWidget(value);
    row.addStretch();
    return value;
}

OleDate DateRangeUtcDialog::utcStart() const {
    // Fractions of a second are dropped, both in the labels and in the returned range.
    return toUtc(start()).truncatedToSecond();
}

OleDate DateRangeUtcDialog::utcEnd() const {
    return toUtc(end()).truncatedToSecond();
}

OleDate DateRangeUtcDialog::toUtc(const OleDate& entered) const {
    switch (mZone->currentIndex()) {
    case UtcZone:
        return entered;
    case CollectorZone:
        // UTC is the collector reading minus its offset. For example, an offset of -300 (five
        // hours behind UTC) turns an entered 10:00 into 15:00 UTC. llround rounds fractional
        // offsets to whole minutes.
        return entered.addMinutes(-std::llround(mZones.collectorOffsetMinutes));
    default:
        // The workstation zone: the entry is read as local time, so Qt applies that zone's
        // daylight-saving rules for the entered date.
        return fromWallClock(QDateTime(entered.date(), entered.timeOfDay(), Qt::LocalTime).toUTC());
    }
}

OleDate DateRangeUtcDialog::presentTime() const {
    // mNow gives the workstation's present time; each case moves it into the zone the entries are
    // read in.
    const OleDate now = mNow();
    switch (mZone->currentIndex()) {
    case UtcZone:
        return fromWallClock(QDateTime(now.date(), now.timeOfDay(), Qt::LocalTime).toUTC());
    case CollectorZone:
        // Shifted by the difference of the two offsets. For example, a collector at -300 and a
        // workstation at +60 give now minus 360 minutes.
        return now.addMinutes(std::llround(mZones.collectorOffsetMinutes - mZones.interfaceOffsetMinutes));
    default:
        return now;
    }
}

void DateRangeUtcDialog::rangeChanged() {
    // Called from the base constructor's signals before the labels exist.
    if (!mUtcStart || !mUtcEnd)
        return;
    mUtcStart->setText(utcStart().format(OleDate::UsSlashed));
    mUtcEnd->setText(utcEnd().format(OleDate::UsSlashed));
}

QString DateRangeUtcDialog::WorkstationZoneName() {
    // The standard-time long name, not the daylight one.
    QString name = QTimeZone::systemTimeZone().displayName(QTimeZone::StandardTime, QTimeZone::LongName);
    // Anything from the first NUL character onward is cut off.
    name.truncate(name.indexOf(QChar(0)) < 0 ? name.size() : name.indexOf(QChar(0)));
    return name.isEmpty() ? u"Local"_s : name;
}
